// The generation run: reads the template and the MAC list, hands every line of
// the list to the parser, writes one device file per complete entry, and
// reports every rejected line in the log.
//
// Log texts of a run, each exact:
//   template unreadable:  "Standard configuration file does not exist, please check it !!!" CR LF
//   MAC list unreadable:  "MAC list file does not exist, please check it !!!" CR LF
//   a rejected line:      "Line parse error on line:" N " >>> " detail CR LF
//   block-format end:     "Total " files-written " files created"   (no line break;
//                         files replaced or left unchanged are not counted)
//   every run not cut short: AddLine("# Done ! ")
//   a run stopped on request: AddLine("# Stopped after line " N " ! ")
// An aborted run (bad block MAC address) ends after its message, without the
// last two. An exception of the DES step passes through to the caller.
//
// A run can be stopped (TGenerationObserver::StopRequested, asked before each
// line of the list is read). It then reads no further; the entry being named
// is finished, the entries on their way are dropped unnamed (nothing of them
// is left on disk), what was written is synced, and instead of the last two
// texts it logs the stop line, where N is the last line of the list whose
// outcome is complete: every line up to it is logged and written as a whole
// run would have, none after it left a trace.
//
// Before its last two texts the run has the store sync what it wrote
// (TDeviceFileStore::Sync; on disk: onto stable storage), so that "# Done ! "
// means the device files are on disk. A run cut short syncs too, before it
// returns or its exception passes on. When the sync fails the run ends as cut
// short, without the last two texts, and tells its observer why.
//
// A DES device file that cannot be created ends the run with EFCreateError:
// the observer is told of that entry first (reFailed, `EndsRun`), and it
// counts among the files failed. Whatever exception ends a run, the observer
// then gets the totals up to it (OnCutShort) before the exception passes on.
//
// Before it writes the first device file the run has the store remove the
// hidden temporary files that runs killed in the middle left in the output
// folder, those older than the run (TDeviceFileStore::RemoveLeftTemporaries),
// and tells its observer how many, where there were any.
//
// Device files get the permission bits 0666 less the umask, except plain ones
// (emNone), which hold the passwords: they get the MAC list's read and write
// bits less the umask and the list's group (no group bits where the process
// may not give that group), and 0600 when the list is no regular file (a pipe).
// A plain file that replaces an encrypted one (--update) keeps only the old
// bits that the list has too, and group bits only where its group is the
// list's (TDeviceFile::LooksEncrypted tells the old file's kind).
// The bits and group of `GivenAccess` take the place of these where given:
// the bits exactly, not less the umask.
//
// The log is for people. Beside it the run tells an optional observer what
// happened, as facts: one event per line it acted on and per input it could
// not read, and the totals as its result. Also, with nothing logged, what the
// text rules took away without a sign (text_file.h): a template or a list
// whose text a Ctrl-Z cut before other text, a line of the list that held a
// CR inside it (dropped) or a NUL byte (taken as it stands).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "generator/device_file_store.h"
#include "generator/generation_log.h"
#include "generator/generation_settings.h"
#include "generator/text_file.h"

namespace tollvane {

// What a run did, for the command line's summaries and exit status.
struct TGenerationSummary {
  bool Completed = false;  // ended with "# Done ! " (not aborted)
  int FilesWritten = 0;
  int LinesRejected = 0;     // parse errors and texts too long for the cipher
  int FilesFailed = 0;       // device files that could not be written (the disk refused)
  int FilesExisting = 0;     // entries refused because their file exists
  int FilesUpdated = 0;      // older device files replaced (updating store)
  int FilesUnchanged = 0;    // device files that held the right bytes already (updating store)
  int InputsMissing = 0;     // the template or the MAC list could not be read
  int SyncError = 0;         // the files written may not be on stable storage: the system's error
  int InputsCut = 0;         // the template or the MAC list ended at a Ctrl-Z before other text
  bool Stopped = false;      // ended on a stop request (TGenerationObserver::StopRequested)
  int StoppedAfterLine = 0;  // then: the last line of the list whose outcome is complete
  int Messages() const { return LinesRejected + FilesFailed + FilesExisting + InputsMissing; }
};

// What a run tells its observer of; what each counts in, and what a front
// end says of it, is its row in generator/run_outcomes.h.
enum TRunEventKind {
  reWritten,             // an entry's device file was written
  reExisted,             // an entry's device file existed already; nothing written
  reFailed,              // an entry's device file could not be created (Error)
  reTooLong,             // an entry's text is longer than the cipher takes (Limit); nothing written
  reRejected,            // a line of the list was rejected
  reAborted,             // a bad MAC address in a block list ended the run
  reTemplateUnreadable,  // the template could not be read (Error)
  reMacListUnreadable,   // the MAC list could not be read (Error)
  reUpdated,             // an entry's older device file was replaced; nothing logged
  reUnchanged,           // an entry's device file held the right bytes already; nothing logged
  reSyncFailed,          // the files written could not be synced (Error; Path: the folder)
  reTemplateCut,  // a Ctrl-Z ended the template's text before other text (Cut); nothing logged
  reMacListCut,   // a Ctrl-Z ended the list's text before other text (Cut); nothing logged
  reLineHeldCR,   // a line of the list held a CR inside it, dropped; nothing logged
  reLineHeldNul,  // a line of the list held a NUL byte, taken as it stands; nothing logged
  reTemporariesRemoved,  // hidden temporary files left by killed runs were removed
                         //   from the folder (Path) before the first device file (Limit: how many)
};

struct TRunEvent {
  TRunEventKind Kind = reWritten;
  int LineNumber = 0;             // the line of the list; 0 for an input
  std::string_view MacAddress{};  // an entry's MAC address, as written
  std::uint64_t MacKey = 0;       // its key (generator/mac_table.h); 0 where not 12 digits
  std::string_view Path{};        // the device file of an entry, the input, or the folder
  int Error = 0;                  // the system's error number, where it gave one
  std::size_t Limit = 0;          // reTooLong: the most it takes; reTemporariesRemoved: how many
  std::string_view Message{};     // what the run added to the log for it, if anything
  std::string_view Detail{};      // the message's text behind " >>> ", if it has one
  bool RepeatsEntry = false;      // a block written again before the next MACID line
  TCtrlZCut Cut{};                // reTemplateCut, reMacListCut: where, and the bytes ignored
  bool EndsRun = false;           // reFailed: the failure ends the run (DES), with an exception
};

// How far a run has come through its MAC list.
struct TRunProgress {
  std::uint64_t ListBytesRead = 0;  // bytes of the list read so far
  std::uint64_t ListSize = 0;       // the list's size; 0 where it cannot be told (a pipe)
  int LinesRead = 0;
  TGenerationSummary Counts;  // the entries named and lines rejected so far
};

class TGenerationObserver {
 public:
  virtual ~TGenerationObserver() = default;
  virtual void OnEvent(const TRunEvent& event) = 0;
  // An exception ends the run: `soFar` counts what it did up to then, after
  // its last sync; the exception passes on when this returns.
  virtual void OnCutShort(const TGenerationSummary& /*soFar*/) {}
  // After every line of the list the run has dealt with, and once at the end
  // of the list: often, so a display lets only a few through a second
  // (TProgressPace, generator/progress_pace.h). On the run's thread.
  virtual void OnProgress(const TRunProgress& /*progress*/) {}
  // Asked before each line of the list is read, on the run's thread; true
  // stops the run there (see the top of this file). May be answered from a
  // flag that another thread or a signal handler sets.
  virtual bool StopRequested() { return false; }
};

// Runs one generation into the output folder (`OutputFolder`, or the folder of
// `TemplatePath`), on disk.
TGenerationSummary GenerateConfigurations(const TGenerationSettings& settings, TGenerationLog& log);

// The same run with its device files going to `store` (a dry run, a test
// fake), telling `observer` (if any) what it does.
TGenerationSummary GenerateConfigurations(const TGenerationSettings& settings, TGenerationLog& log,
                                          TDeviceFileStore& store,
                                          TGenerationObserver* observer = nullptr);

}  // namespace tollvane
