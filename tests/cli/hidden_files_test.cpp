// Where the file system makes no file without a name (FUSE, vfat, SMB), the
// device files are written under hidden names first: each is synced before
// it gets its device's name (a syncfs reaches no storage there), and those
// that killed runs left are removed by the next run, which says how many,
// while those that another run is writing stay. The FUSE folder of
// casefold_fs (tests/support) stands in for such a file system; which files
// count as left behind is tried in an ordinary folder too.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/file_access.h"
#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/case_insensitive_folder.h"
#include "tests/support/test_seed.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TPhone Phone(int i, const std::string& password = "pw") {
  return {TestMac(i), "Phone " + std::to_string(i), std::to_string(2000 + i), password};
}

bool IsHiddenTemporary(const std::string& name) {
  return name.size() == 30 && name.starts_with(".tollvane-") && name.ends_with(".tmp");
}

// The hidden temporary files in `folder`.
std::set<std::string> HiddenTemporaries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (IsHiddenTemporary(name)) names.insert(name);
  }
  return names;
}

// Sets the modification time of `path` (not followed through a link) to
// `seconds` from now.
void Age(const fs::path& path, int seconds) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec += seconds;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class HiddenFilesTest : public TCliTest {
 protected:
  HiddenFilesTest() {
    dir.Write("std.cfg", SmallTemplate());
    dir.Write("key", kTestKey + "\n");
  }
  void WriteList(int phones, const std::string& password = "pw",
                 const std::string& name = "list.txt") const {
    std::string list;
    for (int i = 1; i <= phones; ++i) list += Phone(i, password).ListLine();
    dir.Write(name, list);
  }
  std::vector<std::string> Args(const std::string& command, const std::string& out,
                                std::vector<std::string> more = {},
                                const std::string& list = "list.txt") const {
    std::vector<std::string> args{
        command,    "--template", dir.File("std.cfg"), "--maclist",     dir.File(list),
        "--method", "none",       "--key-file",        dir.File("key"), "--output-dir",
        out};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

// casefold_fs prints every sync and every name asked of it. Each device file
// must have been synced under its hidden name before it got its own, and the
// folder at the end; a replacement likewise before its rename.
TEST_F(HiddenFilesTest, EachFileIsSyncedBeforeItIsNamedWhereSyncfsReachesNothing) {
  TCaseInsensitiveFolder folder(TOLLVANE_CASEFOLD_FS, false);
  if (folder.Path().empty()) GTEST_SKIP() << "no FUSE folder: " << folder.Reason();
  const std::string out = folder.Path().string() + "/";
  constexpr int kFiles = 40;
  std::size_t seen = 0;  // of the file system's lines, those of earlier runs
  // The requests of the last run: fsyncs of hidden files, the names given
  // (each checked to come after the fsync of its hidden file), and the last.
  const auto requests = [&](std::size_t& synced, std::size_t& named, std::string& last) {
    const std::string all = folder.Requests();
    std::istringstream lines(all.substr(seen));
    seen = all.size();
    std::set<std::string> syncedFiles;
    synced = named = 0;
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string request, from, to;
      words >> request >> from >> to;
      if (request == "fsync") {
        EXPECT_TRUE(IsHiddenTemporary(from.substr(1))) << line;
        syncedFiles.insert(from);
        ++synced;
      } else if ((request == "link" || request == "rename") &&
                 !to.starts_with("/.fuse_hidden") &&  // not the old file, still open
                 !from.ends_with(".new")) {           // not the hidden file's own name
        EXPECT_TRUE(synced == 0 || syncedFiles.contains(from))
            << "named before it was synced: " << line;
        ++named;
      }
      last = line;
    }
  };
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string password;
  } steps[] = {
      {"create", {}, "pw1"},
      {"replace", {"--update"}, "pw2"},
      {"replace without sync", {"--update", "--no-sync"}, "pw3"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    WriteList(kFiles, step.password);
    const TProcessResult run = Cli(Args("generate", out, step.options));
    EXPECT_EQ(run.out, kDone);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    std::size_t synced = 0, named = 0;
    std::string last;
    requests(synced, named, last);
    const bool sync = step.options.size() < 2;
    EXPECT_EQ(synced, sync ? kFiles : 0u);
    EXPECT_EQ(named, static_cast<std::size_t>(kFiles));
    if (sync) {
      EXPECT_EQ(last, "fsyncdir /");  // the names given, at the end
    }
    for (int i = 1; i <= kFiles; ++i) {
      EXPECT_EQ(ReadFile(out + TestMac(i) + ".dat"), Phone(i, step.password).DeviceText()) << i;
    }
    EXPECT_EQ(HiddenTemporaries(folder.Backing()), std::set<std::string>{});
  }
}

// Runs killed in the middle leave hidden files (their staged device files);
// the next run removes them, with one left by hand an hour ago, says how
// many, and finishes the roll-out.
TEST_F(HiddenFilesTest, HiddenFilesLeftByKilledRunsAreRemovedByTheNextRun) {
  TCaseInsensitiveFolder folder(TOLLVANE_CASEFOLD_FS, false);
  if (folder.Path().empty()) GTEST_SKIP() << "no FUSE folder: " << folder.Reason();
  const unsigned seed = TestSeed();
  SCOPED_TRACE("random seed " + std::to_string(seed) + " (TOLLVANE_TEST_SEED runs it again)");
  std::mt19937 random(seed);
  constexpr int kPhones = 3000;
  const std::string out = folder.Path().string() + "/";
  const fs::path backing = folder.Backing();
  WriteList(kPhones);
  int kills = 0;
  for (int round = 0; round < 5; ++round) {
    // Each run removes what the one before left, and says so, before it writes.
    const std::size_t left = HiddenTemporaries(backing).size();
    std::size_t before = 0;
    for (const auto& e : fs::directory_iterator(backing)) before += e.path().extension() == ".dat";
    if (before == kPhones) break;
    const TChild child = StartChild(kCli, Args("generate", out, {"--no-sync"}),
                                    dir.File("killed.out"), dir.File("killed.err"));
    // The kill lands a random moment after the run's first device file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (std::size_t now = before; now == before && std::chrono::steady_clock::now() < deadline;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      now = 0;
      for (const auto& e : fs::directory_iterator(backing)) now += e.path().extension() == ".dat";
    }
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 30)(random)));
    ::kill(child.pid, SIGKILL);
    const TChildResult run = WaitChild(child);
    kills += run.signal == SIGKILL;
    EXPECT_EQ(run.err, RemovedTemporaries(out, left)) << round;
  }
  const std::set<std::string> killed = HiddenTemporaries(backing);
  std::cout << "[   NOTE   ] " << killed.size() << " hidden temporary files left by the last of "
            << kills << " kills\n";
  const fs::path planted = backing / ".tollvane-00000000c0ffee00.tmp";
  std::ofstream(planted) << "left by hand";
  Age(planted, -3600);

  const TProcessResult rerun = Cli(Args("generate", out, {"--no-sync"}));
  EXPECT_EQ(rerun.err, RemovedTemporaries(out, killed.size() + 1));
  EXPECT_TRUE(rerun.out.ends_with(kDone)) << rerun.out.substr(0, 300);
  EXPECT_EQ(HiddenTemporaries(backing), std::set<std::string>{});
  for (int i = 1; i <= kPhones; ++i) {
    ASSERT_EQ(ReadFile((backing / (TestMac(i) + ".dat")).string()), Phone(i).DeviceText()) << i;
  }
  // Nothing left: nothing said.
  EXPECT_EQ(Cli(Args("generate", out, {"--no-sync"})).err, "");
}

// A run removes, from its own output folder only, the hidden files of its own
// form that are its user's regular files, older than the run and not locked
// by a writer; check removes nothing.
TEST_F(HiddenFilesTest, OnlyItsOwnKindOfLeftFileIsRemoved) {
  const fs::path out = dir.Path() / "out";
  const fs::path other = dir.Path() / "other";
  fs::create_directory(out);
  fs::create_directory(other);
  dir.Write("elsewhere", "a file of the user's");
  const struct {
    std::string name;
    std::function<void(const fs::path&)> make;  // plants it
    bool removed;
  } cases[] = {
      {".tollvane-0123456789abcdef.tmp", {}, true},
      {".tollvane-00000000000000ff.tmp",
       [](const fs::path& p) { fs::permissions(p, fs::perms::owner_write); }, true},
      {".tollvane-0123456789ABCDEF.tmp", {}, false},  // not the form: upper case
      {".tollvane-0123456789abcde.tmp", {}, false},   // 15 digits
      {".tollvane-0123456789abcdef.tmp~", {}, false},
      {"x.tollvane-0123456789abcdef.tmp", {}, false},
      {".tollvane-1111111111111111.tmp", [](const fs::path& p) { Age(p, 3600); }, false},  // newer
      {".tollvane-2222222222222222.tmp",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
         Age(p, -3600);
       },
       false},
      {".tollvane-3333333333333333.tmp",
       [&](const fs::path& p) {
         fs::remove(p);
         fs::create_symlink(dir.File("elsewhere"), p);
         Age(p, -3600);
       },
       false},
  };
  for (const auto& c : cases) {
    const fs::path path = out / c.name;
    std::ofstream(path) << "left";
    Age(path, -3600);
    if (c.make) c.make(path);
  }
  // One that a writer holds open, locked; and one of the same form elsewhere.
  const fs::path locked = out / ".tollvane-4444444444444444.tmp";
  std::ofstream(locked) << "being written";
  Age(locked, -3600);
  const TFileHandle writer(::open(locked.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(writer.Get(), LOCK_EX), 0);
  const fs::path elsewhere = other / ".tollvane-5555555555555555.tmp";
  std::ofstream(elsewhere) << "left";
  Age(elsewhere, -3600);
  // Another user's, where we may make one.
  const fs::path foreign = out / ".tollvane-6666666666666666.tmp";
  std::ofstream(foreign) << "someone else's";
  Age(foreign, -3600);
  const bool haveForeign = ::geteuid() == 0 && ::lchown(foreign.c_str(), 65534, 65534) == 0;
  if (!haveForeign) fs::remove(foreign);
  const auto before = FolderContents(out);

  WriteList(2);
  dir.Write("other.txt", Phone(3).ListLine());
  const TProcessResult check = Cli(Args("check", out.string() + "/"));
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(FolderContents(out), before);

  const TProcessResult run = Cli(Args("generate", out.string() + "/"));
  EXPECT_EQ(run.out, kDone);
  EXPECT_EQ(run.err, RemovedTemporaries(out.string() + "/", 2));
  EXPECT_EQ(run.status, 0);
  auto expected = before;
  for (const auto& c : cases) {
    if (c.removed) expected.erase(c.name);
  }
  expected[TestMac(1) + ".dat"] = Phone(1).DeviceText();
  expected[TestMac(2) + ".dat"] = Phone(2).DeviceText();
  EXPECT_EQ(FolderContents(out), expected);
  EXPECT_EQ(ReadFile(dir.File("elsewhere")), "a file of the user's");
  EXPECT_TRUE(fs::exists(elsewhere));
  if (!haveForeign) std::cout << "[   NOTE   ] another user's file: not tried (not root)\n";

  // The prefix's folder is the output folder too.
  fs::create_directory(out / "sub");
  std::ofstream(out / "sub" / ".tollvane-7777777777777777.tmp") << "left";
  Age(out / "sub" / ".tollvane-7777777777777777.tmp", -3600);
  const TProcessResult prefixed =
      Cli(Args("generate", out.string() + "/", {"--prefix", "sub/p-"}, "other.txt"));
  EXPECT_EQ(prefixed.err, RemovedTemporaries(out.string() + "/sub/", 1));
  EXPECT_EQ(
      FolderContents(out / "sub"),
      (std::map<std::string, std::string>{{"p-" + TestMac(3) + ".dat", Phone(3).DeviceText()}}));
}

// Another run's hidden files, being written into the same folder, stay: that
// run finishes with every file, however many runs start beside it.
TEST_F(HiddenFilesTest, AnotherRunsHiddenFilesStay) {
  TCaseInsensitiveFolder folder(TOLLVANE_CASEFOLD_FS, false);
  if (folder.Path().empty()) GTEST_SKIP() << "no FUSE folder: " << folder.Reason();
  const std::string out = folder.Path().string() + "/";
  constexpr int kPhones = 3000;
  WriteList(kPhones);
  dir.Write("one.txt", Phone(1).ListLine());
  const TChild first = StartChild(kCli, Args("generate", out, {"--no-sync"}), dir.File("first.out"),
                                  dir.File("first.err"));
  int beside = 0;
  for (int round = 0; round < 20; ++round, ++beside) {
    const TProcessResult other =
        Cli(Args("generate", out, {"--prefix", "r" + std::to_string(round) + "-"}, "one.txt"));
    EXPECT_EQ(other.err, "");
    if (fs::exists(folder.Backing() / (TestMac(kPhones) + ".dat"))) break;
  }
  const TChildResult run = WaitChild(first);
  EXPECT_EQ(run.out, kDone);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  for (int i = 1; i <= kPhones; ++i) {
    ASSERT_EQ(ReadFile((folder.Backing() / (TestMac(i) + ".dat")).string()), Phone(i).DeviceText())
        << i;
  }
  std::cout << "[   NOTE   ] " << beside << " runs started beside the roll-out\n";
}

}  // namespace
}  // namespace tollvane
