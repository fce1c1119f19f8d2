// The --log file among other users and careless admins, as a device file that
// is replaced: a file planted in a shared folder, a FIFO, links and devices
// are refused before the run; the log is 0600 or keeps bits no more open than
// 0640; and a run killed on the way leaves the old log or the whole new one.
// Other users are run through setpriv (we are root here).
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/file_facts.h"
#include "tests/support/test_seed.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

constexpr uid_t kRoot = 0;
constexpr uid_t kDaemon = 1;  // an admin who is not root
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

const std::string kRejected = LogLine(1, " >>> MAC address contain non digital character !!!\r\n");

class LogFilePosixTest : public TCliTest {
 protected:
  LogFilePosixTest() {
    fs::permissions(dir.Path(), fs::perms(0755));  // other users may enter
    Chmod(dir.Write("std.cfg", SmallTemplate()), 0644);
    Chmod(dir.Write("key", kTestKey + "\n"), 0644);
    list = dir.Write("list.txt",
                     "0004F2A1B2CX,Bad,1,1,pw\n" + TPhone{TestMac(1), "A", "1", "p"}.ListLine());
    Chmod(list, 0644);
  }
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "other users need root to start them";
  }

  // A folder `name` with `mode`, owned by root.
  std::string Folder(const std::string& name, mode_t mode) {
    const std::string path = dir.File(name);
    fs::remove_all(path);
    fs::create_directory(path);
    Chmod(path, mode);
    return path;
  }
  // Runs `program` as `user` (its group the same number, no other groups)
  // under `umask`, killed should it still run after a minute: a run that
  // waits on a FIFO shows as a signal, not as a test that never ends.
  TProcessResult As(uid_t user, const std::string& program, const std::vector<std::string>& args,
                    mode_t umask = 022) {
    std::vector<std::string> line{"--reuid=" + std::to_string(user),
                                  "--regid=" + std::to_string(user), "--clear-groups"};
    if (user == kRoot) line.clear();
    char mask[8];
    std::snprintf(mask, sizeof mask, "%03o", umask);
    line.insert(line.end(), {"/usr/bin/timeout", "-s", "KILL", "60", "/bin/sh", "-c",
                             "umask $0; exec \"$@\"", mask, program});
    line.insert(line.end(), args.begin(), args.end());
    if (user == kRoot) return RunProcess(line[0], {line.begin() + 1, line.end()}, "", env);
    return RunProcess("/usr/bin/setpriv", line, "", env);
  }
  // generate into `folder` with the log at `log`, as `user`.
  TProcessResult Generate(uid_t user, const std::string& folder, const std::string& log,
                          mode_t umask = 022) {
    return As(user, kCli,
              {"generate", "--template", dir.File("std.cfg"), "--maclist", list, "--method", "none",
               "--key-file", dir.File("key"), "--output-dir", folder, "--log", log},
              umask);
  }

  std::string list;
};

class LogFileStandardInputTest : public TCliTest {};

// `--maclist - < MACLIST.TXT --log MACLIST.TXT` would read the list and then
// put the log in its place: the file on standard input is the run's too.
TEST_F(LogFileStandardInputTest, TheFileOnStandardInputIsNeverTheLog) {
  const std::string list = dir.Write("list.txt", TPhone{TestMac(1), "A", "1", "p"}.ListLine());
  const std::string key = dir.Write("key", kTestKey + "\n");
  dir.Write("std.cfg", SmallTemplate());
  const struct {
    std::string name;
    std::vector<std::string> inputs;  // --maclist and --key-file
    std::string redirected;
  } cases[] = {
      {"the list", {"-", key}, list},
      {"the key", {list, "-"}, key},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = FolderContents(dir.Path());
    const TProcessResult r =
        RunProcess("/bin/sh",
                   {"-c",
                    "exec \"$0\" generate --template \"$1\" --maclist \"$2\" --key-file \"$3\" "
                    "--log \"$4\" < \"$4\"",
                    kCli, dir.File("std.cfg"), c.inputs[0], c.inputs[1], c.redirected},
                   "", env);
    EXPECT_EQ(r.err, "tollvane-cli: --log " + c.redirected +
                         ": is the file on standard input; the log needs a file of its own\n");
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(FolderContents(dir.Path()), before);
  }
}

// In a sticky world-writable folder another user plants run.log (0666) to
// read the log with a rejected line's password; or a FIFO, to hold the run
// until it receives the log; or the admin's log is a hard link to another
// file, or a link, or a device. Each is refused before the run (status 64,
// the reason on standard error): nothing is written, the planted file keeps
// its bytes, and nothing waits on the FIFO.
TEST_F(LogFilePosixTest, ALogIsNeverWrittenIntoAFileItMayNotReplace) {
  const struct {
    std::string name;
    uid_t admin;
    std::string reason;
    std::function<void(const std::string&)> plant;
  } cases[] = {
      {"another user's file, root", kRoot, "owned by another user",
       [this](const std::string& log) {
         ASSERT_EQ(As(kNobody, "/bin/sh", {"-c", "printf planted > \"$0\"", log}, 0).status, 0);
       }},
      {"another user's file, an admin", kDaemon, "owned by another user",
       [this](const std::string& log) {
         ASSERT_EQ(As(kNobody, "/bin/sh", {"-c", "printf planted > \"$0\"", log}, 0).status, 0);
       }},
      {"another user's FIFO", kDaemon, "is a FIFO",
       [this](const std::string& log) {
         ASSERT_EQ(As(kNobody, "/usr/bin/mkfifo", {"-m", "0666", log}).status, 0);
       }},
      {"one's own FIFO", kRoot, "is a FIFO",
       [](const std::string& log) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
      {"a hard link to another file", kRoot, "has other hard links",
       [this](const std::string& log) {
         fs::create_hard_link(dir.Write("shared/other", "planted"), log);
       }},
      {"a symbolic link to another file", kRoot, "is a symbolic link",
       [this](const std::string& log) {
         fs::create_symlink(dir.Write("shared/other", "planted"), log);
       }},
      {"a device", kRoot, "is a device",
       [](const std::string& log) {
         ASSERT_EQ(::mknod(log.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);  // /dev/null
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shared = Folder("shared", 01777);
    const std::string out = Folder("out", 0777);
    const std::string log = shared + "/run.log";
    c.plant(log);
    const struct stat before = StatOf(log);
    const TProcessResult r = Generate(c.admin, out, log);
    EXPECT_EQ(r.err, "tollvane-cli: --log " + log + ": " + c.reason + ", not replaced\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(Names(out), std::vector<std::string>{});
    const struct stat after = StatOf(log);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (S_ISREG(after.st_mode)) {
      EXPECT_EQ(ReadFile(log), "planted");
    }
  }
}

// A new log is 0600 whatever the umask; one that replaces the admin's own
// keeps its bits where they are no more open than 0640, else gets 0600; it
// keeps its group where the admin may give it, else has no group bits.
// Another user reads none of them.
TEST_F(LogFilePosixTest, TheLogIsNeverMoreOpenThan0640) {
  const struct {
    std::string name;
    uid_t admin;
    int mode;  // of the log there before; -1 for none
    gid_t group;
    mode_t umask;
    unsigned after;
    gid_t afterGroup;
  } cases[] = {
      {"new", kDaemon, -1, kDaemon, 022, 0600, kDaemon},
      {"new, umask 0", kDaemon, -1, kDaemon, 0, 0600, kDaemon},
      {"over 0644", kDaemon, 0644, kDaemon, 022, 0600, kDaemon},
      {"over 0666", kDaemon, 0666, kDaemon, 0, 0600, kDaemon},
      {"over 0660", kDaemon, 0660, kDaemon, 022, 0600, kDaemon},
      {"over 0640", kDaemon, 0640, kDaemon, 022, 0640, kDaemon},
      {"over 0400", kDaemon, 0400, kDaemon, 022, 0400, kDaemon},
      {"over 0600, umask 077", kDaemon, 0600, kDaemon, 077, 0600, kDaemon},
      {"over 04600", kRoot, 04600, kRoot, 022, 0600, kRoot},
      {"root keeps another group", kRoot, 0640, kNogroup, 022, 0640, kNogroup},
      {"an admin not in the log's group", kDaemon, 0640, kNogroup, 022, 0600, kDaemon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Folder("out", 0777);
    const std::string logs = Folder("logs", 0755);
    Chown(logs, c.admin, c.admin);
    const std::string log = logs + "/run.log";
    if (c.mode >= 0) {
      dir.Write("logs/run.log", "an older log\r\n");
      Chown(log, c.admin, c.group);
      Chmod(log, static_cast<mode_t>(c.mode));
    }
    const TProcessResult r = Generate(c.admin, out, log, c.umask);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(ReadFile(log), kRejected + kDone);
    const struct stat st = StatOf(log);
    EXPECT_EQ(st.st_mode & 07777, c.after);
    EXPECT_EQ(st.st_uid, c.admin);
    EXPECT_EQ(st.st_gid, c.afterGroup);
    EXPECT_EQ(Names(logs), std::vector<std::string>{"run.log"});
    if (c.afterGroup != kNogroup) {  // nobody's own group is nogroup
      EXPECT_NE(As(kNobody, "/bin/cat", {log}).status, 0);
    }
  }
}

// Where no unnamed file can be made (here: no /proc to link one through), a
// new log goes through a hidden name, with the same bits and nothing left.
TEST_F(LogFilePosixTest, TheNamedFileWayGivesTheSameLog) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer needs /proc";
#endif
  const auto withoutProc = [] {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
  };
  const std::string out = Folder("out", 0755);
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an old log" : "a new log");
    Folder("devices", 0755);
    const std::string log = out + "/run.log";
    if (existing) Chmod(dir.Write("out/run.log", "old"), 0640);
    const mode_t saved = ::umask(022);
    const TChild child = StartChild(
        kCli,
        {"generate", "--template", dir.File("std.cfg"), "--maclist", list, "--method", "none",
         "--key-file", dir.File("key"), "--output-dir", dir.File("devices"), "--log", log},
        dir.File("child-out"), dir.File("child-err"), withoutProc);
    ::umask(saved);
    const TChildResult r = WaitChild(child);
    if (r.status == 126) GTEST_SKIP() << "cannot mount an empty /proc here";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(ReadFile(log), kRejected + kDone);
    EXPECT_EQ(StatOf(log).st_mode & 07777, existing ? 0640u : 0600u);
    EXPECT_EQ(Names(out), std::vector<std::string>{"run.log"});
  }
}

// A run killed at any moment leaves the old log as it was or the whole new
// one, never a log cut short in place of the old.
TEST_F(LogFilePosixTest, AKilledRunLeavesTheOldLogOrTheWholeNewOne) {
  const unsigned seed = TestSeed();
  SCOPED_TRACE("random seed " + std::to_string(seed) + " (TOLLVANE_TEST_SEED runs it again)");
  std::mt19937 random(seed);
  constexpr int kPhones = 20000;
  std::string lines;
  std::string whole;
  for (int i = 1; i <= kPhones; ++i) {
    lines += TPhone{TestMac(i), "P", std::to_string(i), "pw"}.ListLine();
    if (i % 1000 == 0) {  // a rejected line now and then: the log grows as the run goes
      lines += "bad line\n";
      whole += LogLine(i + i / 1000, " >>> bad line\n\r\n");
    }
  }
  whole += kDone;
  dir.Write("list.txt", lines);
  const std::string out = dir.File("out");
  const std::string log = dir.File("run.log");
  const std::string old = "the log of an older run\r\n";
  int cutShort = 0;
  for (int round = 0; round < 6; ++round) {
    fs::remove_all(out);
    fs::create_directory(out);
    dir.Write("run.log", old);
    const TChild child = StartChild(
        kCli,
        {"generate", "--template", dir.File("std.cfg"), "--maclist", list, "--method", "none",
         "--key-file", dir.File("key"), "--output-dir", out, "--log", log, "--no-sync"},
        dir.File("child-out"), dir.File("child-err"));
    // The kill lands a random moment after the first device file appears.
    while (fs::is_empty(out)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 60)(random)));
    ::kill(child.pid, SIGKILL);
    const TChildResult killed = WaitChild(child);
    const std::string held = ReadFile(log);
    if (killed.signal == SIGKILL) {
      EXPECT_TRUE(held == old || held == whole) << held.substr(0, 200);
      if (held == old) ++cutShort;
    } else {
      EXPECT_EQ(held, whole);
    }
  }
  EXPECT_GT(cutShort, 0) << "no kill landed before the end of a run";
  fs::remove_all(out);
  fs::create_directory(out);
  const TChildResult finished = WaitChild(StartChild(
      kCli,
      {"generate", "--template", dir.File("std.cfg"), "--maclist", list, "--method", "none",
       "--key-file", dir.File("key"), "--output-dir", out, "--log", log, "--no-sync"},
      dir.File("child-out"), dir.File("child-err")));
  EXPECT_EQ(finished.status, 1) << finished.err;
  EXPECT_EQ(ReadFile(log), whole);
  // Where the system makes unnamed files, nothing beside the log but the
  // inputs; at most, from a kill in the moment before the rename, a hidden
  // name of a whole log.
  const int probe = ::open(dir.Path().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) return;
  ::close(probe);
  std::vector<std::string> names;
  for (const std::string& name : Names(dir.Path())) {
    if (name.starts_with(".tollvane-") && name.ends_with(".tmp")) {
      EXPECT_EQ(ReadFile(dir.File(name)), whole) << name;
    } else {
      names.push_back(name);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"child-err", "child-out", "key", "list.txt", "out",
                                             "run.log", "std.cfg"}));
}

}  // namespace
}  // namespace tollvane
