// --mode and --group: files a server's group may read and nobody else, for
// every command that creates files; the command lines they refuse; the
// replacements of --update; the warning about inputs in the served folder.
// Groups other than one's own need root; other users are run through setpriv.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/cli/cli_fixture.h"
#include "tests/support/file_facts.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

constexpr gid_t kServerGroup = 4242;  // no group needs to exist for a number
constexpr uid_t kNobody = 65534;

// The bits (07777) and group of `path`.
std::pair<unsigned, gid_t> AccessOf(const std::string& path) {
  const struct stat st = StatOf(path);
  return {st.st_mode & 07777, st.st_gid};
}

class ServerAccessTest : public TCliTest {
 protected:
  ServerAccessTest() {
    fs::permissions(dir.Path(), fs::perms(0755));
    dir.Write("std.cfg", SmallTemplate());
    dir.Write("key", kTestKey + "\n");
    ::chmod(dir.File("key").c_str(), 0600);
    WriteList(0600);
    fs::create_directory(dir.Path() / "srv");
  }
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files any group needs root";
  }
  void WriteList(mode_t mode) {
    dir.Write("list.txt", Phone(1).ListLine() + Phone(2).ListLine());
    ::chmod(dir.File("list.txt").c_str(), mode);
  }
  static TPhone Phone(int i, const std::string& password = "pw") {
    return {TestMac(i), "Phone", "10" + std::to_string(i), password};
  }
  std::vector<std::string> Generate(const std::string& method, std::vector<std::string> more,
                                    const std::string& command = "generate") {
    std::vector<std::string> args{command,        "--template",         dir.File("std.cfg"),
                                  "--maclist",    dir.File("list.txt"), "--method",
                                  method,         "--key-file",         dir.File("key"),
                                  "--output-dir", dir.File("srv")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // tollvane-cli under `umask`, as root or, through setpriv, as `user` with
  // its own group only.
  TProcessResult CliAs(const std::vector<std::string>& args, mode_t umask, uid_t user = 0,
                       const std::string& input = "") {
    char mask[8];
    std::snprintf(mask, sizeof mask, "%03o", umask);
    std::vector<std::string> line;
    if (user != 0) {
      line = {"--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
              "--clear-groups"};
    }
    line.insert(line.end(), {"/bin/sh", "-c", "umask $0; exec \"$@\"", mask, kCli});
    line.insert(line.end(), args.begin(), args.end());
    if (user == 0) return RunProcess(line[0], {line.begin() + 1, line.end()}, input, env);
    return RunProcess("/usr/bin/setpriv", line, input, env);
  }
  std::string Device(int i) const { return dir.File("srv/" + TestMac(i) + ".dat"); }
};

// New device files get exactly the bits and group given, whatever the umask
// and the list's own bits; without them, today's rule holds.
TEST_F(ServerAccessTest, NewDeviceFilesGetTheModeAndGroupGiven) {
  const std::string group = std::to_string(kServerGroup);
  const struct {
    std::string method;
    std::vector<std::string> more;
    mode_t umask;
    unsigned bits;
    gid_t group;
  } cases[] = {
      {"none", {"--group", group, "--mode", "0640"}, 077, 0640, kServerGroup},
      {"none", {"--group", group, "--mode", "640"}, 022, 0640, kServerGroup},
      {"rc4", {"--group", group, "--mode", "0440"}, 027, 0440, kServerGroup},
      {"des", {"--group", group}, 022, 0644, kServerGroup},   // encrypted: 0666 less the umask
      {"none", {"--group", group}, 022, 0600, kServerGroup},  // plain: the list's bits
      {"none", {"--mode", "0604"}, 077, 0604, 0},             // given explicitly
      {"none", {}, 022, 0600, 0},
      {"des", {}, 027, 0640, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + (c.more.empty() ? "" : c.more.back()));
    fs::remove_all(dir.Path() / "srv");
    fs::create_directory(dir.Path() / "srv");
    const TProcessResult r = CliAs(Generate(c.method, c.more), c.umask);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(AccessOf(Device(i)), std::make_pair(c.bits, c.group)) << i;
    }
  }
}

// --update keeps a replaced file's bits and group unless they are given;
// then it gives them, to the replaced files and the new ones alike.
TEST_F(ServerAccessTest, UpdateKeepsTheOldModeAndGroupUnlessGiven) {
  ASSERT_EQ(CliAs(Generate("none", {}), 022).status, 0);
  ASSERT_EQ(::chown(Device(1).c_str(), 0, 7), 0);
  ASSERT_EQ(::chmod(Device(1).c_str(), 0620), 0);
  dir.Write("list.txt", Phone(1, "new").ListLine() + Phone(2, "new").ListLine());
  TProcessResult r = CliAs(Generate("none", {"--update"}), 022);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(Device(1)), Phone(1, "new").DeviceText());
  EXPECT_EQ(AccessOf(Device(1)), std::make_pair(0620u, gid_t{7}));
  EXPECT_EQ(AccessOf(Device(2)), std::make_pair(0600u, gid_t{0}));

  dir.Write("list.txt",
            Phone(1, "newer").ListLine() + Phone(2, "new").ListLine() + Phone(3, "new").ListLine());
  r = CliAs(Generate("none", {"--update", "--group", std::to_string(kServerGroup)}), 022);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(Device(1)), Phone(1, "newer").DeviceText());
  EXPECT_EQ(AccessOf(Device(1)), std::make_pair(0620u, kServerGroup));  // its bits, that group
  EXPECT_EQ(AccessOf(Device(2)), std::make_pair(0600u, gid_t{0}));      // unchanged: left alone
  EXPECT_EQ(AccessOf(Device(3)), std::make_pair(0600u, kServerGroup));

  dir.Write("list.txt", Phone(1, "newest").ListLine());
  r = CliAs(Generate("none", {"--update", "--mode", "0640"}), 077);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(AccessOf(Device(1)), std::make_pair(0640u, kServerGroup));
}

// decrypt, encrypt and import -o: a new output and one replaced (--force).
TEST_F(ServerAccessTest, OutputFilesOfTheOtherCommandsTakeThemToo) {
  ASSERT_EQ(CliAs(Generate("none", {}), 022).status, 0);
  dir.Write("phones.csv", "MAC address,Password\n" + TestMac(7) + ",pw\n");
  const std::string group = std::to_string(kServerGroup);
  const std::string out = dir.File("out.dat");
  const std::vector<std::string> access{"--group", group, "--mode", "0640", "-o", out};
  const struct {
    std::vector<std::string> args;
  } cases[] = {
      {{"import", "--csv", dir.File("phones.csv")}},
      {{"encrypt", "--method", "rc4", "--key-file", dir.File("key"), Device(1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    fs::remove(out);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), access.begin(), access.end());
    TProcessResult r = CliAs(args, 077);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(AccessOf(out), std::make_pair(0640u, kServerGroup));
    ASSERT_EQ(::chmod(out.c_str(), 0600), 0);
    ASSERT_EQ(::chown(out.c_str(), 0, 0), 0);
    args.push_back("--force");
    r = CliAs(args, 077);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(AccessOf(out), std::make_pair(0640u, kServerGroup));
  }
  // decrypt's plain output (of the encrypted file above): 0600 unless
  // --mode says otherwise.
  const std::vector<std::string> decrypt{"decrypt",       "--method", "rc4", "--key-file",
                                         dir.File("key"), out,        "-o",  dir.File("plain.txt")};
  EXPECT_EQ(CliAs(decrypt, 022).status, 0);
  EXPECT_EQ(AccessOf(dir.File("plain.txt")), std::make_pair(0600u, gid_t{0}));
}

// What --mode and --group refuse, with the reason; nothing is written.
TEST_F(ServerAccessTest, ModesAndGroupsThatMakeNoSenseAreUsageErrors) {
  WriteList(0644);
  const std::string group = std::to_string(kServerGroup);
  const struct {
    std::vector<std::string> args;
    uid_t user;
    std::string err;
  } cases[] = {
      {Generate("none", {"--mode", "0755"}), 0,
       "--mode 0755: execute, set-id and sticky bits are not for device files (at most 0666)"},
      {Generate("rc4", {"--mode", "4644"}), 0,
       "--mode 4644: execute, set-id and sticky bits are not for device files (at most 0666)"},
      {Generate("rc4", {"--mode", "1640"}), 0,
       "--mode 1640: execute, set-id and sticky bits are not for device files (at most 0666)"},
      {Generate("none", {"--mode", "u=rw"}), 0, "--mode: 'u=rw' is no octal mode (such as 0640)"},
      {Generate("none", {"--mode", "0680"}), 0, "--mode: '0680' is no octal mode (such as 0640)"},
      {Generate("none", {"--group", "no-such-group-here"}), 0,
       "--group: no group 'no-such-group-here'"},
      // The list's 0644 would give every user the SIP passwords.
      {Generate("none", {"--group", group}), 0,
       "--group: the plain device files would be readable by every user (0644, the MAC list's "
       "bits); give --mode, such as 0640"},
      {Generate("none", {"--group", group}, "check"), 0,
       "--group: the plain device files would be readable by every user (0644, the MAC list's "
       "bits); give --mode, such as 0640"},
      // A group one is not a member of.
      {{"import", "--csv", dir.File("list.txt"), "--group", group, "-o", dir.File("x")},
       kNobody,
       "--group " + group + ": this user may not give files that group (only root, or a member)"},
      {{"encrypt", "--method", "rc4", "--mode", "0777", "-o", dir.File("x")},
       0,
       "--mode 0777: execute, set-id and sticky bits are not for device files (at most 0666)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const TProcessResult r = CliAs(c.args, 022, c.user);
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.err, "tollvane-cli: " + c.err + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fs::is_empty(dir.Path() / "srv"));
  EXPECT_FALSE(fs::exists(dir.File("x")));
  // Given explicitly, every user's read of a plain file is the admin's call.
  const TProcessResult r = CliAs(Generate("none", {"--group", group, "--mode", "0644"}), 022);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(AccessOf(Device(1)), std::make_pair(0644u, kServerGroup));
}

// The MAC list or the key file readable in the served folder draws one
// warning each; the run and its status stay as they are.
TEST_F(ServerAccessTest, InputsReadableInTheServedFolderAreNamed) {
  const std::string group = std::to_string(kServerGroup);
  const std::string list = dir.File("srv/MACLIST.TXT");
  const std::string key = dir.File("srv/key");
  const auto warning = [](const std::string& path, const std::string& holds) {
    return "tollvane-cli: warning: " + path + ", with " + holds +
           ", is readable in the folder the device files are served from\n";
  };
  const struct {
    mode_t listMode, keyMode;
    gid_t listGroup;
    std::vector<std::string> access;
    std::string err;
  } cases[] = {
      {0600, 0600, 0, {"--group", group, "--mode", "0640"}, ""},
      {0640,
       0600,
       kServerGroup,
       {"--group", group, "--mode", "0640"},
       warning(list, "the SIP passwords")},
      {0640, 0600, 0, {"--group", group, "--mode", "0640"}, ""},  // another group's
      {0600, 0604, 0, {"--mode", "0640"}, warning(key, "the key of the device files")},
      {0644, 0644, 0, {}, ""},  // no server named: nothing said, as today
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.listMode) + " " + std::to_string(c.keyMode));
    fs::remove_all(dir.Path() / "srv");
    fs::create_directory(dir.Path() / "srv");
    dir.Write("srv/MACLIST.TXT", Phone(1).ListLine());
    ASSERT_EQ(::chown(list.c_str(), 0, c.listGroup), 0);
    ASSERT_EQ(::chmod(list.c_str(), c.listMode), 0);
    dir.Write("srv/key", kTestKey + "\n");
    ASSERT_EQ(::chmod(key.c_str(), c.keyMode), 0);
    std::vector<std::string> args{
        "generate",   "--template", dir.File("std.cfg"), "--maclist",    list, "--method", "rc4",
        "--key-file", key,          "--output-dir",      dir.File("srv")};
    args.insert(args.end(), c.access.begin(), c.access.end());
    const TProcessResult r = CliAs(args, 022);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, kDone);
  }
  // The template's folder is the served one when there is no --output-dir.
  dir.Write("srv/std.cfg", SmallTemplate());
  ::chmod(list.c_str(), 0604);
  const TProcessResult r = CliAs({"check", "--template", dir.File("srv/std.cfg"), "--maclist", list,
                                  "--method", "none", "--mode", "0640"},
                                 022);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), warning(list, "the SIP passwords"));
}

}  // namespace
}  // namespace tollvane
