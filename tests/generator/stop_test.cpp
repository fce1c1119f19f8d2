// A run stopped on request, and the progress it reports on the way.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "generator/generation_run.h"
#include "generator/progress_pace.h"
#include "tests/generator/fake_store.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

using testing::ReadFile;
using testing::TScratchDir;

const std::string kTemplate = "a=1\r\nph1Realm1Active=1\r\n";

// Phone i: its list line and its plain device file.
std::string Mac(int i) {
  char mac[13];
  std::snprintf(mac, sizeof mac, "0011%08X", i);
  return mac;
}
std::string ListLine(int i) { return Mac(i) + ",P" + std::to_string(i) + ",u,r,p\r\n"; }
std::string DeviceText(int i) {
  return "a=1\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=P" + std::to_string(i) +
         "\r\nph1Realm1UserName=u\r\nph1Realm1RegisterName=r\r\nph1Realm1RegisterPass=p\r\n";
}

// Asks to stop once `stopAt` lines have been read, and records the progress.
class TStopper final : public TGenerationObserver {
 public:
  explicit TStopper(int stopAt) : stopAt_(stopAt) {}
  void OnEvent(const TRunEvent&) override {}
  void OnProgress(const TRunProgress& progress) override { reports.push_back(progress); }
  bool StopRequested() override {
    ++asked;
    return stopAt_ >= 0 && (reports.empty() ? 0 : reports.back().LinesRead) >= stopAt_;
  }
  std::vector<TRunProgress> reports;
  int asked = 0;

 private:
  int stopAt_;
};

class StopTest : public ::testing::Test {
 protected:
  // A list of `phones` telephones with a bad line after every tenth.
  void WriteList(int phones) {
    std::string list;
    for (int i = 1; i <= phones; ++i) {
      list += ListLine(i);
      if (i % 10 == 0) list += "bad " + std::to_string(i) + "\r\n";
    }
    dir.Write("list.txt", list);
  }
  TGenerationSettings Settings(int workers) const {
    TGenerationSettings settings{dir.File("out/std.cfg"), dir.File("list.txt"), "", "", emNone, ""};
    settings.Workers = workers;
    return settings;
  }
  std::set<std::string> OutputFiles() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "out")) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  TScratchDir dir;
};

// The log of a stopped run is the whole run's log up to its line N, then the
// stop line; exactly the phones of lines 1 to N have their files, whole; no
// temporary is left; nothing after the stop line. With no worker, one, and
// more than a machine has cores.
TEST_F(StopTest, AStoppedRunEndsAfterWholeLinesWithItsStopLine) {
  constexpr int kPhones = 400;
  WriteList(kPhones);
  std::filesystem::create_directory(dir.Path() / "out");
  dir.Write("out/std.cfg", kTemplate);
  for (const int workers : {0, 1, 64}) {
    for (const int stopAt : {0, 1, 9, 11, 215}) {
      SCOPED_TRACE("workers " + std::to_string(workers) + ", stop at " + std::to_string(stopAt));
      for (const std::string& name : OutputFiles()) {
        if (name != "std.cfg") std::filesystem::remove(dir.Path() / "out" / name);
      }
      TStopper stopper(stopAt);
      TStringGenerationLog log;
      TDiskDeviceFileStore store;
      const TGenerationSummary summary =
          GenerateConfigurations(Settings(workers), log, store, &stopper);
      ASSERT_TRUE(summary.Stopped);
      EXPECT_FALSE(summary.Completed);
      const int n = summary.StoppedAfterLine;
      // Entries on their way are at most the queue's depth behind the reading.
      EXPECT_LE(n, stopAt);
      EXPECT_GE(n, workers == 0 ? stopAt - 1 : 0);
      std::string expectedLog;
      std::set<std::string> expectedFiles{"std.cfg"};
      int written = 0;
      for (int line = 1, phone = 1; line <= n; ++line) {
        // Every eleventh line is the bad one after a tenth phone.
        if (line % 11 == 0) {
          expectedLog += "Line parse error on line:" + std::to_string(line) + " >>> bad " +
                         std::to_string(phone - 1) + "\n\r\n";
          continue;
        }
        expectedFiles.insert(Mac(phone) + ".dat");
        EXPECT_EQ(ReadFile((dir.Path() / "out" / (Mac(phone) + ".dat")).string()),
                  DeviceText(phone));
        ++phone;
        ++written;
      }
      EXPECT_EQ(log.Text(), expectedLog + "# Stopped after line " + std::to_string(n) + " ! \r\n");
      EXPECT_EQ(OutputFiles(), expectedFiles);  // no temporary, nothing of line N + 1 on
      EXPECT_EQ(summary.FilesWritten, written);
      EXPECT_EQ(summary.LinesRejected, n / 11);
      // Asked once before each line, and not after the stop.
      EXPECT_EQ(stopper.asked, stopAt + 1);
    }
  }
}

// A stopped block list logs no total line; a stop before the first line stops
// at line 0; a failed sync leaves the stop line out, as it leaves "# Done ! ".
TEST_F(StopTest, StopLineCases) {
  dir.Write("std.cfg", kTemplate);
  const struct {
    const char* name;
    std::string list;
    int stopAt;
    int syncError;
    std::string log;
  } cases[] = {
      // The entry of line 4 is still on its way when line 5 has been read.
      {"block", "#New\nMACID=001122AABBCC\nx=1\nEND\nMACID=001122AABBCD\nEND\n", 5, 0,
       "# Stopped after line 3 ! \r\n"},
      {"inside a block", "#New\nMACID=001122AABBCC\nx=1\nEND\nMACID=001122AABBCD\n", 3, 0,
       "# Stopped after line 3 ! \r\n"},
      {"before the first line", "001122AABBCC,A,1,2,p\n", 0, 0, "# Stopped after line 0 ! \r\n"},
      {"sync failed", "001122AABBCC,A,1,2,p\nx\n001122AABBCD,A,1,2,p\n", 2, EIO,
       "Line parse error on line:2 >>> x\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("list.txt", c.list);
    testing::TFakeStore store;
    store.syncError = c.syncError;
    TStopper stopper(c.stopAt);
    TStringGenerationLog log;
    TGenerationSettings settings{dir.File("std.cfg"), dir.File("list.txt"), "", "", emNone, ""};
    settings.Workers = 0;
    const TGenerationSummary summary = GenerateConfigurations(settings, log, store, &stopper);
    EXPECT_EQ(log.Text(), c.log);
    EXPECT_TRUE(summary.Stopped);
    EXPECT_EQ(summary.SyncError, c.syncError);
    EXPECT_EQ(store.filesAtSync.size(), 1u);  // synced once, what was written
  }
}

// The progress: the bytes of the list as read (CR bytes counted), never
// going back, all of them at the end, with the counts of the run.
TEST_F(StopTest, ProgressCountsTheListsBytesAndTheEntries) {
  constexpr int kPhones = 3000;
  WriteList(kPhones);
  std::filesystem::create_directory(dir.Path() / "out");
  dir.Write("out/std.cfg", kTemplate);
  const std::uint64_t size = std::filesystem::file_size(dir.Path() / "list.txt");
  for (const int workers : {0, 3}) {
    TStopper watcher(-1);
    TStringGenerationLog log;
    TDiskDeviceFileStore store;
    TGenerationSettings settings = Settings(workers);
    settings.OutputFolder = dir.File("out/" + std::to_string(workers));
    std::filesystem::create_directory(settings.OutputFolder);
    const TGenerationSummary summary = GenerateConfigurations(settings, log, store, &watcher);
    ASSERT_TRUE(summary.Completed);
    ASSERT_FALSE(watcher.reports.empty());
    std::uint64_t before = 0;
    int named = 0;
    for (const TRunProgress& report : watcher.reports) {
      EXPECT_EQ(report.ListSize, size);
      EXPECT_GE(report.ListBytesRead, before);
      EXPECT_LE(report.ListBytesRead, size);
      EXPECT_GE(report.Counts.FilesWritten, named);
      before = report.ListBytesRead;
      named = report.Counts.FilesWritten;
    }
    // The bytes move long before the end: the reading is not one block.
    EXPECT_LT(watcher.reports[watcher.reports.size() / 2].ListBytesRead, size);
    const TRunProgress& last = watcher.reports.back();
    EXPECT_EQ(last.ListBytesRead, size);
    EXPECT_EQ(last.LinesRead, kPhones + kPhones / 10);
    EXPECT_EQ(last.Counts.FilesWritten, kPhones);
    EXPECT_EQ(last.Counts.LinesRejected, kPhones / 10);
  }
}

TEST(ProgressPaceTest, LetsThroughTheFirstAndThenOncePerInterval) {
  using namespace std::chrono_literals;
  TProgressPace pace(100ms);
  const TProgressPace::TClock::time_point t0{};
  EXPECT_TRUE(pace.Due(t0 + 5s));
  EXPECT_FALSE(pace.Due(t0 + 5s + 99ms));
  EXPECT_TRUE(pace.Due(t0 + 5s + 100ms));
  EXPECT_FALSE(pace.Due(t0 + 5s + 150ms));
  EXPECT_TRUE(pace.Due(t0 + 7s));
}

}  // namespace
}  // namespace tollvane
