// tollvane-cli bringing a roll-out up to date (--update), with check --update
// saying beforehand what generate --update then does; runs killed in the
// middle of an update; device files in another folder (--output-dir); and the
// device files that the list no longer names (--orphans); and all of it in a
// folder that folds letter case.
#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <tuple>

#ifndef _WIN32
#include "tests/cli/child_process.h"
#endif
#include "tests/cli/cli_fixture.h"
#include "tests/support/case_insensitive_folder.h"
#include "tests/support/test_seed.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const std::string kKey = "Upd4te-k";  // not the preset, which would draw a warning

// Phone i of the lists here.
TPhone Phone(int i, const std::string& password) {
  const std::string n = std::to_string(i);
  return {TestMac(i), "Phone " + n, n, password};
}

#ifndef _WIN32
// A folder entry as far as an update may change it: inode, modification
// time, mode bits, and the bytes of a regular file.
using TFileState = std::tuple<ino_t, time_t, long, mode_t, std::string>;
std::map<std::string, TFileState> Snapshot(const fs::path& folder) {
  std::map<std::string, TFileState> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    struct stat st;
    EXPECT_EQ(::lstat(e.path().c_str(), &st), 0);
    files[e.path().filename().string()] = {
        st.st_ino, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_mode,
        S_ISREG(st.st_mode) ? ReadFile(e.path().string()) : std::string()};
  }
  return files;
}
#else
// A folder entry as far as Windows tells: no inode, modification time, kind,
// permissions, and the bytes of a regular file.
using TFileState = std::tuple<int, long long, long, int, std::string>;
std::map<std::string, TFileState> Snapshot(const fs::path& folder) {
  std::map<std::string, TFileState> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    const fs::file_status status = fs::symlink_status(e.path());
    const bool regular = fs::is_regular_file(status);
    files[e.path().filename().string()] = {
        0, regular ? fs::last_write_time(e.path()).time_since_epoch().count() : 0,
        static_cast<long>(status.type()), static_cast<int>(status.permissions()),
        regular ? ReadFile(e.path().string()) : std::string()};
  }
  return files;
}
#endif

class UpdateCliTest : public TCliTest {
 protected:
  UpdateCliTest() {
    dir.Write("key", kKey + "\n");
    out = dir.Path() / "out";
    fs::create_directory(out);
  }
  std::vector<std::string> Args(const std::string& command, const std::string& method,
                                std::vector<std::string> more = {}) const {
    std::vector<std::string> args{command,     "--template",         (out / "std.cfg").string(),
                                  "--maclist", dir.File("list.txt"), "--method",
                                  method,      "--key-file",         dir.File("key")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::string Path(int i, const std::string& prefix = "") const {
    return (out / (prefix + TestMac(i) + ".dat")).string();
  }

  fs::path out;
};

#ifndef _WIN32
// Symbolic links, inodes and mode bits: POSIX systems.
// Phones 1 to 4; line 5 lists phone 2 again (with another password, which
// must not reach its file); a folder stands at phone 5's name and a symbolic
// link at phone 6's. Each step runs check --update, then generate --update,
// and compares both with what happened on disk.
TEST_F(UpdateCliTest, EachMethodUpdatesExactlyWhatChangedAndCheckSaysSoBeforehand) {
  struct Step {
    std::string what;
    std::string tail;  // of the template
    std::string password3;
    std::set<int> written, updated, unchanged;
  } steps[] = {
      {"first run", "b=2\r\n", "pw3", {1, 2, 3, 4}, {}, {}},
      {"rerun", "b=2\r\n", "pw3", {}, {}, {1, 2, 3, 4}},
      {"template changed", "b=3\r\n", "pw3", {}, {1, 2, 3, 4}, {}},
      {"a password changed", "b=3\r\n", "new-pw3", {}, {3}, {1, 2, 4}},
  };
  const std::string log =
      LogLine(5, kExistsDetail) + LogLine(6, kExistsDetail) + LogLine(7, kExistsDetail) + kDone;
  for (const std::string method : {"des", "rc4", "none"}) {
    fs::remove_all(out);
    fs::create_directory(out);
    fs::create_directory(Path(5));
    dir.Write("target.txt", "mine");
    fs::create_symlink(dir.File("target.txt"), Path(6));
    for (const Step& step : steps) {
      SCOPED_TRACE(method + ": " + step.what);
      dir.Write("out/std.cfg", SmallTemplate(step.tail));
      dir.Write("list.txt", Phone(1, "pw1").ListLine() + Phone(2, "pw2").ListLine() +
                                Phone(3, step.password3).ListLine() + Phone(4, "pw4").ListLine() +
                                Phone(2, "other").ListLine() + Phone(5, "pw5").ListLine() +
                                Phone(6, "pw6").ListLine());
      const auto before = Snapshot(out);

      const TProcessResult check = Cli(Args("check", method, {"--update", "--list-changes"}));
      EXPECT_EQ(Snapshot(out), before);
      const TProcessResult generate = Cli(Args("generate", method, {"--update", "--summary"}));
      EXPECT_EQ(generate.out, log);
      EXPECT_EQ(check.out, generate.out);
      EXPECT_EQ(generate.status, 1);  // the three "exist" messages
      EXPECT_EQ(check.status, generate.status);

      // What happened to each phone's file, judged on disk.
      const auto after = Snapshot(out);
      std::set<int> written, updated, unchanged;
      std::string changes;
      for (int i = 1; i <= 4; ++i) {
        const std::string name = TestMac(i) + ".dat";
        ASSERT_TRUE(after.contains(name)) << name;
        if (!before.contains(name)) {
          written.insert(i);
          continue;
        }
        // The mode bits it had (set to differ from the default after the first run).
        EXPECT_EQ(std::get<3>(after.at(name)), std::get<3>(before.at(name))) << name;
        if (after.at(name) == before.at(name)) {
          unchanged.insert(i);
        } else {
          EXPECT_NE(std::get<0>(after.at(name)), std::get<0>(before.at(name))) << name;
          updated.insert(i);
          changes += Path(i) + "\n";
        }
        const std::string password = i == 3 ? step.password3 : "pw" + std::to_string(i);
        EXPECT_EQ(DecryptDeviceFile(method, std::get<4>(after.at(name)), kKey),
                  ExpectedPlain(method, Phone(i, password).DeviceText(step.tail)))
            << name;
      }
      EXPECT_EQ(written, step.written);
      EXPECT_EQ(updated, step.updated);
      EXPECT_EQ(unchanged, step.unchanged);
      const auto counts = [&](const char* format) {
        char text[200];
        std::snprintf(text, sizeof text, format, static_cast<int>(written.size()),
                      static_cast<int>(updated.size()), static_cast<int>(unchanged.size()));
        return std::string(text);
      };
      EXPECT_EQ(check.err, counts("%d to write, %d to update, %d unchanged, 0 lines rejected, 0 "
                                  "files cannot be written, 3 files exist\n") +
                               changes + "MAC address " + TestMac(2) +
                               " has 2 entries in the list\n");
      EXPECT_EQ(generate.err, counts("%d files written, %d updated, %d unchanged, 0 lines "
                                     "rejected, 0 files not written, 3 files existed\n"));
      // The folder and the link are never replaced.
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(Path(5))));
      EXPECT_TRUE(fs::is_empty(Path(5)));
      EXPECT_EQ(fs::read_symlink(Path(6)), dir.File("target.txt"));
      EXPECT_EQ(ReadFile(dir.File("target.txt")), "mine");
      EXPECT_EQ(after.size(), 7u);  // the template, 4 device files, the folder, the link

      if (step.what == "first run") {
        fs::permissions(Path(1), fs::perms(0600));
        fs::permissions(Path(2), fs::perms(0640));
        fs::permissions(Path(3), fs::perms(0604));
      }
    }
  }
}

// Where the 20,000 device files of an update go: a RAM file system where
// there is one. On a virtual disk that passes every freed block on to its
// host (mounted with "discard"), removing them afterwards takes a minute.
fs::path FolderForManyFiles() {
  std::error_code ignored;
  if (fs::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK | X_OK) == 0) {
    return "/dev/shm";
  }
  return fs::temp_directory_path();
}

// Waits (at most 30 s) for the first file moved into the folder watched by
// the inotify descriptor `watch`: the first device file replaced.
void WaitForFirstReplacement(int watch) {
  pollfd fd{watch, POLLIN, 0};
  ::poll(&fd, 1, 30000);
}

TEST_F(UpdateCliTest, KilledUpdatesLeaveEveryFileOldOrNewAndWholeAndARerunFinishes) {
  constexpr int kPhones = 20000;
  const TScratchDir many(FolderForManyFiles());
  out = many.Path() / "out";
  const unsigned seed = testing::TestSeed();
  SCOPED_TRACE("random seed " + std::to_string(seed) + " (TOLLVANE_TEST_SEED runs it again)");
  std::mt19937 random(seed);
  std::string list;
  for (int i = 1; i <= kPhones; ++i) list += Phone(i, "pw" + std::to_string(i)).ListLine();
  dir.Write("list.txt", list);

  for (const std::string method : {"none", "des"}) {
    SCOPED_TRACE(method);
    fs::remove_all(out);
    fs::create_directory(out);
    many.Write("out/std.cfg", SmallTemplate("b=2\r\n"));
    ASSERT_EQ(Cli(Args("generate", method)).status, 0);
    struct stat first;
    ASSERT_EQ(::lstat(Path(1).c_str(), &first), 0);
    many.Write("out/std.cfg", SmallTemplate("b=3\r\n"));

    // Checks every file of the folder: each device file the old one or the
    // new one, whole, with its mode. A file is read again only if it changed.
    std::map<std::string, std::tuple<ino_t, off_t, time_t, long>> seen;
    std::set<int> renewed;  // the phones whose file is the new one
    std::set<std::string> temporaries;
    const auto checkFolder = [&] {
      for (const auto& e : fs::directory_iterator(out)) {
        const std::string name = e.path().filename().string();
        if (name == "std.cfg") continue;
        if (name.starts_with(".tollvane-") && name.ends_with(".tmp")) {
          temporaries.insert(name);
          continue;
        }
        const int i = name.size() == 16 ? std::stoi(name.substr(6, 6), nullptr, 16) : 0;
        if (i < 1 || i > kPhones || name != TestMac(i) + ".dat") {
          ADD_FAILURE() << "unexpected file " << name;
          continue;
        }
        struct stat st;
        if (::lstat(e.path().c_str(), &st) != 0) continue;
        EXPECT_EQ(st.st_mode, first.st_mode) << name;
        const auto id =
            std::make_tuple(st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        if (seen[name] == id) continue;
        seen[name] = id;
        const std::string plain = DecryptDeviceFile(method, ReadFile(e.path().string()), kKey);
        const std::string password = "pw" + std::to_string(i);
        if (plain == ExpectedPlain(method, Phone(i, password).DeviceText("b=3\r\n"))) {
          renewed.insert(i);
        } else {
          EXPECT_EQ(plain, ExpectedPlain(method, Phone(i, password).DeviceText("b=2\r\n"))) << name;
        }
      }
      EXPECT_EQ(seen.size(), static_cast<std::size_t>(kPhones));
    };

    int cutShort = 0;  // kills that left the update part done
    int kills = 0;
    for (int round = 0; round < 6 && renewed.size() < kPhones; ++round) {
      const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_MOVED_TO), 0);
      const testing::TChild child = testing::StartChild(
          kCli, Args("generate", method, {"--update"}), dir.File("log"), dir.File("err"));
      // The kill lands a random moment after the first file is replaced,
      // however long the start takes on a busy machine.
      WaitForFirstReplacement(watch);
      ::close(watch);
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 60)(random)));
      ::kill(child.pid, SIGKILL);
      const testing::TChildResult killed = testing::WaitChild(child);
      kills += killed.signal == SIGKILL;
      const std::size_t renewedBefore = renewed.size();
      checkFolder();
      if (killed.signal == SIGKILL && renewed.size() > renewedBefore && renewed.size() < kPhones) {
        ++cutShort;
      }
    }
    EXPECT_GT(cutShort, 0) << "no kill landed in the middle of an update";
    // A kill leaves at most the one temporary file it was writing.
    EXPECT_LE(temporaries.size(), static_cast<std::size_t>(kills));

    const std::size_t done = renewed.size();
    // The rerun removes the hidden files the last kill left, and says so.
    std::size_t left = 0;
    for (const auto& e : fs::directory_iterator(out)) {
      left += temporaries.contains(e.path().filename().string());
    }
    const TProcessResult rerun = Cli(Args("generate", method, {"--update", "--summary"}));
    EXPECT_EQ(rerun.out, kDone);
    EXPECT_EQ(rerun.err, RemovedTemporaries(out.string() + "/", left) + "0 files written, " +
                             std::to_string(kPhones - done) + " updated, " + std::to_string(done) +
                             " unchanged, 0 lines rejected, 0 files not "
                             "written, 0 files existed\n");
    for (const auto& e : fs::directory_iterator(out)) {
      EXPECT_FALSE(temporaries.contains(e.path().filename().string())) << e.path();
    }
    EXPECT_EQ(rerun.status, 0);
    checkFolder();
    EXPECT_EQ(renewed.size(), static_cast<std::size_t>(kPhones));
    if (!temporaries.empty()) {
      std::cout << "[   NOTE   ] " << method << ": " << temporaries.size()
                << " hidden temporary files left by " << kills << " kills\n";
    }
  }
}

// check remembers each telephone in a few bytes, not as a path: with --update
// and --orphans, 100,000 telephones more take a few MiB more, whatever the
// number of workers (each costs the same in both runs, as do the sanitizers'
// own caches, which the difference leaves out). A path per telephone would
// take about twice the bound.
#if defined(__SANITIZE_THREAD__)
constexpr long kBytesPerPhone = 5 * 96;  // the sanitizer shadows every byte used
#else
constexpr long kBytesPerPhone = 96;
#endif
TEST_F(UpdateCliTest, CheckKeepsEachTelephoneInAFewBytes) {
  dir.Write("out/std.cfg", SmallTemplate());
  const auto peakAfter = [&](int phones) {
    {
      std::ofstream list(dir.File("list.txt"), std::ios::binary);
      for (int i = 0; i < phones; ++i) list << TestMac(i) << ",A,1,1,p\n";
    }
    const testing::TChild child = testing::StartChild(
        kCli, Args("check", "none", {"--update", "--orphans"}), dir.File("check.out"),
        dir.File("check.err"), testing::KeepLittleFreedMemory);
    const testing::TChildResult result = testing::WaitChild(child);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.err.ends_with("No device file outside the list.\n")) << result.err;
    return result.peakKiB;
  };
  constexpr long kMore = 100'000;
  const long fewer = peakAfter(kMore);
  const long more = peakAfter(2 * kMore);
  EXPECT_LT((more - fewer) * 1024, kMore * kBytesPerPhone)
      << fewer << " KiB, then " << more << " KiB";
}
#endif  // _WIN32

TEST_F(UpdateCliTest, OutputDirWithAndWithoutPrefix) {
  fs::create_directory(dir.Path() / "devices");
  dir.Write("out/std.cfg", SmallTemplate("b=2\r\n"));
  dir.Write("list.txt", Phone(1, "pw1").ListLine() + Phone(2, "pw2").ListLine());
  const std::string devices = dir.File("devices");
  // Each prefix: a first run, then an update that finds every file as it should be.
  for (const std::string prefix : {"", "p-"}) {
    for (const std::string update : {"", "--update"}) {
      SCOPED_TRACE("prefix '" + prefix + "' " + update);
      std::vector<std::string> more{"--output-dir", devices, "--prefix", prefix};
      if (!update.empty()) more.push_back(update);
      const TProcessResult check = Cli(Args("check", "none", more));
      const TProcessResult run = Cli(Args("generate", "none", more));
      EXPECT_EQ(run.out, kDone);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(check.out, run.out);
      for (int i : {1, 2}) {
        EXPECT_EQ(ReadFile(devices + "/" + prefix + TestMac(i) + ".dat"),
                  Phone(i, "pw" + std::to_string(i)).DeviceText("b=2\r\n"));
      }
      EXPECT_EQ(Snapshot(out).size(), 1u);  // the template's folder holds the template alone
    }
  }
}

// An --output-dir that is not there is one message naming it, before any
// device file, status 2, for check and generate alike; so is one that is no
// folder. The JSON result says it too.
TEST_F(UpdateCliTest, MissingOutputFolderIsOneMessageBeforeAnyFile) {
  dir.Write("out/std.cfg", SmallTemplate("b=2\r\n"));
  dir.Write("list.txt", Phone(1, "pw1").ListLine() + Phone(2, "pw2").ListLine());
  dir.Write("plain-file", "x");
  const struct {
    std::string folder, reason;
  } folders[] = {{dir.File("missing"), "no such folder"},
                 {dir.File("missing") + "/", "no such folder"},
                 {dir.File("plain-file"), "not a folder"}};
  for (const auto& f : folders) {
    for (const std::string method : {"none", "rc4", "des"}) {
      for (const std::string update : {"", "--update"}) {
        for (const std::string command : {"check", "generate"}) {
          SCOPED_TRACE(f.folder + " " + method + " " + update + " " + command);
          std::vector<std::string> more{"--output-dir", f.folder};
          if (!update.empty()) more.push_back(update);
          const TProcessResult run = Cli(Args(command, method, more));
          EXPECT_EQ(run.out, "");
          EXPECT_EQ(run.err, "tollvane-cli: " + f.folder + ": " + f.reason + "\n");
          EXPECT_EQ(run.status, 2);
        }
      }
    }
  }
  EXPECT_FALSE(fs::exists(dir.File("missing")));
  EXPECT_EQ(ReadFile(dir.File("plain-file")), "x");
}

TEST_F(UpdateCliTest, OrphansAreListedAndNeverRemoved) {
  // The template apart from the device files, which go to --output-dir.
  fs::create_directory(dir.Path() / "devices");
  dir.Write("out/std.cfg", SmallTemplate("b=2\r\n"));
  dir.Write("list.txt", Phone(1, "pw1").ListLine() + Phone(2, "pw2").ListLine());
  const std::vector<std::string> more{"--output-dir", dir.File("devices"), "--prefix", "p-",
                                      "--update"};
  ASSERT_EQ(Cli(Args("generate", "none", more)).status, 0);
  std::string lower = TestMac(4);
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  for (const std::string& name :
       {"p-" + TestMac(3) + ".dat", "p-" + lower + ".dat", TestMac(5) + ".dat",
        std::string("p-notes.dat"), "p-" + TestMac(6) + ".txt"}) {
    dir.Write("devices/" + name, "old");
  }
  const auto before = Snapshot(dir.Path() / "devices");

  auto args = Args("check", "none", more);
  args.push_back("--orphans");
  const TProcessResult check = Cli(args);
  EXPECT_EQ(check.out, kDone);
  EXPECT_EQ(check.err,
            "0 to write, 0 to update, 2 unchanged, 0 lines rejected, 0 files cannot be "
            "written, 0 files exist\n"
            "No MAC address occurs more than once.\n"
            "Device file " +
                dir.File("devices/p-" + TestMac(3) + ".dat") +
                " is not in the list\n"
                "Device file " +
                dir.File("devices/p-" + lower + ".dat") + " is not in the list\n");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(Snapshot(dir.Path() / "devices"), before);

  // Both listings belong to check --update.
  for (const std::string option : {"--orphans", "--list-changes"}) {
    const TProcessResult usage = Cli(Args("check", "none", {option}));
    EXPECT_EQ(usage.status, 64) << option;
    EXPECT_NE(usage.err.find("requires --update"), std::string::npos) << usage.err;
  }
}

TEST_F(UpdateCliTest, OrphansAreLookedForInTheFolderThePrefixNames) {
  fs::create_directory(out / "sub");
  dir.Write("out/std.cfg", SmallTemplate("b=2\r\n"));
  dir.Write("list.txt", Phone(1, "pw1").ListLine());
  const std::vector<std::string> more{"--prefix", "sub/p-", "--update"};
  ASSERT_EQ(Cli(Args("generate", "none", more)).status, 0);
  dir.Write("out/sub/p-" + TestMac(2) + ".dat", "old");
  dir.Write("out/p-" + TestMac(3) + ".dat", "old");  // not where this prefix puts its files

  auto args = Args("check", "none", more);
  args.push_back("--orphans");
  const TProcessResult check = Cli(args);
  EXPECT_EQ(check.err,
            "0 to write, 0 to update, 1 unchanged, 0 lines rejected, 0 files cannot be "
            "written, 0 files exist\n"
            "No MAC address occurs more than once.\n"
            // The prefix keeps the divider it was written with.
            "Device file " +
                (out / ("sub/p-" + TestMac(2) + ".dat")).string() + " is not in the list\n");
  EXPECT_EQ(check.status, 0);
}

TEST_F(UpdateCliTest, OrphansAreNotListedAfterARunCutShort) {
  // A bad MAC address ends the block list before phone 2, whose file is
  // therefore no orphan, though the run never reached its entry.
  dir.Write("out/std.cfg", SmallTemplate("b=2\r\n"));
  const std::string block = "#New list\nMACID=" + TestMac(1) + "\nx=1\nEND\nMACID=0004F2ZZZZZZ\n" +
                            "MACID=" + TestMac(2) + "\nx=2\nEND\n";
  dir.Write("list.txt", block);
  dir.Write("out/" + TestMac(2) + ".dat", "old");
  auto args = Args("check", "none", {"--update", "--orphans"});
  const TProcessResult check = Cli(args);
  EXPECT_EQ(check.out, LogLine(5, " >>> MAC address contain non digital character !!!\r\n"));
  EXPECT_EQ(check.err,
            "1 to write, 0 to update, 0 unchanged, 1 line rejected, 0 files cannot be "
            "written, 0 files exist (run aborted)\n"
            "No MAC address occurs more than once.\n"
            "The run was cut short: device files outside the list are not listed.\n");
  EXPECT_EQ(check.status, 2);
}

// A MAC address listed twice in different letter case names one device file
// where the folder folds case (Windows; vfat, exFAT, SMB, ext4 casefold on
// Linux): the second entry finds it existing, with and without --update, as
// check says beforehand; and --orphans takes the file for the list's whatever
// the case of its name.
TEST(CaseInsensitiveFolderCliTest, OneTelephoneInTwoSpellingsIsOneFile) {
#ifdef _WIN32
  testing::TCaseInsensitiveFolder folder;
#else
  testing::TCaseInsensitiveFolder folder(TOLLVANE_CASEFOLD_FS);
  if (folder.Path().empty()) GTEST_SKIP() << "no case-insensitive folder: " << folder.Reason();
#endif
  TScratchDir dir;
  const fs::path& out = folder.Path();
  const std::string lower = "0004f2a1b2c5";
  const std::string upper = "0004F2A1B2C5";
  dir.Write("key", kKey + "\n");
  dir.Write("twice.txt", lower + ",Phone 1,1,1,pw1\n" + upper + ",Phone 2,2,2,pw2\n");
  dir.Write("upper.txt", upper + ",Phone 1,1,1,pw1\n");
  const std::string templatePath = testing::Utf8Text(out / "std.cfg");
  { std::ofstream(out / "std.cfg", std::ios::binary) << SmallTemplate("b=2\r\n"); }
  const std::vector<std::string> env{testing::SettingsFolderVariable(dir.File("config"))};
  const auto cli = [&](const std::string& command, const std::string& method,
                       const std::string& list, std::vector<std::string> more) {
    std::vector<std::string> args{command,     "--template",   templatePath,
                                  "--maclist", dir.File(list), "--method",
                                  method,      "--key-file",   dir.File("key")};
    args.insert(args.end(), more.begin(), more.end());
    return testing::RunProcess(kCli, args, "", env);
  };
  const fs::path device = out / (lower + ".dat");
  const std::string first = Phone(1, "pw1").DeviceText("b=2\r\n");
  for (const std::string method : {"none", "rc4", "des"}) {
    for (const std::string update : {"", "--update"}) {
      // Written by the first entry of this run, or replaced by it ("old").
      for (const bool old : {false, true}) {
        if (old && update.empty()) continue;  // nothing would be written
        SCOPED_TRACE(method + " " + update + (old ? " over an old file" : ""));
        fs::remove(device);
        if (old) std::ofstream(device, std::ios::binary) << "old";
        std::vector<std::string> more;
        if (!update.empty()) more.push_back(update);
        const TProcessResult check = cli("check", method, "twice.txt", more);
        const TProcessResult run = cli("generate", method, "twice.txt", more);
        EXPECT_EQ(run.out, LogLine(2, kExistsDetail) + kDone);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(check.out, run.out);
        EXPECT_EQ(check.status, run.status);
        EXPECT_EQ(DecryptDeviceFile(method, ReadFile(device.string()), kKey),
                  ExpectedPlain(method, first));
      }
    }
    // The file as the list spells it in the other case is the list's own.
    const TProcessResult orphans = cli("check", method, "upper.txt", {"--update", "--orphans"});
    EXPECT_EQ(orphans.err,
              "0 to write, 0 to update, 1 unchanged, 0 lines rejected, 0 files cannot be "
              "written, 0 files exist\n"
              "No MAC address occurs more than once.\nNo device file outside the list.\n")
        << method;
  }
}

}  // namespace
}  // namespace tollvane
