// tollvane-cli among other users, as an attacker or a careless admin would
// meet it: files planted at device names in shared folders, ACLs, the group of
// new files, existing files it may not read, check agreeing with generate,
// the named-file way of creating files, names at the length limits, a folder
// that may be written but not read synced all the same, and core dumps.
// Other users are run through setpriv (we are root here).
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "crypto/device_file.h"
#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/strace.h"
#include "tests/support/file_facts.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const std::string kKey = "Sh4red-k";
constexpr uid_t kRoot = 0;
constexpr uid_t kDaemon = 1;  // an admin who is not root
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::string ListLine(int i) {
  const std::string user = "10" + std::to_string(i);
  return TPhone{TestMac(i), "Phone", user, "pw"}.ListLine();
}

// The raw POSIX ACL of `path`, or "<none>".
std::string AclOf(const std::string& path) {
  char value[512];
  const ssize_t size = ::lgetxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
  return size < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(size));
}

// The lines of standard error that give a reason ("tollvane-cli: ..."), less
// check's summary and report.
std::string Reasons(const std::string& err) {
  std::string reasons;
  for (std::size_t start = 0; start < err.size();) {
    std::size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(start, 14, "tollvane-cli: ") == 0) reasons += err.substr(start, end - start);
    start = end;
  }
  return reasons;
}

bool HaveSetfacl() { return std::system("command -v setfacl >/dev/null 2>&1") == 0; }

class OtherUsersTest : public TCliTest {
 protected:
  OtherUsersTest() {
    if (::geteuid() != 0) return;
    // Other users may enter the scratch folder and read the template and key.
    fs::permissions(dir.Path(), fs::perms(0755));
    Chmod(dir.Write("key", kKey + "\n"), 0644);
    Chmod(dir.Write("std.cfg", "a=1\nph1Realm1Active=1\n"), 0644);
  }
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "other users need root to start them";
  }

  // A folder `name` with `mode`, owned by `owner`:`group`.
  std::string Folder(const std::string& name, mode_t mode, uid_t owner, gid_t group) {
    const std::string path = dir.File(name);
    fs::create_directory(path);
    Chown(path, owner, group);
    Chmod(path, mode);
    return path;
  }
  // Writes `bytes` to `path` as `user` (with its own group only) under umask 0.
  void WriteAs(uid_t user, const std::string& path, const std::string& bytes) {
    const TProcessResult r =
        As(user, 0, "/bin/sh", {"-c", "printf %s \"$1\" > \"$0\"", path, bytes});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // Runs `program` as `user` (its group the same number, no other groups),
  // under `umask`; root runs it as it is.
  TProcessResult As(uid_t user, mode_t umask, const std::string& program,
                    const std::vector<std::string>& args) {
    std::vector<std::string> line;
    if (user != kRoot) {
      line = {"--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
              "--clear-groups"};
    }
    char mask[8];
    std::snprintf(mask, sizeof mask, "%03o", umask);
    line.insert(line.end(), {"/bin/sh", "-c", "umask $0; exec \"$@\"", mask, program});
    line.insert(line.end(), args.begin(), args.end());
    return RunProcess(user == kRoot ? line[0] : "/usr/bin/setpriv",
                      user == kRoot ? std::vector<std::string>(line.begin() + 1, line.end()) : line,
                      "", env);
  }
  TProcessResult Cli(uid_t user, const std::vector<std::string>& args, mode_t umask = 022) {
    return As(user, umask, kCli, args);
  }
  // generate (or check) --update of `list` into `folder`.
  std::vector<std::string> Update(const std::string& command, const std::string& list,
                                  const std::string& folder, const std::string& method) {
    return {command,    "--update", "--template", dir.File("std.cfg"), "--maclist",    list,
            "--method", method,     "--key-file", dir.File("key"),     "--output-dir", folder};
  }
};

// A file another user put at a device name is never replaced, in a sticky
// world-writable folder (where the admin could not rename over it but root
// could) or a set-group folder: it "exists", standard error says why, check
// says the same beforehand, and a DES run goes on with the next telephone.
TEST_F(OtherUsersTest, FilesPlantedByOtherUsersAreNeverReplaced) {
  const struct {
    std::string name;
    mode_t folderMode;
    gid_t folderGroup;
    uid_t planter;
    uid_t admin;
  } cases[] = {
      {"sticky folder, root", 01777, kRoot, kNobody, kRoot},
      {"sticky folder, an admin", 01777, kRoot, kNobody, kDaemon},
      {"set-group folder, root", 02777, kNogroup, kNobody, kRoot},
  };
  for (const auto& c : cases) {
    for (const std::string method : {"des", "none"}) {
      SCOPED_TRACE(c.name + ", " + method);
      fs::remove_all(dir.File("shared"));
      const std::string shared = Folder("shared", c.folderMode, kRoot, c.folderGroup);
      const std::string list = dir.Write("list.txt", ListLine(1) + ListLine(2));
      Chown(list, c.admin, c.admin);
      Chmod(list, 0600);
      const std::string planted = shared + "/" + TestMac(1) + ".dat";
      WriteAs(c.planter, planted, "planted");
      const std::string expectedOut = LogLine(1, kExistsDetail) + kDone;
      const std::string expectedErr =
          "tollvane-cli: " + planted + ": owned by another user, not replaced\n";
      for (const std::string command : {"check", "generate"}) {
        const TProcessResult r = Cli(c.admin, Update(command, list, shared, method), 077);
        EXPECT_EQ(r.out, expectedOut) << command;
        EXPECT_EQ(Reasons(r.err), expectedErr) << command;
        EXPECT_EQ(r.status, 1) << command;
      }
      EXPECT_EQ(ReadFile(planted), "planted");
      const struct stat st = StatOf(planted);
      EXPECT_EQ(st.st_uid, kNobody);
      EXPECT_EQ(st.st_mode & 07777, 0666u);
      // The next telephone's file is the admin's, and closed to others.
      const struct stat next = StatOf(shared + "/" + TestMac(2) + ".dat");
      EXPECT_EQ(next.st_uid, c.admin);
      EXPECT_EQ(next.st_mode & 0077, 0u);

      // decrypt --force keeps to the same rule.
      std::string device = "$TXT\r\r\nx=1\r\n";
      ASSERT_TRUE(TDeviceFile::Encode(emRC4, device, kKey));
      Chmod(dir.Write("device.dat", device), 0644);
      const TProcessResult decrypt =
          Cli(c.admin, {"decrypt", "--method", "rc4", "--key-file", dir.File("key"),
                        dir.File("device.dat"), "-o", planted, "--force"});
      EXPECT_EQ(decrypt.err, expectedErr);
      EXPECT_EQ(decrypt.status, 2);
      EXPECT_EQ(ReadFile(planted), "planted");
      EXPECT_EQ(Names(shared),
                (std::vector<std::string>{TestMac(1) + ".dat", TestMac(2) + ".dat"}));
    }
  }
}

// A replaced file of one's own keeps its ACL: the TFTP user still reads it,
// and the group still does not. Both for --update and decrypt --force.
TEST_F(OtherUsersTest, AReplacedFileKeepsItsAcl) {
  if (!HaveSetfacl()) GTEST_SKIP() << "setfacl (package acl) is not installed";
  const std::string list = dir.Write("list.txt", ListLine(1));
  Chmod(list, 0640);
  const std::string device = dir.File(TestMac(1) + ".dat");
  std::string encrypted = "$TXT\r\r\nx=1\r\n";
  ASSERT_TRUE(TDeviceFile::Encode(emRC4, encrypted, kKey));
  Chmod(dir.Write("device.rc4", encrypted), 0644);
  const std::vector<std::vector<std::string>> commands = {
      Update("generate", list, dir.Path().string(), "none"),
      {"decrypt", "--method", "rc4", "--key-file", dir.File("key"), dir.File("device.rc4"), "-o",
       device, "--force"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    dir.Write(TestMac(1) + ".dat", "old");
    Chmod(device, 0640);
    ASSERT_EQ(std::system(("setfacl -m user:nobody:r--,group::--- " + device).c_str()), 0);
    const std::string acl = AclOf(device);
    const TProcessResult r = Cli(kRoot, command);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadFile(device), "old");
    EXPECT_EQ(AclOf(device), acl);
    EXPECT_EQ(StatOf(device).st_mode & 07777, 0640u);
    EXPECT_EQ(As(kNobody, 022, "/bin/cat", {device}).status, 0);
  }
}

// A new plain device file takes the list's group where the process may give
// it; else it has no group bits, also in a set-group folder.
TEST_F(OtherUsersTest, NewPlainFilesTakeTheListsGroupOrNoGroupBits) {
  const struct {
    std::string name;
    uid_t admin;
    gid_t listGroup;
    gid_t folderGroup;  // the set-group folder's group
    gid_t fileGroup;
    unsigned fileMode;
  } cases[] = {
      {"root gives any group", kRoot, kNogroup, kRoot, kNogroup, 0640},
      {"not a member of the list's group", kDaemon, kNogroup, kDaemon, kDaemon, 0600},
      {"a set-group folder of another group", kDaemon, kDaemon, kNogroup, kDaemon, 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.File("out"));
    const std::string out = Folder("out", 02777, kRoot, c.folderGroup);
    const std::string list = dir.Write("list.txt", ListLine(1));
    Chown(list, c.admin, c.listGroup);
    Chmod(list, 0640);
    const TProcessResult r =
        Cli(c.admin, {"generate", "--template", dir.File("std.cfg"), "--maclist", list, "--method",
                      "none", "--output-dir", out});
    ASSERT_EQ(r.status, 0) << r.err;
    const struct stat st = StatOf(out + "/" + TestMac(1) + ".dat");
    EXPECT_EQ(st.st_gid, c.fileGroup);
    EXPECT_EQ(st.st_mode & 07777, c.fileMode);
  }
}

// A plain file that replaces an encrypted one keeps group bits only for the
// list's group: the group of the old file, which it keeps, never reads the
// passwords that a new plain file would not show it.
TEST_F(OtherUsersTest, APlainReplacementKeepsGroupBitsOnlyForTheListsGroup) {
  const struct {
    std::string name;
    uid_t admin;
    gid_t listGroup;
    gid_t oldGroup;
    unsigned fileMode;
  } cases[] = {
      {"root, the old file of another group", kRoot, kDaemon, kNogroup, 0600},
      {"root, the old file of the list's group", kRoot, kNogroup, kNogroup, 0640},
      {"an admin not in the list's group", kDaemon, kNogroup, kDaemon, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.File("out"));
    const std::string out = Folder("out", 0755, c.admin, c.admin);
    const std::string list = dir.Write("list.txt", ListLine(1));
    Chown(list, c.admin, c.listGroup);
    Chmod(list, 0640);
    const std::string device = out + "/" + TestMac(1) + ".dat";
    Chown(dir.Write("out/" + TestMac(1) + ".dat", std::string("old DES bytes\x01\x9f", 15)),
          c.admin, c.oldGroup);
    Chmod(device, 0644);
    const TProcessResult r = Cli(c.admin, Update("generate", list, out, "none"));
    ASSERT_EQ(r.status, 0) << r.err;
    const struct stat st = StatOf(device);
    EXPECT_EQ(st.st_gid, c.oldGroup);
    EXPECT_EQ(st.st_mode & 07777, c.fileMode);
  }
}

// An existing device file that cannot be read "exists", with its reason on
// standard error; a folder that cannot be written fails each file. check
// --update says beforehand exactly what generate --update then says.
TEST_F(OtherUsersTest, CheckAgreesWithGenerateOnFilesAndFoldersItMayNotUse) {
  const std::string list = dir.Write("list.txt", ListLine(1) + ListLine(2));
  Chown(list, kDaemon, kDaemon);
  const std::string out = Folder("out", 0755, kDaemon, kDaemon);
  const std::string unreadable = out + "/" + TestMac(1) + ".dat";
  const std::string other = out + "/" + TestMac(2) + ".dat";
  for (const std::string& mac : {TestMac(1), TestMac(2)}) {
    Chown(dir.Write("out/" + mac + ".dat", "old"), kDaemon, kDaemon);
  }
  Chmod(unreadable, 0);
  const std::string unreadableErr = "tollvane-cli: " + unreadable + ": Permission denied\n";
  const struct {
    std::string name;
    mode_t folderMode;
    std::string out, err;
    int status;
  } cases[] = {
      {"a read-only folder", 0555,
       LogLine(1, kExistsDetail) + LogLine(2, " >>> Cannot create file " + other + " !!!\r\n") +
           kDone,
       unreadableErr + "tollvane-cli: " + other + ": Permission denied\n", 74},
      {"a file it may not read", 0755, LogLine(1, kExistsDetail) + kDone, unreadableErr, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chmod(out, c.folderMode);
    for (const std::string command : {"check", "generate"}) {
      const TProcessResult r = Cli(kDaemon, Update(command, list, out, "none"));
      EXPECT_EQ(r.out, c.out) << command;
      EXPECT_EQ(Reasons(r.err), c.err) << command;
      EXPECT_EQ(r.status, c.status) << command;
    }
    EXPECT_EQ(ReadFile(unreadable), "old");
  }
  EXPECT_EQ(Names(out), (std::vector<std::string>{TestMac(1) + ".dat", TestMac(2) + ".dat"}));
}

// The device files reach the disk before "# Done ! " also in a folder the
// admin may write but not read, which cannot be opened to sync its file
// system: then the whole system is synced. Traced through strace, which runs
// as root and follows the admin's run.
TEST_F(OtherUsersTest, AFolderThatMayNotBeReadIsSyncedWithTheWholeSystem) {
  const std::string strace = FindStrace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (Debian package strace)";
  if (RunProcess(strace, {"-o", "/dev/null", "/bin/true"}).status != 0) {
    GTEST_SKIP() << "strace may not trace processes here";
  }
  const std::string list = dir.Write("list.txt", ListLine(1) + ListLine(2));
  Chmod(list, 0644);
  const struct {
    std::string name;
    mode_t folderMode;
    std::vector<std::string> calls;
  } cases[] = {
      {"a folder it may read", 0755, {"syncfs", "done"}},
      {"a folder it may write but not read", 0333, {"sync", "done"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.File("out"));
    const std::string out = Folder("out", c.folderMode, kDaemon, kDaemon);
    const std::string trace = dir.File("trace");
    std::vector<std::string> args{"-f", "-qq", "-e", "signal=none"};
    const std::vector<std::string> options = SyncTraceOptions(trace);
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(kDaemon),
                             "--regid=" + std::to_string(kDaemon), "--clear-groups", kCli,
                             "generate", "--template", dir.File("std.cfg"), "--maclist", list,
                             "--method", "none", "--output-dir", out});
    const TProcessResult r = RunProcess(strace, args, "", TracedEnvironment(env));
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(SyncCallsIn(trace), c.calls);
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(StatOf(out + "/" + TestMac(i) + ".dat").st_uid, kDaemon) << i;
    }
  }
}

// Where a file system makes no unnamed files (here: no /proc to link one
// through), new files go through a hidden name: the same modes, the same
// "exists", and no hidden file left behind.
TEST_F(OtherUsersTest, TheNamedFileWayKeepsEveryPromise) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer needs /proc; the platform tests force this way instead";
#endif
  // A child with an empty /proc of its own.
  const auto withoutProc = [] {
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
  };
  const struct {
    std::string method;
    mode_t umask;
    mode_t listMode;
    unsigned fileMode;
  } cases[] = {{"none", 027, 0640, 0640},
               {"none", 077, 0666, 0600},
               {"none", 022, 0600, 0600},
               {"des", 022, 0600, 0644},
               {"rc4", 027, 0600, 0640}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " umask " + std::to_string(c.umask));
    fs::remove_all(dir.File("out"));
    fs::create_directory(dir.File("out"));
    const std::string list = dir.Write("list.txt", ListLine(1) + ListLine(2));
    Chmod(list, c.listMode);
    const std::string existing = dir.Write("out/" + TestMac(2) + ".dat", "kept");
    const mode_t saved = ::umask(c.umask);
    const testing::TChild child = testing::StartChild(
        kCli,
        {"generate", "--template", dir.File("std.cfg"), "--maclist", list, "--method", c.method,
         "--key-file", dir.File("key"), "--output-dir", dir.File("out")},
        dir.File("child-out"), dir.File("child-err"), withoutProc);
    ::umask(saved);
    const testing::TChildResult r = testing::WaitChild(child);
    if (r.status == 126) GTEST_SKIP() << "cannot mount an empty /proc here";
    EXPECT_EQ(r.out, LogLine(2, kExistsDetail) + kDone);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(StatOf(dir.File("out/" + TestMac(1) + ".dat")).st_mode & 07777, c.fileMode);
    EXPECT_EQ(ReadFile(existing), "kept");
    EXPECT_EQ(Names(dir.File("out")),
              (std::vector<std::string>{TestMac(1) + ".dat", TestMac(2) + ".dat"}));
  }
}

// check predicts generate at the limits: a 255-byte name and a 4095-byte path
// are written, one byte more is refused by both.
TEST_F(OtherUsersTest, CheckPredictsGenerateAtTheLengthLimits) {
  const std::string list = dir.Write("list.txt", ListLine(1));
  // Folders of 200-byte names, down to a path of `length` bytes for the file
  // of a 16-byte prefix (name: prefix, 12 digits, ".dat").
  const auto deepFolder = [&](std::size_t length) {
    std::string folder = dir.Path().string();
    const std::size_t fileLength = 1 + 16 + 16;
    while (folder.size() + 1 + 200 + fileLength <= length) folder += "/" + std::string(200, 'd');
    folder += "/" + std::string(length - fileLength - folder.size() - 1, 'e');
    fs::create_directories(folder);
    return folder;
  };
  const struct {
    std::string name;
    std::size_t prefixLength;
    std::size_t pathLength;  // 0: the scratch folder
    bool written;
  } cases[] = {{"255-byte name", 239, 0, true},
               {"256-byte name", 240, 0, false},
               {"4095-byte path", 16, 4095, true},
               {"4096-byte path", 16, 4096, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = c.pathLength == 0 ? dir.Path().string() : deepFolder(c.pathLength);
    const std::string prefix(c.prefixLength, 'p');
    const std::string path = folder + "/" + prefix + TestMac(1) + ".dat";
    if (c.pathLength != 0) {
      ASSERT_EQ(path.size(), c.pathLength);
    }
    const std::string expected =
        c.written ? kDone : LogLine(1, " >>> Cannot create file " + path + " !!!\r\n") + kDone;
    for (const std::string command : {"check", "generate"}) {
      const TProcessResult r =
          Cli(kRoot, {command, "--template", dir.File("std.cfg"), "--maclist", list, "--method",
                      "none", "--prefix", prefix, "--output-dir", folder});
      EXPECT_EQ(r.out, expected) << command;
      EXPECT_EQ(Reasons(r.err), c.written ? "" : "tollvane-cli: " + path + ": File name too long\n")
          << command;
      EXPECT_EQ(r.status, c.written ? 0 : 74) << command;
    }
    struct stat st;
    EXPECT_EQ(::lstat(path.c_str(), &st) == 0, c.written);
  }
}

// tollvane-cli turns core dumps off at once: its core size limit is 0 while
// it waits for a key on standard input.
TEST_F(OtherUsersTest, CoreDumpsAreOff) {
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  const testing::TChild child =
      testing::StartChild(kCli, {"decrypt", "--method", "des", "--key-file", "-", "x.dat"},
                          dir.File("child-out"), dir.File("child-err"), [&] {
                            const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
                            return ::dup2(pipe[0], 0) == 0 && ::setrlimit(RLIMIT_CORE, &any) == 0;
                          });
  ::close(pipe[0]);
  const std::string limits = "/proc/" + std::to_string(child.pid) + "/limits";
  bool off = false;
  for (int i = 0; i < 500 && !off; ++i) {
    const std::string text = ReadFile(limits);
    const std::size_t line = text.find("Max core file size");
    if (line != std::string::npos) {
      const std::size_t value = text.find_first_not_of(' ', line + 18);
      off = value != std::string::npos && text.compare(value, 2, "0 ") == 0;
    }
    if (!off) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(pipe[1]);
  testing::WaitChild(child);
  EXPECT_TRUE(off) << ReadFile(limits);
}

}  // namespace
}  // namespace tollvane
