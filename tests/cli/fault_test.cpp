// tollvane-cli against a full disk, a read-only output folder and files it
// may not read. Each case: one message per affected line, no partial device
// file, nothing that stood in the folder before changed, and a completed run,
// except with DES, whose failure to create a file ends the run by design.
//
// We may run as root, for whom permission bits stop nothing: where a case
// needs a refusal it uses a mount (read-only bind, small tmpfs) when it can,
// else a child that drops to the user "nobody", else it is skipped.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "crypto/des.h"
#include "crypto/des_file.h"
#include "crypto/rc4.h"
#include "crypto/stream.h"
#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Phone i of the lists here, named `name`.
TPhone Phone(int i, const std::string& name) {
  const std::string user = std::to_string(2000 + i);
  return {TestMac(i), name, user, "pw" + std::to_string(i)};
}

class CliFaultTest : public ::testing::Test {
 protected:
  CliFaultTest() {
    dir.Write("key", kTestKey + "\n");
    out = dir.Path() / "out";
    fs::create_directory(out);
  }
  ~CliFaultTest() override {
    if (mounted) ::umount2(out.c_str(), MNT_DETACH);
    std::error_code ignored;  // so that the scratch folder can be removed
    fs::permissions(out, fs::perms::owner_all, fs::perm_options::add, ignored);
  }

  TChildResult Generate(const std::string& method, const std::function<bool()>& beforeExec = {}) {
    const testing::TChild child = testing::StartChild(
        kCli,
        {"generate", "--template", (out / "std.cfg").string(), "--maclist", dir.File("list.txt"),
         "--method", method, "--key-file", dir.File("key")},
        dir.File("stdout"), dir.File("stderr"), beforeExec);
    return testing::WaitChild(child);
  }
  std::string Path(int i) const { return (out / (TestMac(i) + ".dat")).string(); }
  // What standard error says of a device file that could not be created.
  std::string Reason(int i, const std::string& reason) const {
    return "tollvane-cli: " + Path(i) + ": " + reason + "\n";
  }
  std::string CannotCreate(int line, int i) const {
    return LogLine(line, " >>> Cannot create file " + Path(i) + " !!!\r\n");
  }
  // Lets the user "nobody" reach the folders and read the inputs.
  void OpenUp() {
    for (const fs::path& p : {dir.Path(), out}) fs::permissions(p, fs::perms::all);
  }

  TScratchDir dir;
  fs::path out;
  bool mounted = false;
};

// Writes past a file size limit fail with EFBIG, as on a full disk, without
// any privilege: phones 3 and 5 have device files too large to fit. The
// child gets SIGXFSZ as a shell gives it, not ignored: `ulimit -f` must not
// kill the run.
TEST_F(CliFaultTest, FullDiskThroughAFileSizeLimit) {
  const std::string big(2500, 'N');
  std::string list;
  for (int i = 1; i <= 6; ++i) list += Phone(i, i == 3 || i == 5 ? big : "Phone").ListLine();
  dir.Write("list.txt", list);
  const auto limit = [] {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit fileSize{2048, 2048};
    return ::setrlimit(RLIMIT_FSIZE, &fileSize) == 0;
  };
  for (const std::string method : {"none", "rc4", "des"}) {
    SCOPED_TRACE(method);
    fs::remove_all(out);
    fs::create_directory(out);
    dir.Write("out/std.cfg", SmallTemplate());
    dir.Write("out/" + TestMac(2) + ".dat", "edited by hand");
    const auto before = FolderContents(out);

    const TChildResult run = Generate(method, limit);
    std::map<std::string, std::string> expected = before;
    if (method == "des") {
      // The DES step raises "Cannot create file": the run ends at phone 3.
      EXPECT_EQ(run.out, LogLine(2, kExistsDetail));
      EXPECT_EQ(run.err, Reason(3, "File too large"));
      EXPECT_EQ(run.status, 2);
      expected[TestMac(1) + ".dat"];
    } else {
      EXPECT_EQ(run.out,
                LogLine(2, kExistsDetail) + CannotCreate(3, 3) + CannotCreate(5, 5) + kDone);
      EXPECT_EQ(run.err, Reason(3, "File too large") + Reason(5, "File too large"));
      EXPECT_EQ(run.status, 74);
      for (int i : {1, 4, 6}) expected[TestMac(i) + ".dat"];
    }
    const auto after = FolderContents(out);
    ASSERT_EQ(after.size(), expected.size());
    for (const auto& [name, bytes] : after) {
      ASSERT_TRUE(expected.contains(name)) << name;
      if (before.contains(name)) {
        EXPECT_EQ(bytes, before.at(name)) << name;
      } else {
        const int i = std::stoi(name.substr(6, 6), nullptr, 16);
        EXPECT_EQ(DecryptDeviceFile(method, bytes, kTestKey),
                  ExpectedPlain(method, Phone(i, "Phone").DeviceText()))
            << name;
      }
    }

    // Without the limit a rerun completes the roll-out.
    const TChildResult rerun = Generate(method);
    EXPECT_TRUE(rerun.out.ends_with(kDone)) << rerun.out << rerun.err;
    for (int i = 1; i <= 6; ++i) {
      if (i == 2) continue;
      EXPECT_EQ(DecryptDeviceFile(method, ReadFile(Path(i)), kTestKey),
                ExpectedPlain(method, Phone(i, i == 3 || i == 5 ? big : "Phone").DeviceText()))
          << i;
    }
    EXPECT_EQ(ReadFile(Path(2)), "edited by hand");
  }
}

// A real full disk: a tmpfs of 64 KiB, which only root can mount.
TEST_F(CliFaultTest, FullDiskOnASmallTmpfs) {
  if (::mount("tollvane-test", out.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                 << "); FullDiskThroughAFileSizeLimit covers the full disk without privilege";
  }
  mounted = true;
  dir.Write("out/std.cfg", SmallTemplate());
  dir.Write("out/" + TestMac(2) + ".dat", "edited by hand");
  const std::string name(1500, 'N');
  std::string list;
  for (int i = 1; i <= 60; ++i) list += Phone(i, name).ListLine();
  dir.Write("list.txt", list);
  const auto before = FolderContents(out);

  const TChildResult run = Generate("none");
  EXPECT_EQ(run.status, 74);
  // Which phones fit depends on the file system's accounting; the log must
  // name exactly those that did not, and those that did must be whole.
  std::string log;
  int created = 0;
  for (int i = 1; i <= 60; ++i) {
    if (i == 2) {
      log += LogLine(2, kExistsDetail);
    } else if (fs::exists(Path(i))) {
      EXPECT_EQ(ReadFile(Path(i)), Phone(i, name).DeviceText()) << i;
      ++created;
    } else {
      log += CannotCreate(i, i);
    }
  }
  EXPECT_EQ(run.out, log + kDone);
  EXPECT_GT(created, 0);
  EXPECT_LT(created, 59);
  for (const auto& [file, bytes] : before) EXPECT_EQ(ReadFile((out / file).string()), bytes);
  for (const auto& e : fs::directory_iterator(out)) {
    EXPECT_TRUE(e.path().extension() == ".dat" || e.path().filename() == "std.cfg") << e.path();
  }
}

TEST_F(CliFaultTest, ReadOnlyOutputFolder) {
  dir.Write("out/std.cfg", SmallTemplate());
  dir.Write("out/" + TestMac(2) + ".dat", "edited by hand");
  dir.Write("list.txt",
            Phone(1, "A").ListLine() + Phone(2, "B").ListLine() + Phone(3, "C").ListLine());
  std::function<bool()> beforeExec;
  std::string reason = "Read-only file system";
  if (::mount(out.c_str(), out.c_str(), nullptr, MS_BIND, nullptr) == 0) {
    mounted = true;
    ASSERT_EQ(::mount(nullptr, out.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
  } else {
    // No mount: a folder without write permission, for a user other than root.
    OpenUp();
    fs::permissions(out, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    beforeExec = DropRoot;
    reason = "Permission denied";
  }
  const auto before = FolderContents(out);
  for (const std::string method : {"none", "rc4", "des"}) {
    const TChildResult run = Generate(method, beforeExec);
    if (run.status == 126) GTEST_SKIP() << "cannot drop root privileges for the child";
    if (method == "des") {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, Reason(1, reason));
      EXPECT_EQ(run.status, 2);
    } else {
      EXPECT_EQ(run.out,
                CannotCreate(1, 1) + LogLine(2, kExistsDetail) + CannotCreate(3, 3) + kDone)
          << method;
      EXPECT_EQ(run.err, Reason(1, reason) + Reason(3, reason)) << method;
      EXPECT_EQ(run.status, 74);
    }
  }
  EXPECT_EQ(FolderContents(out), before);
}

// A reader that leaves early (`generate | head -n 5`) must not cut the
// roll-out short: every device file is written, and the command says on
// standard error that its log could not be, with status 2. The child gets
// SIGPIPE as a shell would give it: not ignored.
TEST_F(CliFaultTest, ALogReaderThatLeavesEarlyCutsNothingShort) {
  constexpr int kPhones = 20000;
  dir.Write("out/std.cfg", SmallTemplate());
  std::string list;
  for (int i = 1; i <= kPhones; ++i) list += Phone(i, "Phone").ListLine() + "not a phone\n";
  dir.Write("list.txt", list);
  const std::string broken = "tollvane-cli: standard output: cannot write the log: Broken pipe\n";
  const struct {
    std::vector<std::string> command;
    int pipedStream;  // the stream whose reader leaves
    std::string err;  // what standard error says (on a log on standard output)
    int files;        // device files afterwards
  } cases[] = {
      {{"check"}, 1, broken + "No MAC address occurs more than once.\n", 0},
      {{"generate"}, 1, broken, kPhones},
      {{"generate", "--quiet"}, 2, "", kPhones},  // nothing left to say it on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.back());
    for (int i = 1; i <= kPhones; ++i) fs::remove(Path(i));
    std::vector<std::string> args = c.command;
    args.insert(args.end(), {"--template", (out / "std.cfg").string(), "--maclist",
                             dir.File("list.txt"), "--method", "none"});
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const testing::TChild child =
        testing::StartChild(kCli, args, dir.File("stdout"), dir.File("stderr"), [&] {
          std::signal(SIGPIPE, SIG_DFL);
          ::close(pipe[0]);
          return ::dup2(pipe[1], c.pipedStream) == c.pipedStream && ::close(pipe[1]) == 0;
        });
    ::close(pipe[1]);
    char first[512];
    EXPECT_GT(::read(pipe[0], first, sizeof first), 0);
    ::close(pipe[0]);
    const TChildResult run = testing::WaitChild(child);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 2);
    if (c.pipedStream == 1) {
      EXPECT_EQ(run.err, c.err);
    }
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(out)) files += e.path().extension() == ".dat";
    EXPECT_EQ(files, static_cast<std::size_t>(c.files));
    if (c.files != 0) {
      EXPECT_EQ(ReadFile(Path(kPhones)), Phone(kPhones, "Phone").DeviceText());
    }
  }
}

// Files the run may not read. Root reads everything, so the child drops to
// "nobody" when we are root.
TEST_F(CliFaultTest, UnreadableFiles) {
  dir.Write("out/std.cfg", SmallTemplate());
  dir.Write("list.txt", Phone(1, "A").ListLine() + Phone(2, "B").ListLine());
  dir.Write("out/" + TestMac(2) + ".dat", "edited by hand");
  OpenUp();
  const fs::path templatePath = out / "std.cfg";
  const fs::path listPath = dir.Path() / "list.txt";
  fs::permissions(Path(2), fs::perms::none);
  const auto before = FolderContents(out);

  const struct {
    fs::path unreadable;
    std::string log;
  } cases[] = {
      {templatePath, kTemplateMissing},
      {listPath, kMacListMissing},
      {fs::path(), LogLine(2, kExistsDetail)},
  };
  for (const auto& c : cases) {
    if (!c.unreadable.empty()) fs::permissions(c.unreadable, fs::perms::none);
    const TChildResult run = Generate("none", DropRoot);
    if (run.status == 126) GTEST_SKIP() << "cannot drop root privileges for the child";
    EXPECT_EQ(run.out, c.log + kDone) << c.unreadable;
    // An input that cannot be read: the run could not do its job.
    EXPECT_EQ(run.status, c.unreadable.empty() ? 1 : 2);
    EXPECT_EQ(run.err, c.unreadable.empty()
                           ? ""
                           : "tollvane-cli: " + c.unreadable.string() + ": Permission denied\n");
    if (!c.unreadable.empty())
      fs::permissions(c.unreadable,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
  // Only the last case, with both inputs readable, wrote phone 1.
  auto after = FolderContents(out);
  EXPECT_EQ(after.erase(TestMac(1) + ".dat"), 1u);
  EXPECT_EQ(after, before);
}

// A template of a million account lines makes a text of hundreds of
// megabytes for a single phone: for a cipher, building it stops past the
// cipher's limit, so the run refuses it in little more memory than the
// template's own, with the log and status as for any text too long.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kMemoryFactor = 12;  // freed blocks wait in the sanitizer's quarantine
#elif defined(__SANITIZE_THREAD__)
constexpr std::size_t kMemoryFactor = 24;  // the sanitizer shadows every byte used
#else
constexpr std::size_t kMemoryFactor = 6;
#endif
TEST_F(CliFaultTest, AHugeTextForACipherIsRefusedInBoundedMemory) {
  constexpr std::size_t kTemplateBytes = std::size_t{16} << 20;
  std::string huge;
  huge.reserve(kTemplateBytes);
  while (huge.size() < kTemplateBytes) huge += "ph1Realm1Active\n";
  dir.Write("out/std.cfg", huge);
  huge = {};
  dir.Write("list.txt", Phone(1, "A long display name for every account line").ListLine());
  long peakKiB = 0;
  for (const auto& [method, name, limit] :
       {std::tuple{"des", "DES", 20000}, std::tuple{"rc4", "RC4", 3000}}) {
    const TChildResult run = Generate(method);
    peakKiB = std::max(peakKiB, run.peakKiB);
    EXPECT_EQ(run.out, LogLine(1, " >>> Configuration too long for " + std::string(name) +
                                      " encryption (max " + std::to_string(limit) +
                                      " bytes), file not created !!!\r\n") +
                           kDone)
        << method;
    EXPECT_EQ(run.err, "tollvane-cli: " + Path(1) +
                           ": the configuration is too long for the cipher (max " +
                           std::to_string(limit) + " bytes)\n")
        << method;
    EXPECT_EQ(run.status, 1) << method;
    EXPECT_FALSE(fs::exists(Path(1))) << method;
  }
  // The whole text would be over 100 times the template.
  EXPECT_LT(static_cast<std::size_t>(peakKiB) * 1024, kMemoryFactor * kTemplateBytes);
}

}  // namespace
}  // namespace tollvane
