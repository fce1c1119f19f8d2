/*
 * Runs GenerateConfigurations over small template and list files and checks four results against
 * each other: the log text, the device files, the returned summary and the events an observer
 * hears. The fixture gives each test its own scratch folder and one log that keeps growing, so
 * after a second Run the expected text still begins with that of the first. Tests that need
 * failing creates, failing syncs or staging out of order pass a fake store in place of the disk.
 * TEventRecorder flattens events to strings, so that kind, order and details are compared in one
 * step, also between runs with and without workers.
 */
#include "generator/generation_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "crypto/des_file.h"
#include "crypto/exceptions.h"
#include "crypto/rc4.h"
#include "generator/mac_table.h"
#include "tests/generator/fake_store.h"
#include "tests/support/device_files.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

using testing::DecryptDeviceFile;
using testing::kExistsDetail;
using testing::ReadFile;
using testing::TScratchDir;

// The middle line is the anchor for accounts: a comma entry's account lines are put directly after
// it, which is why b=2 stands last in the files expected below.
const std::string kTemplate = "a=1\r\nph1Realm1Active=1\r\nb=2\r\n";
// Both list forms give this text, with different consequences: a comma list loses just the line,
// while a block list ends its run there.
const std::string kBadMac = " >>> MAC address contain non digital character !!!\r\n";

class GenerationRunTest : public ::testing::Test {
 protected:
  // Runs over the scratch folder's "std.cfg" and "list.txt".
  TGenerationSummary Run(TEncryptionMethod method = emNone) {
    // The third field is the prefix of the file names and the fourth the key text. The key is
    // passed for emNone too, so a test switches the cipher by the method alone.
    TGenerationSettings settings{
        dir.File("std.cfg"), dir.File("list.txt"), "", "Fjord572", method, ""};
    return GenerateConfigurations(settings, log);
  }
  std::vector<std::string> DeviceFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
      if (e.path().extension() == ".dat") names.push_back(e.path().filename().string());
    }
    // A directory iterator gives names in no fixed order, so they are sorted before comparison.
    // The sort goes by character code, which puts 001122AABBCC before 001122aabbc0.
    std::sort(names.begin(), names.end());
    return names;
  }
  TScratchDir dir;
  // Not cleared between runs. A test that calls Run twice must expect both texts, one after the
  // other.
  TStringGenerationLog log;
};

TEST_F(GenerationRunTest, MissingInputs) {
  Run();
  EXPECT_EQ(log.Text(),
            "Standard configuration file does not exist, please check it !!!\r\n# Done ! \r\n");
  dir.Write("std.cfg", kTemplate);
  // The list is still missing here, so this run gets one step further than the first and stops at
  // the second input.
  const TGenerationSummary summary = Run();
  EXPECT_EQ(log.Text(),
            "Standard configuration file does not exist, please check it !!!\r\n# Done ! \r\n"
            "MAC list file does not exist, please check it !!!\r\n# Done ! \r\n");
  // A missing input still counts as a completed run: the closing line is logged, and the summary
  // holds the one message about the list.
  EXPECT_TRUE(summary.Completed);
  EXPECT_EQ(summary.Messages(), 1);
}

TEST_F(GenerationRunTest, EmptyListAndMarkerOnlyList) {
  dir.Write("std.cfg", kTemplate);
  dir.Write("list.txt", "");
  Run();
  EXPECT_EQ(log.Text(), "# Done ! \r\n");
  dir.Write("list.txt", "#New\r\n");
  Run();
  // A comma run closes with a line break after "# Done ! ". A block run has a total line before it
  // and no break after it, so the next text in the same log would follow on the same line.
  EXPECT_EQ(log.Text(), "# Done ! \r\nTotal 0 files created\r\n# Done ! ");
  EXPECT_TRUE(DeviceFiles().empty());
}

TEST_F(GenerationRunTest, CommaListWritesFilesAndReportsRejectedLines) {
  dir.Write("std.cfg", kTemplate);
  dir.Write("list.txt",
            "# phones of floor 2\r\n"
            "001122AABBCC,Alice,1001,1001,pw1\r\n"
            "\r\n"
            "00112233445G,Bob,1002,1002,pw2\r\n"
            "001122aabbc0,Carol,1003,1003,pw3,Dan,1004,1004,pw4\r\n"
            "001122AABBCC,Eve,1005,1005,pw5\r\n"
            "0011223344,x\r\n"
            "001122334455,Fay,1006, 1006");
  const TGenerationSummary summary = Run();
  EXPECT_EQ(log.Text(),
            "Line parse error on line:3 >>> \n\r\n"
            "Line parse error on line:4" +
                kBadMac + "Line parse error on line:6" + kExistsDetail +
                "Line parse error on line:7 >>> 0011223344,x\n\r\n"
                "Line parse error on line:8 >>> 1006\r\n"
                "# Done ! \r\n");
  EXPECT_EQ(DeviceFiles(), (std::vector<std::string>{"001122AABBCC.dat", "001122aabbc0.dat"}));
  EXPECT_EQ(ReadFile(dir.File("001122AABBCC.dat")),
            "a=1\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=Alice\r\nph1Realm1UserName=1001\r\n"
            "ph1Realm1RegisterName=1001\r\nph1Realm1RegisterPass=pw1\r\nb=2\r\n");
  EXPECT_EQ(summary.FilesWritten, 2);
  EXPECT_EQ(summary.LinesRejected, 4);
  EXPECT_EQ(summary.FilesExisting, 1);
}

TEST_F(GenerationRunTest, RerunWritesNothingAndChangesNothing) {
  dir.Write("std.cfg", kTemplate);
  dir.Write("list.txt", "#New\nMACID=001122AABBCC\nx=1\nEND\nMACID=001122AABBCD\nEND\n");
  Run();
  EXPECT_EQ(log.Text(), "Total 2 files created\r\n# Done ! ");
  // Settings lines of a block go to the end of the template text and get CR LF, although the list
  // itself uses bare line feeds.
  EXPECT_EQ(ReadFile(dir.File("001122AABBCC.dat")), kTemplate + "x=1\r\n");
  // Changing the file between the runs makes an overwrite visible. Had the second run written the
  // same text again, the first file alone would not show it.
  dir.Write("001122AABBCD.dat", "edited by hand");
  Run();
  EXPECT_EQ(log.Text(), "Total 2 files created\r\n# Done ! Line parse error on line:4" +
                            kExistsDetail + "Line parse error on line:6" + kExistsDetail +
                            "Total 0 files created\r\n# Done ! ");
  EXPECT_EQ(ReadFile(dir.File("001122AABBCC.dat")), kTemplate + "x=1\r\n");
  EXPECT_EQ(ReadFile(dir.File("001122AABBCD.dat")), "edited by hand");
}

TEST_F(GenerationRunTest, BadBlockMacAbortsTheRun) {
  dir.Write("std.cfg", kTemplate);
  dir.Write("list.txt", "$New\nMACID=001122AABBCC\nEND\nMACID=00112233445Z\nEND\n");
  const TGenerationSummary summary = Run();
  EXPECT_EQ(log.Text(), "Line parse error on line:4" + kBadMac);
  // An aborted run logs neither the total nor the closing line, so Completed and the log tell the
  // same thing. The file of the first block stays on disk.
  EXPECT_FALSE(summary.Completed);
  EXPECT_EQ(DeviceFiles(), (std::vector<std::string>{"001122AABBCC.dat"}));
}

TEST_F(GenerationRunTest, OverlongListLineIsRejectedAndCountsOneLine) {
  dir.Write("std.cfg", kTemplate);
  // 2 << 20 is 2097152, so the first line is a little over 2 MiB. The rest of it must be skipped
  // up to its line feed: if it were cut into pieces, the blank line after it would be reported
  // with a number higher than 2.
  dir.Write("list.txt", "001122AABBCC," + std::string(2 << 20, 'x') + "\n\n");
  Run();
  EXPECT_EQ(log.Text(),
            "Line parse error on line:1 >>> Line too long !!!\r\n"
            "Line parse error on line:2 >>> \n\r\n"
            "# Done ! \r\n");
}

TEST_F(GenerationRunTest, OutputGoesToTheTemplatesFolderWithThePrefix) {
  std::filesystem::create_directory(dir.Path() / "out");
  dir.Write("out/std.cfg", "k=v");
  dir.Write("list.txt", "001122AABBCC,A,1,2,p\n");
  // The list lies one folder above the template, so a file written beside the list instead of
  // beside the template would not be found by the check below.
  TGenerationSettings settings{
      dir.File("out/std.cfg"), dir.File("list.txt"), "cfg", "", emNone, ""};
  GenerateConfigurations(settings, log);
  // A template without the ph1Realm1Active=1 line takes no account lines, and its last line gets
  // no line break added: the text arrives as it was.
  EXPECT_EQ(ReadFile(dir.File("out/cfg001122AABBCC.dat")), "k=v");
}

TEST_F(GenerationRunTest, FilesThatCannotBeCreatedAreReportedAndTheRunGoesOn) {
  dir.Write("std.cfg", kTemplate);
  dir.Write("list.txt", "001122AABBCC,A,1,2,p\n001122AABBCD,A,1,2,p\n");
  testing::TFakeStore store;
  // With no failingPath set, the error applies to both entries. The second message shows that the
  // run went past the first failure.
  store.publishError = EACCES;
  TGenerationSettings settings{dir.File("std.cfg"), dir.File("list.txt"), "", "", emNone, ""};
  const TGenerationSummary summary = GenerateConfigurations(settings, log, store);
  EXPECT_EQ(log.Text(), "Line parse error on line:1 >>> Cannot create file " +
                            dir.File("001122AABBCC.dat") + " !!!\r\n" +
                            "Line parse error on line:2 >>> Cannot create file " +
                            dir.File("001122AABBCD.dat") + " !!!\r\n# Done ! \r\n");
  EXPECT_TRUE(summary.Completed);
  EXPECT_EQ(summary.FilesFailed, 2);
  // The lines themselves were good, so a failed create is counted in FilesFailed alone, and the
  // run still completes.
  EXPECT_EQ(summary.LinesRejected, 0);
}

// Records the run's events as one line of text each.
class TEventRecorder final : public TGenerationObserver {
 public:
  void OnEvent(const TRunEvent& e) override {
    // Indexed by the event's Kind, so the names must stand in the order of the enumeration. The
    // assertion below catches a missing or surplus name, but not two that are swapped.
    static const char* const kKinds[] = {
        "written",  "existed",    "failed",      "too long",
        "rejected", "aborted",    "template",    "maclist",
        "updated",  "unchanged",  "sync failed", "template cut",
        "list cut", "CR in line", "NUL in line", "temporaries removed"};
    static_assert(std::size(kKinds) == reTemporariesRemoved + 1);
    events.push_back(std::string(kKinds[e.Kind]) + " " + std::to_string(e.LineNumber) + " [" +
                     std::string(e.MacAddress) + "] error " + std::to_string(e.Error) + " limit " +
                     std::to_string(e.Limit) + " | " + std::string(e.Message));
    // The path is added just for the kinds where a test compares it: here the folder that was to
    // be synced, and below the input file that was cut.
    if (e.Kind == reSyncFailed) events.back() += std::string(e.Path);
    // Cut.At is a position counted from 1, so 0 can stand for an event without a cut.
    if (e.Cut.At != 0) {
      events.back() += "at " + std::to_string(e.Cut.At) + ", " + std::to_string(e.Cut.Ignored) +
                       " ignored: " + std::string(e.Path);
    }
    if (e.EndsRun) events.back() += " (ends the run)";
    // Messages are joined with nothing between them, because each brings its own line break. The
    // result can then be compared with the real log.
    log += e.Message;
  }
  void OnCutShort(const TGenerationSummary& soFar) override {
    events.push_back("cut-short: " + std::to_string(soFar.FilesWritten) + " written, " +
                     std::to_string(soFar.FilesFailed) + " failed, " +
                     std::to_string(soFar.LinesRejected) + " rejected");
  }
  std::vector<std::string> events;
  std::string log;  // the messages of the events, which must be every message of the log
};

TEST_F(GenerationRunTest, TheObserverLearnsWhatHappenedToEachLine) {
  dir.Write("std.cfg", std::string(3000, 'x'));  // too long for RC4 with the accounts
  dir.Write("list.txt",
            "001122aabbcc,A,1,2,p\nbad line\n001122AABBCC,A,1,2,p\n001122aabbcc,A,1,2,p\n");
  testing::TFakeStore store;
  store.files[dir.File("001122AABBCC.dat")] = "there";
  TEventRecorder recorder;
  TGenerationSettings settings{dir.File("std.cfg"), dir.File("list.txt"), "", "", emRC4, ""};
  GenerateConfigurations(settings, log, store, &recorder);
  const std::string tooLong =
      "Configuration too long for RC4 encryption (max 3000 bytes), file not created !!!\r\n";
  EXPECT_EQ(
      recorder.events,
      (std::vector<std::string>{
          "too long 1 [001122aabbcc] error 0 limit 3000 | Line parse error on line:1 >>> " +
              tooLong,
          "rejected 2 [] error 0 limit 0 | Line parse error on line:2 >>> bad line\n\r\n",
          "existed 3 [001122AABBCC] error 0 limit 0 | Line parse error on line:3" + kExistsDetail,
          "too long 4 [001122aabbcc] error 0 limit 3000 | Line parse error on line:4 >>> " +
              tooLong}));
  // The closing line is the one part of the log that comes without an event. A front end that
  // shows just the messages has to add it itself.
  EXPECT_EQ(recorder.log + "# Done ! \r\n", log.Text());

  // A failed create carries the system's reason; a missing input its own.
  store.publishError = ENOSPC;
  // Without a cipher there is no length limit to meet, so the entry gets as far as the create,
  // where ENOSPC waits.
  settings.Method = emNone;
  dir.Write("std.cfg", "k=v\n");
  dir.Write("list.txt", "001122334455,A,1,2,p\n");
  recorder.events.clear();
  GenerateConfigurations(settings, log, store, &recorder);
  settings.MacListPath = dir.File("missing.txt");
  GenerateConfigurations(settings, log, store, &recorder);
  // The list path still names a missing file from the step before, but one event comes out: the
  // template is looked at first and ends the run. The log text is the one for a missing file, and
  // the error code alone tells a folder (EISDIR) from an absent file (ENOENT).
  settings.TemplatePath = dir.Path().string();  // a folder
  GenerateConfigurations(settings, log, store, &recorder);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{
                "failed 1 [001122334455] error " + std::to_string(ENOSPC) +
                    " limit 0 | Line parse error on line:1 >>> Cannot create file " +
                    dir.File("001122334455.dat") + " !!!\r\n",
                "maclist 0 [] error " + std::to_string(ENOENT) +
                    " limit 0 | MAC list file does not exist, please check it !!!\r\n",
                "template 0 [] error " + std::to_string(EISDIR) +
                    " limit 0 | Standard configuration file does not exist, please check it "
                    "!!!\r\n"}));
}

// The facts of an event come as data, beside the log's text: the detail of
// a rejected line or a refused entry, the key of an entry's MAC address (0
// for a block list's address of fewer digits).
TEST_F(GenerationRunTest, AnEventCarriesItsDetailAndTheKeyOfItsMacAddress) {
  struct TFacts final : public TGenerationObserver {
    void OnEvent(const TRunEvent& e) override {
      // MacOfKey gets nothing but the key, and 001122aaBBcc is expected back in its mixed case, so
      // the key has to keep the case of the letters as well as the digits.
      events.push_back(std::to_string(e.LineNumber) + " " + std::string(e.Detail) + " key " +
                       (e.MacKey == 0 ? "0" : MacOfKey(e.MacKey)));
    }
    std::vector<std::string> events;
  };
  dir.Write("std.cfg", kTemplate);
  // The second line contains the " >>> " that the log puts before a detail. Splitting the message
  // at that mark would be ambiguous, while Detail carries the line whole.
  dir.Write("list.txt", "001122aaBBcc,A,1,2,p\nbad >>> line\n001122AABBCC,A,1,2,p\n");
  testing::TFakeStore store;
  store.files[dir.File("001122AABBCC.dat")] = "there";
  TFacts facts;
  TGenerationSettings settings{dir.File("std.cfg"), dir.File("list.txt"), "", "", emNone, ""};
  GenerateConfigurations(settings, log, store, &facts);
  dir.Write("list.txt", "#New\nx=1\nEND\nMACID=00112233445G\n");  // a block without a MACID line
  GenerateConfigurations(settings, log, store, &facts);
  EXPECT_EQ(facts.events,
            (std::vector<std::string>{
                "1  key 001122aaBBcc", "2 bad >>> line\n key 0",
                "3 New Configuration File exist, Maybe duplicate MAC address in the input file "
                "!!! key 001122AABBCC",
                "3  key 0", "4 MAC address contain non digital character !!! key 0"}));
}

// "# Done ! " promises that the files are on disk: the store syncs once, after
// the last file and before that line, also in a run cut short; a failed sync
// cuts the run short and says why.
// What the text rules take away without a sign is told, in the order of the
// list, with nothing logged: a Ctrl-Z before text in the template and in the
// list, a CR inside a line, a NUL byte. The totals count the cut inputs, for
// a front end without an observer too; workers change nothing of it.
TEST_F(GenerationRunTest, WhatTheTextRulesTakeAwayIsToldNotLogged) {
  // The literal is split after \x1a because a hex escape runs on as long as hex digits follow, and
  // the c of c=3 is one. The template is 29 bytes long, so the Ctrl-Z is byte 30 and the 5 bytes
  // of "c=3\r\n" after it are ignored.
  dir.Write("std.cfg", kTemplate +
                           "\x1a"
                           "c=3\r\n");
  dir.Write("list.txt", std::string("001122AABB01,A,1,2,p\n001122AABB02,A\0B,1,2,p\r\n"
                                    "001122AABB03,A\rB,1,2,p\nbad\rline\n\x1a"
                                    "001122AABB04,A,1,2,p\n",
                                    99));
  // No workers, fewer workers than the four lines, and far more workers than lines.
  for (const int workers : {0, 2, 40}) {
    SCOPED_TRACE(workers);
    testing::TFakeStore store;
    TEventRecorder recorder;
    TStringGenerationLog runLog;
    TGenerationSettings settings{dir.File("std.cfg"), dir.File("list.txt"), "", "", emNone, ""};
    settings.Workers = workers;
    const TGenerationSummary summary = GenerateConfigurations(settings, runLog, store, &recorder);
    EXPECT_EQ(
        recorder.events,
        (std::vector<std::string>{
            "template cut 0 [] error 0 limit 0 | at 30, 5 ignored: " + dir.File("std.cfg"),
            "written 1 [001122AABB01] error 0 limit 0 | ", "NUL in line 2 [] error 0 limit 0 | ",
            "written 2 [001122AABB02] error 0 limit 0 | ", "CR in line 3 [] error 0 limit 0 | ",
            "written 3 [001122AABB03] error 0 limit 0 | ", "CR in line 4 [] error 0 limit 0 | ",
            "rejected 4 [] error 0 limit 0 | Line parse error on line:4 >>> badline\n\r\n",
            "list cut 0 [] error 0 limit 0 | at 78, 21 ignored: " + dir.File("list.txt")}));
    EXPECT_EQ(runLog.Text(), "Line parse error on line:4 >>> badline\n\r\n# Done ! \r\n");
    EXPECT_EQ(summary.InputsCut, 2);
    EXPECT_EQ(summary.Messages(), 1);
    // The NUL goes into the device file although it was told. The first 50 bytes hold it, so that
    // part needs an explicit length: 5 + 19 + 26.
    EXPECT_EQ(store.files[dir.File("001122AABB02.dat")],
              std::string("a=1\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=A\0B\r\n", 50) +
                  "ph1Realm1UserName=1\r\nph1Realm1RegisterName=2\r\nph1Realm1RegisterPass=p\r\n"
                  "b=2\r\n");
  }
  EXPECT_EQ(Run().InputsCut, 2);
}

TEST_F(GenerationRunTest, TheRunSyncsOnceAfterItsLastFileAndBeforeItSaysDone) {
  dir.Write("std.cfg", kTemplate);
  const std::string block = "$New\nMACID=001122AABBCC\nEND\nMACID=001122AABBCD\nEND\n";
  const std::string badBlock = "$New\nMACID=001122AABBCC\nEND\nMACID=00112233445Z\nEND\n";
  const std::string aborted = "Line parse error on line:4" + kBadMac;
  const std::string syncFailed =
      "sync failed 0 [] error " + std::to_string(EIO) + " limit 0 | " + dir.File("");
  // Each row fixes one way for a run to end. A failed sync leaves the log without the total and
  // the closing line. If the list had already aborted the run, the abort message stays and the
  // sync failure comes after it.
  const struct {
    const char* name;
    std::string list;
    TEncryptionMethod method;
    int publishError, syncError;
    std::string log;
    std::vector<std::string> events;
  } cases[] = {
      {"done", block, emNone, 0, 0, "Total 2 files created\r\n# Done ! ", {"written", "written"}},
      {"aborted", badBlock, emNone, 0, 0, aborted, {"written", "aborted"}},
      {"sync failed", block, emNone, 0, EIO, "", {"written", "written", syncFailed}},
      {"both", badBlock, emNone, 0, EIO, aborted, {"written", "aborted", syncFailed}},
      {"DES create failed", block, emDES, ENOSPC, 0, "", {"failed", "cut-short:"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("list.txt", c.list);
    testing::TFakeStore store;
    store.publishError = c.publishError;
    store.syncError = c.syncError;
    TEventRecorder recorder;
    TStringGenerationLog runLog;
    const TGenerationSettings settings{
        dir.File("std.cfg"), dir.File("list.txt"), "", "Fjord572", c.method, ""};
    TGenerationSummary summary;
    // Of these rows, the one with a create error is the DES run, which ends in an exception and
    // returns no summary to check.
    if (c.publishError != 0) {
      EXPECT_ANY_THROW(GenerateConfigurations(settings, runLog, store, &recorder));
    } else {
      summary = GenerateConfigurations(settings, runLog, store, &recorder);
      EXPECT_EQ(summary.Completed, c.syncError == 0 && c.log.ends_with("# Done ! "));
      EXPECT_EQ(summary.SyncError, c.syncError);
    }
    EXPECT_EQ(runLog.Text(), c.log);
    // One element means one sync, and its value is the number of files in the store at that
    // moment. Being equal to the final number, it shows that no file was added afterwards. The DES
    // row has no file at all and still syncs, with 0.
    EXPECT_EQ(store.filesAtSync, std::vector<std::size_t>{store.files.size()});
    std::vector<std::string> kinds;
    for (const std::string& event : recorder.events) {
      // Most events are cut to their first word. A sync event stays whole, because its error code
      // and folder are part of what is checked.
      kinds.push_back(event.starts_with("sync") ? event : event.substr(0, event.find(' ')));
    }
    EXPECT_EQ(kinds, c.events);
  }
}

// A DES file that cannot be created ends the run with its exception: the
// observer hears of that entry first, and then of the totals up to it, after
// the sync of what was written before.
TEST_F(GenerationRunTest, TheEntryThatEndsADESRunIsToldAndCountedBeforeItsException) {
  dir.Write("std.cfg", kTemplate);
  dir.Write("list.txt",
            "001122AABBCC,A,1,2,p\nbad line\n001122AABBCD,B,1,2,p\n001122AABBCE,C,1,2,p\n");
  testing::TFakeStore store;
  store.publishError = ENOSPC;
  store.failingPath = dir.File("001122AABBCD.dat");
  TEventRecorder recorder;
  const TGenerationSettings settings{
      dir.File("std.cfg"), dir.File("list.txt"), "", "Fjord572", emDES, ""};
  try {
    GenerateConfigurations(settings, log, store, &recorder);
    ADD_FAILURE() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + dir.File("001122AABBCD.dat"));
    EXPECT_EQ(e.ErrorCode(), ENOSPC);
  }
  const std::string rejected = "Line parse error on line:2 >>> bad line\n\r\n";
  // The failed create leaves nothing in the log: its reason travels in the exception and in the
  // event, whose message is empty.
  EXPECT_EQ(log.Text(), rejected);
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"written 1 [001122AABBCC] error 0 limit 0 | ",
                                      "rejected 2 [] error 0 limit 0 | " + rejected,
                                      "failed 3 [001122AABBCD] error " + std::to_string(ENOSPC) +
                                          " limit 0 |  (ends the run)",
                                      "cut-short: 1 written, 1 failed, 1 rejected"}));
  EXPECT_EQ(store.filesAtSync, std::vector<std::size_t>{1});
  EXPECT_EQ(store.published,
            (std::vector<std::string>{dir.File("001122AABBCC.dat"), dir.File("001122AABBCD.dat")}));
}

// With workers the device files are staged out of order and named in list
// order: the log, the events, the names given and their order are those of a
// run on one thread, for every method, with entries listed twice, lines
// rejected, texts too long for the cipher, and a file that cannot be created,
// after which a DES run names no later file.
TEST_F(GenerationRunTest, WorkersChangeNothingAUserSees) {
  dir.Write("std.cfg", kTemplate);
  const auto mac = [](int i) {
    // Twelve digits and the closing NUL. With i below 60 two hex digits are enough: mac(40) is
    // 001122334428.
    char text[13];
    std::snprintf(text, sizeof text, "0011223344%02X", i);
    return std::string(text);
  };
  std::string list;
  int lines = 0;
  std::vector<std::string> existsBeforeTooLong;  // the events of those lines, as they must be
  for (int i = 0; i < 60; ++i) {
    const std::string name(i % 13 == 0 ? 21000 : 1, 'n');  // too long for either cipher
    list += mac(i) + "," + name + ",1,2,p\n";
    ++lines;
    // The comma operator puts both steps under the one condition. The line count must follow each
    // line added, since the expected events contain line numbers.
    if (i % 7 == 3) list += "bad line\n", ++lines;
    // These repeat entries 3, 14, 25, 36 and 47. None of them is a multiple of 13, so each had a
    // text that fits and a file to collide with.
    if (i % 11 == 5) list += mac(i - 2) + ",B,1,2,p\n", ++lines;  // listed again: exists
    if (i % 17 == 9) {  // listed again, and too long now: still exists
      list += mac(i - 1) + "," + std::string(21000, 'n') + ",1,2,p\n";
      const std::string line = std::to_string(++lines);
      existsBeforeTooLong.push_back("existed " + line + " [" + mac(i - 1) +
                                    "] error 0 limit 0 | Line parse error on line:" + line +
                                    kExistsDetail);
    }
  }
  dir.Write("list.txt", list);
  struct TOutcome {
    bool threw = false;
    std::string log;
    std::vector<std::string> events, published;
    std::map<std::string, std::string> files;
  };
  const auto run = [&](TEncryptionMethod method, const std::string& failing, int workers,
                       bool findsExisting) {
    testing::TFakeStore store;
    store.shuffleStages = true;
    store.findsExisting = findsExisting;
    // A file from before the run, so that one entry exists without having been listed earlier.
    store.files[dir.File(mac(30) + ".dat")] = "there";
    if (!failing.empty()) {
      store.publishError = ENOSPC;
      store.failingPath = dir.File(failing + ".dat");
    }
    TGenerationSettings settings{
        dir.File("std.cfg"), dir.File("list.txt"), "", "Fjord572", method, ""};
    settings.Workers = workers;
    TEventRecorder recorder;
    TStringGenerationLog runLog;
    TOutcome outcome;
    try {
      GenerateConfigurations(settings, runLog, store, &recorder);
    } catch (const std::exception&) {
      // The exception is noted, not passed on, so that the log, events and files up to that point
      // can still be compared.
      outcome.threw = true;
    }
    outcome.log = runLog.Text();
    outcome.events = recorder.events;
    outcome.published = store.published;
    outcome.files = store.files;
    return outcome;
  };
  for (const TEncryptionMethod method : {emNone, emRC4, emDES}) {
    for (const std::string failing : {"", "001122334428"}) {
      for (const bool findsExisting : {false, true}) {
        SCOPED_TRACE(std::to_string(method) + " failing " + failing +
                     (findsExisting ? " publish finds existing" : ""));
        const TOutcome serial = run(method, failing, 0, findsExisting);
        const TOutcome parallel = run(method, failing, 3, findsExisting);
        for (const std::string& event : existsBeforeTooLong) {
          // A DES run with a failing entry stops at mac(40) and does not reach the repeat made at
          // i = 43, so the full set of events is expected from the other runs alone.
          if (failing.empty() || method != emDES) {
            EXPECT_NE(std::find(serial.events.begin(), serial.events.end(), event),
                      serial.events.end())
                << event;
          }
        }
        EXPECT_EQ(parallel.threw, serial.threw);
        EXPECT_EQ(parallel.log, serial.log);
        EXPECT_EQ(parallel.events, serial.events);
        EXPECT_EQ(parallel.published, serial.published);
        EXPECT_EQ(parallel.files, serial.files);
        // Comparing the two runs with each other would also pass if both failed in the same wrong
        // way. This ties the outcome to the rule: DES with a failing file throws, the other
        // combinations do not.
        EXPECT_EQ(parallel.threw, method == emDES && !failing.empty());
        if (parallel.threw) {
          EXPECT_EQ(parallel.published.back(), dir.File(failing + ".dat"));
          // Entry 41 follows the failing entry 40. A worker may have staged it already, but it
          // must not get its name.
          EXPECT_FALSE(parallel.files.contains(dir.File(mac(41) + ".dat")));
        }
      }
    }
  }
}

TEST_F(GenerationRunTest, CipherRunsWriteThePaddedTextEncrypted) {
  dir.Write("std.cfg", "ph1Realm1Active=1\n");
  dir.Write("list.txt", "001122AABBCC,A,1,2,p\n");
  const std::string staged =
      "ph1Realm1Active=1\r\nph1Realm1DisplayName=A\r\nph1Realm1UserName=1\r\n"
      "ph1Realm1RegisterName=2\r\nph1Realm1RegisterPass=p\r\n";
  // Guards the arithmetic below. DES pads 114 bytes with four blanks and CR LF to 120, a multiple
  // of 8. RC4 puts 7 bytes in front, which makes 121, and five blanks and CR LF bring that to 128.
  ASSERT_EQ(staged.size(), 114u);

  Run(emDES);
  const std::string des = ReadFile(dir.File("001122AABBCC.dat"));
  EXPECT_EQ(des.size(), 128u);  // 120 padded bytes and the closing block
  EXPECT_EQ(DecryptDeviceFile("des", ReadFile(dir.File("001122AABBCC.dat")), "Fjord572"),
            staged + "    \r\n");
  // Without this the RC4 run would find the file, report it as existing and leave the DES bytes to
  // be decrypted as RC4.
  std::filesystem::remove(dir.File("001122AABBCC.dat"));

  Run(emRC4);
  EXPECT_EQ(DecryptDeviceFile("rc4", ReadFile(dir.File("001122AABBCC.dat")), "Fjord572"),
            "$TXT\r\r\n" + staged + "     \r\n");  // 121 bytes padded to 128
  EXPECT_EQ(log.Text(), "# Done ! \r\n# Done ! \r\n");
}

// A job slot is used again and again: what one entry staged never answers for
// the next entry in its slot, here a text too long for RC4 after every two
// that fit, with no workers (one slot) and with workers (the ring wraps).
TEST_F(GenerationRunTest, AnEntryRefusedAsTooLongNamesNothing) {
  dir.Write("std.cfg", kTemplate);
  std::string list, expected;
  for (int i = 1; i <= 30; ++i) {
    list += testing::TestMac(i) + "," + (i % 3 == 2 ? std::string(3100, 'n') : "A") + ",1,2,p\n";
    // Each entry takes one line, so i is also the line number. The refused ones are 2, 5 and so on
    // up to 29, ten of the 30.
    if (i % 3 == 2) {
      expected += "Line parse error on line:" + std::to_string(i) +
                  " >>> Configuration too long for RC4 encryption (max 3000 bytes), file not "
                  "created !!!\r\n";
    }
  }
  dir.Write("list.txt", list);
  for (const int workers : {0, 3}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    // The first pass leaves 20 files on disk, which the second would report as existing instead of
    // writing.
    for (int i = 1; i <= 30; ++i) std::filesystem::remove(dir.File(testing::TestMac(i) + ".dat"));
    TGenerationSettings settings{
        dir.File("std.cfg"), dir.File("list.txt"), "", "Fjord572", emRC4, ""};
    settings.Workers = workers;
    TDiskDeviceFileStore store(false);
    TStringGenerationLog runLog;
    const TGenerationSummary summary = GenerateConfigurations(settings, runLog, store);
    EXPECT_EQ(runLog.Text(), expected + "# Done ! \r\n");
    // A text too long for the cipher counts as a rejected line, unlike a failed create. A stale
    // result from the slot's previous entry would show up as a wrong count of existing or written
    // files.
    EXPECT_EQ(summary.LinesRejected, 10);
    EXPECT_EQ(summary.FilesExisting, 0);
    EXPECT_EQ(summary.FilesWritten, 20);
    EXPECT_EQ(DeviceFiles().size(), 20u);
  }
}

// What staging raises (memory ran out) ends the run with it: nothing swallowed,
// no file counted or named for the entry, none after it.
TEST_F(GenerationRunTest, WhatStagingRaisesEndsTheRun) {
  dir.Write("std.cfg", kTemplate);
  dir.Write("list.txt", "001122AABBCC,A,1,2,p\n001122AABBCD,A,1,2,p\n");
  for (const int workers : {0, 3}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    testing::TFakeStore store;
    store.stageError = true;
    TGenerationSettings settings{
        dir.File("std.cfg"), dir.File("list.txt"), "", "Fjord572", emNone, ""};
    settings.Workers = workers;
    TStringGenerationLog runLog;
    EXPECT_THROW(GenerateConfigurations(settings, runLog, store), std::bad_alloc);
    // Not even the closing line is logged, since the files of the list are not there.
    EXPECT_EQ(runLog.Text(), "");
    EXPECT_TRUE(store.published.empty());
    EXPECT_TRUE(store.files.empty());
  }
}

TEST_F(GenerationRunTest, NoStagingFileIsEverCreatedOrTouched) {
  dir.Write("std.cfg", kTemplate);
  dir.Write("list.txt", "001122AABBCC,A,1,2,p\n001122AABBCD,A,1,2,p\n");
  const auto cwd = std::filesystem::current_path();
  // A staging file with a relative name would land in the current folder, so that folder is moved
  // to where the user's temp.dat lies.
  std::filesystem::current_path(dir.Path());
  dir.Write("temp.dat", "the user's own file");
  Run(emDES);
  Run(emRC4);
  // The current folder belongs to the whole process, so it is put back for the tests that run
  // after this one.
  std::filesystem::current_path(cwd);
  EXPECT_EQ(ReadFile(dir.File("temp.dat")), "the user's own file");
}

}  // namespace
}  // namespace tollvane
