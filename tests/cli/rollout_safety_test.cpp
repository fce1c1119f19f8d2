// A roll-out that is killed at random moments, and two roll-outs into the
// same folder at once: every device file present is whole and right, no
// temporary file is left under a device's name, a rerun finishes the job, and
// each device is written exactly once.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#include "crypto/des.h"
#include "crypto/des_file.h"
#include "crypto/padding.h"
#include "crypto/stream.h"
#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/test_seed.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Phone i of the lists here.
TPhone Phone(int i) {
  const std::string n = std::to_string(i);
  return {TestMac(i), "Phone " + n, n, "pw" + n};
}

// Line numbers of the "exists" messages of a log that holds nothing else but
// its closing "# Done ! "; -1 in the set marks anything else.
std::set<int> ExistingLines(const std::string& log) {
  std::set<int> lines;
  std::size_t at = 0;
  const std::string head = "Line parse error on line:";
  while (at < log.size() && log.compare(at, head.size(), head) == 0) {
    std::size_t end = at + head.size();
    const int line = std::stoi(log.substr(end));
    end = log.find("\r\n", at);
    if (end == std::string::npos || log.substr(at, end + 2 - at) != LogLine(line, kExistsDetail)) {
      lines.insert(-1);
      return lines;
    }
    lines.insert(line);
    at = end + 2;
  }
  if (log.substr(at) != kDone) lines.insert(-1);
  return lines;
}

class RolloutSafetyTest : public ::testing::Test {
 protected:
  static constexpr int kPhones = 20000;

  RolloutSafetyTest() {
    dir.Write("key", kTestKey + "\n");
    out = dir.Path() / "out";
  }
  void Prepare(int phones) {
    checked_.clear();
    fs::remove_all(out);
    fs::create_directory(out);
    dir.Write("out/std.cfg", SmallTemplate());
    std::string list;
    for (int i = 1; i <= phones; ++i) list += Phone(i).ListLine();
    dir.Write("list.txt", list);
    phones_ = phones;
  }
  TChild Start(const std::string& method, const std::string& tag) {
    return testing::StartChild(
        kCli,
        {"generate", "--template", (out / "std.cfg").string(), "--maclist", dir.File("list.txt"),
         "--method", method, "--key-file", dir.File("key")},
        dir.File("log-" + tag), dir.File("err-" + tag));
  }
  // Waits (at most 30 s) until the output folder holds more than the template.
  void WaitForFirstDeviceFile() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      int entries = 0;
      for (auto it = fs::directory_iterator(out); it != fs::directory_iterator() && entries < 2;
           ++it) {
        ++entries;
      }
      if (entries >= 2) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  bool TmpFileSupported() const {
    const int fd = ::open(out.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
  // Checks every file of the output folder; returns the phones present.
  std::set<int> CheckFolder(const std::string& method) {
    std::set<int> present;
    for (const auto& e : fs::directory_iterator(out)) {
      const std::string name = e.path().filename().string();
      if (name == "std.cfg") continue;
      if (name.starts_with(".tollvane-") && name.ends_with(".tmp")) {
        // Only where the file system cannot make unnamed files.
        hiddenTemporaries.insert(name);
        EXPECT_FALSE(tmpFileSupported) << name;
        continue;
      }
      const int i = name.size() == 16 && name.ends_with(".dat")
                        ? std::stoi(name.substr(6, 6), nullptr, 16)
                        : 0;
      if (i < 1 || i > phones_ || name != TestMac(i) + ".dat") {
        ADD_FAILURE() << "unexpected file " << name;
        continue;
      }
      present.insert(i);
      // A file checked before is read again only if it may have changed.
      struct stat st;
      if (::lstat(e.path().c_str(), &st) != 0) continue;
      const TFileId id{st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
      if (checked_[name] == id) continue;
      checked_[name] = id;
      const std::string bytes = ReadFile(e.path().string());
      if (method == "none") {
        EXPECT_EQ(bytes, Phone(i).DeviceText()) << name;
      } else {
        EXPECT_EQ(bytes.size(), PadPlainText(Phone(i).DeviceText()).size() + 8) << name;
        EXPECT_EQ(DecryptDeviceFile("des", bytes, kTestKey), PadPlainText(Phone(i).DeviceText()))
            << name;
      }
    }
    return present;
  }

  TScratchDir dir;
  fs::path out;
  bool tmpFileSupported = true;
  std::set<std::string> hiddenTemporaries;

 private:
  using TFileId = std::tuple<ino_t, off_t, time_t, long>;  // inode, size, modification time
  int phones_ = 0;
  std::map<std::string, TFileId> checked_;
};

TEST_F(RolloutSafetyTest, KilledRunsLeaveOnlyWholeFilesAndARerunFinishes) {
  const unsigned seed = testing::TestSeed();
  SCOPED_TRACE("random seed " + std::to_string(seed) + " (TOLLVANE_TEST_SEED runs it again)");
  std::mt19937 random(seed);
  for (const std::string method : {"none", "des"}) {
    SCOPED_TRACE(method);
    Prepare(kPhones);
    tmpFileSupported = TmpFileSupported();
    int cutShort = 0;  // kills that left the roll-out part done
    for (int round = 0; round < 6; ++round) {
      const TChild child = Start(method, "killed");
      // The kill lands a random moment after the first device file appears,
      // however long the start takes on a busy machine.
      WaitForFirstDeviceFile();
      const int delayMs = std::uniform_int_distribution<int>(0, 60)(random);
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      ::kill(child.pid, SIGKILL);
      const TChildResult killed = testing::WaitChild(child);
      const std::set<int> present = CheckFolder(method);
      if (killed.signal == SIGKILL && !present.empty() &&
          present.size() < static_cast<std::size_t>(kPhones)) {
        ++cutShort;
      }
    }
    EXPECT_GT(cutShort, 0) << "no kill landed in the middle of a roll-out";

    const std::set<int> before = CheckFolder(method);
    std::size_t left = 0;  // hidden files the last kill left, which the rerun removes
    for (const auto& e : fs::directory_iterator(out)) {
      left += hiddenTemporaries.contains(e.path().filename().string());
    }
    const TChildResult rerun = testing::WaitChild(Start(method, "rerun"));
    EXPECT_EQ(rerun.err, RemovedTemporaries(out.string() + "/", left));
    EXPECT_EQ(ExistingLines(rerun.out), before);
    EXPECT_TRUE(rerun.out.ends_with(kDone));
    EXPECT_EQ(CheckFolder(method).size(), static_cast<std::size_t>(kPhones));
    if (!tmpFileSupported) {
      std::cout << "[   NOTE   ] " << method << ": no O_TMPFILE here; " << hiddenTemporaries.size()
                << " hidden temporary files left by the kills\n";
    }
  }
}

TEST_F(RolloutSafetyTest, TwoRunsIntoTheSameFolderWriteEachDeviceOnce) {
  constexpr int kListed = 3000;
  for (const std::string method : {"none", "des"}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(method + " round " + std::to_string(round));
      Prepare(kListed);
      const TChild first = Start(method, "first");
      const TChild second = Start(method, "second");
      const TChildResult a = testing::WaitChild(first);
      const TChildResult b = testing::WaitChild(second);
      EXPECT_EQ(a.err + b.err, "");
      const std::set<int> existsA = ExistingLines(a.out);
      const std::set<int> existsB = ExistingLines(b.out);
      ASSERT_FALSE(existsA.contains(-1)) << a.out.substr(0, 500);
      ASSERT_FALSE(existsB.contains(-1)) << b.out.substr(0, 500);
      // Each phone: created by one run, reported as existing by the other.
      std::set<int> all = existsA;
      for (int line : existsB) EXPECT_TRUE(all.insert(line).second) << "both found " << line;
      EXPECT_EQ(all.size(), static_cast<std::size_t>(kListed));
      EXPECT_EQ(CheckFolder(method).size(), static_cast<std::size_t>(kListed));
      std::cout << "[   INFO   ] " << method << " round " << round << ": the runs created "
                << kListed - existsA.size() << " and " << kListed - existsB.size() << "\n";
    }
  }
}

}  // namespace
}  // namespace tollvane
