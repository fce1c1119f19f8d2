#include "generator/generation_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <deque>
#include <memory>
#include <utility>

#include "crypto/exceptions.h"
#include "generator/device_file_name.h"
#include "generator/device_writer.h"
#include "generator/mac_list_parser.h"
#include "generator/run_outcomes.h"
#include "generator/staging_queue.h"
#include "generator/template_text.h"
#include "generator/text_file.h"
#include "platform/run_resources.h"

namespace tollvane {

namespace {

constexpr std::string_view kTemplateMissing =
    "Standard configuration file does not exist, please check it !!!\r\n";
constexpr std::string_view kMacListMissing =
    "MAC list file does not exist, please check it !!!\r\n";
constexpr std::string_view kLineTooLong = "Line too long !!!";

// Plain device files hold the passwords of the list they come from: they get
// its read and write bits and its group (or, where the process may not give
// that group, no group bits). A list from standard input (whatever stands
// behind it) or one that is no regular file, a pipe, gives 0600. Encrypted
// ones get 0666; the umask applies to both. A plain file that replaces an
// encrypted one (0644, say) keeps no bit the list's lack, nor group bits for
// another group than the list's (the updating store looks at the old file).
//
// Bits and a group the administrator names (GivenAccess) take their place:
// the bits exactly, the umask aside.
void SetDeviceFileAccess(const TGenerationSettings& settings, const TMethodRow& method,
                         const TTextLineReader& list, TDeviceFileStore& store) {
  unsigned permissions = 0;
  long group = kAnyGroup;
  if (method.HasCipher()) {
    permissions = 0666;
  } else if (settings.MacListFromStandardInput || list.Permissions(permissions) != 0) {
    permissions = 0600;
  } else {
    permissions &= 0666;
    group = list.Group();
  }
  if (!method.HasCipher()) store.LimitReplacements(permissions, group);
  const TGivenAccess& given = settings.GivenAccess;
  if (given.Permissions >= 0) permissions = unsigned(given.Permissions) | kExactPermissions;
  if (given.Group != kAnyGroup) group = given.Group;
  store.SetFilePermissions(permissions, group);
}

// Jobs on their way at a time, at most: a few per worker, within a budget of
// memory, counted by the bytes each job's entry and text may take (twice the
// text: a store may copy it), and within the files the process may still
// open, each job holding its staged file open until it is named, less a few
// for the run's own files (the log, the lists, the file a replacement is
// compared with, the folders synced). A slot of the queue keeps an entry's
// and a text's buffers for the next job up to kKeptBytes.
constexpr std::size_t kJobsPerWorker = 4;
constexpr std::size_t kStagingBytes = std::size_t{64} << 20;
constexpr std::size_t kReservedDescriptors = 16;
constexpr std::size_t kKeptBytes = std::size_t{64} << 10;

// The workers of a run by default: one fewer than the processors the process
// may run on (the run's own thread names the files and stages too while it
// waits), and no more than a run of the method gains from, measured: on 2
// cores one worker was faster than two for every method; on 15 a plain or
// RC4 run is as fast with 1 to 14 workers, its pace set by the naming of
// each file on one thread, and DES, whose encryption costs about 4 times the
// naming (CostlyEncryption), is from 4 workers on. More workers only cost
// memory. The files left to open bound them further (StartStaging).
constexpr unsigned kMostWorkersPlain = 4;
constexpr unsigned kMostWorkersCostly = 8;

unsigned WorkersFor(const TGenerationSettings& settings, const TMethodRow& method) {
  if (settings.Workers >= 0) return static_cast<unsigned>(settings.Workers);
  const unsigned cores = UsableProcessors();
  const unsigned most = method.CostlyEncryption ? kMostWorkersCostly : kMostWorkersPlain;
  return std::min(cores - 1, most);
}

// The jobs that one open file each leaves room for, beside the run's own.
std::size_t DescriptorRoom() {
  const std::size_t left = FileDescriptorsLeft();
  return left > 2 * kReservedDescriptors ? left - kReservedDescriptors : left / 2;
}

std::size_t EntryBytes(const TDeviceEntry& entry) {
  std::size_t bytes = sizeof entry + entry.MacAddress.size();
  for (const TPhoneAccount* account : {&entry.Account1, &entry.Account2}) {
    bytes += account->DisplayName.size() + account->UserName.size() + account->RegisterName.size() +
             account->RegisterPass.size();
  }
  for (const std::string& line : entry.ConfigLines) bytes += sizeof line + line.size();
  return bytes;
}

// Staging that failed for want of a file descriptor, which the files of the
// other jobs on their way may have taken.
bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// The most entries a run lets pass without a look for an existing file,
// where the naming would find one anyway (TLooks).
constexpr unsigned kMostEntriesUnlooked = 64;

// When the run looks for an entry's device file before it hands the entry
// to be written, on its own thread. Where the store cannot tell an existing
// file by itself, always. Where it can (its naming refuses a name that is
// taken), a look only spares the building, encryption and writing of a file
// that is bound to be refused: the run looks while the looks find files (a
// rerun in the folder of an earlier run), and once a look finds none, only
// after twice as many entries as the last time, up to kMostEntriesUnlooked,
// until a file found at its naming has the run look at every entry again.
// The outcome of an entry never depends on it. No look runs on the workers:
// the look for a name that is not there takes the folder's lock, and would
// hold up the naming of every file.
class TLooks {
 public:
  explicit TLooks(bool always) : always_(always) {}
  // Whether to look for the next entry's file.
  bool Next() {
    if (always_) return true;
    if (unlooked_ < gap_) {
      ++unlooked_;
      return false;
    }
    unlooked_ = 0;
    return true;
  }
  // What the look found.
  void Found(bool found) {
    if (!always_) gap_ = found ? 0 : std::clamp(2 * gap_, 1u, kMostEntriesUnlooked);
  }
  // A file not looked for turned out to exist when it was named.
  void FoundAtNaming() { gap_ = unlooked_ = 0; }

 private:
  bool always_;
  unsigned gap_ = 0;       // entries to let pass after the last look
  unsigned unlooked_ = 0;  // entries let pass since
};

// One run: its inputs, its log, its store, its observer and its totals.
class TRun {
 public:
  TRun(const TGenerationSettings& settings, TGenerationLog& log, TDeviceFileStore& store,
       TGenerationObserver* observer)
      : settings_(settings),
        method_(MethodRow(settings.Method)),
        log_(log),
        store_(store),
        observer_(observer),
        head_(DeviceFileHead(settings)) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
    start_.tv_sec = static_cast<std::time_t>(seconds.count());
    start_.tv_nsec = static_cast<long>(std::chrono::nanoseconds(now - seconds).count());
  }

  TGenerationSummary Go();

 private:
  // How the reading of the list ended.
  enum TListEnd { leEnd, leAborted, leStopped };

  TGenerationSummary Run();
  bool Sync();
  TListEnd ProcessMacList(TTextLineReader& reader);
  bool StopRequested() const { return observer_ != nullptr && observer_->StopRequested(); }
  void Progress(const TTextLineReader& reader, int linesRead);
  int CompleteThrough(int linesRead) const;
  void RemoveLeftTemporaries();
  void StartStaging();
  void Stage(TWriteJob& job);
  void Write(TDeviceEntry& entry, int lineNumber, bool repeatsEntry);
  void NameOldest();
  void Count(const TWriteJob& job, std::string_view message, std::string_view detail, bool endsRun);
  void NameAll();
  // One more in the total that the outcome of `kind` counts in, if any.
  void CountIn(TRunEventKind kind) {
    if (int TGenerationSummary::*count = OutcomeOf(kind).Count) ++(summary_.*count);
  }
  void Message(TRunEvent event, std::string_view message);
  void Rejected(TRunEventKind kind, int lineNumber, std::string_view detail);
  void InputUnreadable(TRunEventKind kind, const std::string& path, int error,
                       std::string_view message);
  void InputCut(TRunEventKind kind, const std::string& path, const TCtrlZCut& cut);
  void LineNote(TRunEventKind kind, int lineNumber);

  const TGenerationSettings& settings_;
  const TMethodRow& method_;  // the row of settings_.Method, looked up once
  TGenerationLog& log_;
  TDeviceFileStore& store_;
  TGenerationObserver* observer_;
  const std::string head_;  // the folder and prefix of every device file (DeviceFileHead)
  TTemplateText template_;
  TMacListParser parser_;
  TGenerationSummary summary_;
  TLooks looks_{true};
  std::unique_ptr<TStagingQueue> staging_;
  timespec start_{};
  std::deque<int> pendingLines_;  // the line of each entry on its way, oldest first
  int linesRead_ = 0;
  bool concurrent_ = false;          // jobs are staged while others are on their way
  std::size_t bytesOnTheirWay_ = 0;  // the Bytes of the jobs submitted, not popped
};

// Logs `message`, counts the event and tells the observer of it, after
// every entry before it (whose naming may end the run).
void TRun::Message(TRunEvent event, std::string_view message) {
  NameAll();
  CountIn(event.Kind);
  log_.Append(message);
  if (observer_ == nullptr) return;
  event.Message = message;
  observer_->OnEvent(event);
}

// A line of the list rejected for `detail`.
void TRun::Rejected(TRunEventKind kind, int lineNumber, std::string_view detail) {
  Message({.Kind = kind, .LineNumber = lineNumber, .Detail = detail},
          ParseErrorMessage(lineNumber, detail));
}

void TRun::InputUnreadable(TRunEventKind kind, const std::string& path, int error,
                           std::string_view message) {
  Message({.Kind = kind, .Path = path, .Error = error}, message);
}

// Counts an input whose text a Ctrl-Z cut, and tells the observer, after
// every entry before it; nothing is logged.
void TRun::InputCut(TRunEventKind kind, const std::string& path, const TCtrlZCut& cut) {
  if (cut.At == 0) return;
  CountIn(kind);
  if (observer_ == nullptr) return;
  NameAll();
  observer_->OnEvent({.Kind = kind, .Path = path, .Cut = cut});
}

// Tells the observer what the text rules did to a line of the list, after
// every entry before it; nothing is logged.
void TRun::LineNote(TRunEventKind kind, int lineNumber) {
  if (observer_ == nullptr) return;
  NameAll();
  observer_->OnEvent({.Kind = kind, .LineNumber = lineNumber, .Path = settings_.MacListPath});
}

// Removes the hidden temporary files that killed runs left in the output
// folder, and tells how many.
void TRun::RemoveLeftTemporaries() {
  const std::string folder = DeviceFileFolderOf(settings_).Folder;
  const int removed = store_.RemoveLeftTemporaries(folder, start_);
  if (removed > 0 && observer_ != nullptr) {
    observer_->OnEvent(
        {.Kind = reTemporariesRemoved, .Path = folder, .Limit = static_cast<std::size_t>(removed)});
  }
}

// The staging queue of the run: workers stage the device files of the
// entries, the run names them in list order.
void TRun::StartStaging() {
  looks_ = TLooks(!store_.PublishFindsExisting());
  unsigned workers = WorkersFor(settings_, method_);
  std::size_t depth = 1;
  if (workers > 0) {
    depth = std::min(kJobsPerWorker * workers, DescriptorRoom());
    // No more workers than jobs to take, and none where only one job fits.
    workers = depth > 1 ? static_cast<unsigned>(std::min<std::size_t>(workers, depth)) : 0;
    depth = std::max<std::size_t>(depth, 1);
  }
  concurrent_ = depth > 1;
  staging_ =
      std::make_unique<TStagingQueue>(workers, depth, [this](TWriteJob& job) { Stage(job); });
}

void TRun::Stage(TWriteJob& job) {
  job.Outcome = StageDeviceFile(job.Entry, method_, settings_.KeyText, template_, job.Name, store_,
                                job.Text, job.Staged);
}

void TRun::Write(TDeviceEntry& entry, int lineNumber, bool repeatsEntry) {
  const std::size_t textBytes = DeviceTextBound(entry, template_, method_);
  const std::size_t bytes = EntryBytes(entry) + 2 * textBytes;
  while (staging_->Full() || (!staging_->Empty() && bytesOnTheirWay_ + bytes > kStagingBytes)) {
    NameOldest();
  }
  TWriteJob& job = staging_->Next();
  std::swap(job.Entry, entry);
  job.LineNumber = lineNumber;
  job.RepeatsEntry = repeatsEntry;
  job.Bytes = bytes;
  // The text's buffer, from this thread's memory, large enough that the
  // worker that builds the text needs no other: memory freed here goes back
  // where it came from, not to a pool of each worker's.
  if (job.Text.capacity() < textBytes) {
    job.Text.clear();
    job.Text.reserve(textBytes);
  }
  bytesOnTheirWay_ += bytes;
  BuildDeviceFileName(head_, job.Entry.MacAddress, job.Name);
  job.Settled = false;
  if (looks_.Next()) {
    job.Settled = store_.Exists(job.Name);
    looks_.Found(job.Settled);
  }
  if (job.Settled) job.Outcome = {wsExists};
  staging_->Submit();
  pendingLines_.push_back(lineNumber);
}

// Names the device file of the oldest entry on its way, logs and counts it.
void TRun::NameOldest() {
  TWriteJob& job = staging_->Oldest();
  if (job.Failure) std::rethrow_exception(std::exchange(job.Failure, nullptr));
  // Out of descriptors beside other jobs: once those before it are named,
  // it is staged again here, as it would have been on one thread.
  if (concurrent_ && job.Staged && OutOfDescriptors(job.Staged->StageError())) {
    job.Staged.reset();
    Stage(job);
  }
  if (job.Staged) {
    try {
      job.Outcome = NameDeviceFile(*job.Staged, job.Name.Path, method_);
      if (job.Outcome.Status == wsExists) looks_.FoundAtNaming();
    } catch (const EFCreateError& e) {  // DES: the run ends here, its entry counted and told
      job.Outcome = {wsFailed, e.ErrorCode()};
      Count(job, "", "", true);
      throw;
    }
  }
  // A text too long for the cipher was built before the entries ahead of it
  // were named: if one of them (or anyone) has made its file meanwhile, the
  // entry is a file that exists, as on one thread, where the look comes first.
  if (job.Outcome.Status == wsTooLong && store_.Exists(job.Name)) job.Outcome = {wsExists};
  const std::string detail = WriteOutcomeDetail(job.Outcome, job.Name.Path, method_);
  const std::string message = detail.empty() ? "" : ParseErrorMessage(job.LineNumber, detail);
  if (!message.empty()) log_.Append(message);
  Count(job, message, detail, false);
  bytesOnTheirWay_ -= job.Bytes;
  // The staged file stays with the slot until the next job's stager drops
  // it, unless it may hold a large copy of the text.
  if (job.Bytes > kKeptBytes) {  // given back (a move from an empty string would keep them)
    job.Staged.reset();
    TDeviceEntry entry;
    std::swap(job.Entry, entry);
    std::string().swap(job.Text);
  }
  staging_->Pop();
  pendingLines_.pop_front();
}

// Counts the outcome of `job` and tells the observer of it.
void TRun::Count(const TWriteJob& job, std::string_view message, std::string_view detail,
                 bool endsRun) {
  const TRunOutcome& outcome = OutcomeOf(job.Outcome.Status);
  CountIn(outcome.Kind);
  if (observer_ == nullptr) return;
  observer_->OnEvent({.Kind = outcome.Kind,
                      .LineNumber = job.LineNumber,
                      .MacAddress = job.Entry.MacAddress,
                      .MacKey = job.Name.MacKey,
                      .Path = job.Name.Path,
                      .Error = job.Outcome.Error,
                      .Limit = job.Outcome.Limit,
                      .Message = message,
                      .Detail = detail,
                      .RepeatsEntry = job.RepeatsEntry,
                      .EndsRun = endsRun});
}

void TRun::NameAll() {
  while (staging_ && !staging_->Empty()) NameOldest();
}

void TRun::Progress(const TTextLineReader& reader, int linesRead) {
  if (observer_ == nullptr) return;
  observer_->OnProgress({.ListBytesRead = reader.BytesRead(),
                         .ListSize = reader.Size(),
                         .LinesRead = linesRead,
                         .Counts = summary_});
}

// The last line whose outcome is complete when `linesRead` lines have been
// read: the line before the oldest entry on its way (any message after that
// entry would have named it first), or the last line read.
int TRun::CompleteThrough(int linesRead) const {
  return pendingLines_.empty() ? linesRead : pendingLines_.front() - 1;
}

// Reads the list and acts on each line, until its end, an abort or a stop.
TRun::TListEnd TRun::ProcessMacList(TTextLineReader& reader) {
  std::string line;
  int& lineNumber = linesRead_;
  for (;; Progress(reader, lineNumber)) {
    if (StopRequested()) {
      summary_.Stopped = true;
      summary_.StoppedAfterLine = CompleteThrough(lineNumber);
      return leStopped;
    }
    const TTextLineReader::TResult read = reader.Next(line);
    if (read == TTextLineReader::lrEnd) {
      InputCut(reMacListCut, settings_.MacListPath, reader.CtrlZCut());
      return leEnd;
    }
    if (read == TTextLineReader::lrError) {
      InputUnreadable(reMacListUnreadable, settings_.MacListPath, reader.Error(), kMacListMissing);
      return leEnd;
    }
    ++lineNumber;
    if (read == TTextLineReader::lrTooLong) {
      Rejected(reRejected, lineNumber, kLineTooLong);
      continue;
    }
    if (reader.LineHeldCR()) LineNote(reLineHeldCR, lineNumber);
    if (line.find('\0') != std::string::npos) LineNote(reLineHeldNul, lineNumber);
    TLineAction action = parser_.ParseLine(line, lineNumber);
    switch (action.Kind) {
      case laSkip:
        break;
      case laReject:
        Rejected(reRejected, lineNumber, action.Detail);
        break;
      case laAbort:
        Rejected(reAborted, lineNumber, action.Detail);
        return leAborted;
      case laWrite:
        Write(action.Entry, lineNumber, action.RepeatsEntry);
        break;
    }
  }
}

// Has the store sync what the run wrote; false, with the observer told why,
// when that failed.
bool TRun::Sync() {
  const int error = store_.Sync();
  if (error == 0) return true;
  summary_.SyncError = error;
  if (observer_ != nullptr) {
    const std::string folder = DeviceFileFolderOf(settings_).Folder;
    observer_->OnEvent({.Kind = reSyncFailed, .Path = folder, .Error = error});
  }
  return false;
}

TGenerationSummary TRun::Go() {
  try {
    return Run();
  } catch (...) {
    staging_.reset();  // the entries after the failure: dropped unnamed
    Sync();            // what was written before it stays written
    if (observer_ != nullptr) observer_->OnCutShort(summary_);
    throw;
  }
}

TGenerationSummary TRun::Run() {
  if (const int error = template_.Load(settings_.TemplatePath)) {
    InputUnreadable(reTemplateUnreadable, settings_.TemplatePath, error, kTemplateMissing);
  } else {
    InputCut(reTemplateCut, settings_.TemplatePath, template_.CtrlZCut());
    TTextLineReader reader;
    const bool opened = settings_.MacListFromStandardInput ? reader.OpenStandardInput()
                                                           : reader.Open(settings_.MacListPath);
    if (!opened) {
      InputUnreadable(reMacListUnreadable, settings_.MacListPath, reader.Error(), kMacListMissing);
    } else {
      SetDeviceFileAccess(settings_, method_, reader, store_);
      RemoveLeftTemporaries();
      StartStaging();
      const TListEnd end = ProcessMacList(reader);
      if (end == leStopped) {
        staging_.reset();  // the entries on their way: dropped unnamed
        pendingLines_.clear();
        // Instead of the total line and "# Done ! ", once the files are on disk.
        if (Sync()) {
          log_.AddLine("# Stopped after line " + std::to_string(summary_.StoppedAfterLine) + " ! ");
        }
        return summary_;
      }
      NameAll();
      staging_.reset();
      Progress(reader, linesRead_);  // the entries named at the end too
      if (end == leAborted) {        // no total line, no "# Done ! "
        Sync();
        return summary_;
      }
    }
  }
  if (!Sync()) return summary_;
  if (parser_.Format() == mfBlock) {
    log_.Append("Total " + std::to_string(summary_.FilesWritten) + " files created");
  }
  log_.AddLine("# Done ! ");
  summary_.Completed = true;
  return summary_;
}

}  // namespace

TGenerationSummary GenerateConfigurations(const TGenerationSettings& settings,
                                          TGenerationLog& log) {
  TDiskDeviceFileStore store;
  return GenerateConfigurations(settings, log, store);
}

TGenerationSummary GenerateConfigurations(const TGenerationSettings& settings, TGenerationLog& log,
                                          TDeviceFileStore& store, TGenerationObserver* observer) {
  return TRun(settings, log, store, observer).Go();
}

}  // namespace tollvane
