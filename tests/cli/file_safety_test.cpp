// What tollvane-cli does with the files around the secrets: the permission
// bits of device files and decrypted files, control bytes on a terminal, and
// inputs that are no regular files or too large.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "crypto/device_file.h"
#include "crypto/padding.h"
#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/terminal_run.h"
#include "tests/cli/test_jobs.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const std::string kKey = "Tr33top";
const std::string kListLine = "0004F2A1B2C3,Reception,2001,2001,pw\n";

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets the umask for the children started in its lifetime.
class TUmask {
 public:
  explicit TUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~TUmask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

class FileSafetyTest : public TCliTest {
 protected:
  FileSafetyTest() { dir.Write("key", kKey + "\n"); }
  // Runs tollvane-cli with standard output and error on a terminal
  // (tests/cli/terminal_run.h), the other stream's file in the scratch folder.
  TProcessResult OnTerminal(const std::vector<std::string>& args, int streams = 3) {
    return RunOnTerminal(kCli, args, env, dir.File("off-terminal"), streams);
  }
};

// Plain device files hold the passwords: they get the list's bits; encrypted
// ones 0666. The umask limits both.
TEST_F(FileSafetyTest, DeviceFileModesFollowTheListForPlainFiles) {
  const struct {
    mode_t umask;
    unsigned list;
  } cases[] = {{022, 0600},
               {022, 0644},
               {027, 0644},
               {077, 0666},
               {002, 0660},
               // The list's execute bits never reach a device file.
               {022, 0755},
               {000, 0777}};
  for (const auto& c : cases) {
    const TUmask umask(c.umask);
    for (const std::string method : {"none", "des", "rc4"}) {
      SCOPED_TRACE(method + " list " + std::to_string(c.list) + " umask " +
                   std::to_string(c.umask));
      fs::remove_all(dir.File("out"));
      fs::create_directory(dir.File("out"));
      dir.Write("out/std.cfg", "a=1\nph1Realm1Active=1\n");
      const std::string list = dir.Write("list.txt", kListLine);
      ASSERT_EQ(::chmod(list.c_str(), c.list), 0);
      const TProcessResult r = Cli({"generate", "--template", dir.File("out/std.cfg"), "--maclist",
                                    list, "--method", method, "--key-file", dir.File("key")});
      ASSERT_EQ(r.status, 0) << r.err;
      const unsigned expected = (method == "none" ? c.list & 0666 : 0666) & ~c.umask;
      EXPECT_EQ(ModeOf(dir.File("out/0004F2A1B2C3.dat")), expected);
    }
  }
  // A list from a pipe has no bits to give: 0600.
  const TUmask umask(022);
  fs::remove(dir.File("out/0004F2A1B2C3.dat"));
  const TProcessResult piped = Cli({"generate", "--template", dir.File("out/std.cfg"), "--maclist",
                                    "/dev/stdin", "--method", "none"},
                                   kListLine);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(ModeOf(dir.File("out/0004F2A1B2C3.dat")), 0600u);
  // "--maclist -": standard input gives 0600, also when a 0644 file stands behind it.
  fs::remove(dir.File("out/0004F2A1B2C3.dat"));
  const std::string list = dir.Write("list.txt", kListLine);
  ASSERT_EQ(::chmod(list.c_str(), 0644), 0);
  const TProcessResult redirected =
      RunProcess("/bin/sh",
                 {"-c", "exec \"$0\" generate --template \"$1\" --maclist - --method none < \"$2\"",
                  kCli, dir.File("out/std.cfg"), list},
                 "", env);
  ASSERT_EQ(redirected.status, 0) << redirected.err;
  EXPECT_EQ(ModeOf(dir.File("out/0004F2A1B2C3.dat")), 0600u);
}

// A plain file that replaces an older one is never more open than a new plain
// file: it keeps only the old bits that the list has too. Encrypted ones keep
// the old bits, as before.
TEST_F(FileSafetyTest, APlainReplacementIsNoMoreOpenThanTheList) {
  const TUmask umask(022);
  const struct {
    std::string name;
    std::string first, then;  // the methods of the roll-out and of its update
    unsigned old, list, after;
  } cases[] = {
      {"des 0644 to plain, a 0600 list", "des", "none", 0644, 0600, 0600},
      {"rc4 0664 to plain, a 0640 list", "rc4", "none", 0664, 0640, 0640},
      {"des 0600 to plain, a 0644 list", "des", "none", 0600, 0644, 0600},
      {"plain 0644 to plain, a 0600 list: its own bits", "none", "none", 0644, 0600, 0644},
      {"an execute bit of the old file", "des", "none", 0750, 0640, 0640},
      {"plain 0644 to des, a 0600 list", "none", "des", 0644, 0600, 0644},
      {"des 0604 to rc4, a 0600 list", "des", "rc4", 0604, 0600, 0604},
  };
  const std::string device = dir.File("out/0004F2A1B2C3.dat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.File("out"));
    fs::create_directory(dir.File("out"));
    dir.Write("out/std.cfg", "a=1\nph1Realm1Active=1\n");
    const std::string list = dir.Write("list.txt", kListLine);
    const auto run = [&](const std::string& method, bool update) {
      std::vector<std::string> args{"generate",  "--template", dir.File("out/std.cfg"),
                                    "--maclist", list,         "--method",
                                    method,      "--key-file", dir.File("key")};
      if (update) args.push_back("--update");
      return Cli(args);
    };
    ASSERT_EQ(run(c.first, false).status, 0);
    ASSERT_EQ(::chmod(device.c_str(), c.old), 0);
    ASSERT_EQ(::chmod(list.c_str(), c.list), 0);
    dir.Write("out/std.cfg", "a=2\nph1Realm1Active=1\n");  // every file changes
    const TProcessResult r = run(c.then, true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(ModeOf(device), c.after);
  }
}

// A decrypted file is new and 0600, or replaces one and keeps its bits.
TEST_F(FileSafetyTest, DecryptedFileModes) {
  const TUmask umask(022);
  std::string bytes = "$TXT\r\r\nph1Realm1RegisterPass=secret\r\n";
  const std::string plain = PadPlainText(bytes);
  ASSERT_TRUE(TDeviceFile::Encode(emRC4, bytes, kKey));
  const std::string device = dir.Write("phone.dat", bytes);
  const std::vector<std::string> decrypt{"decrypt",       "--method", "rc4", "--key-file",
                                         dir.File("key"), device,     "-o"};
  const struct {
    std::string name;
    int before;  // mode of the file there before; -1 for none
    bool force;
    unsigned after;
  } cases[] = {
      {"new", -1, false, 0600},        {"new, forced", -1, true, 0600},
      {"over 0600", 0600, true, 0600}, {"over 0640", 0640, true, 0640},
      {"over 0444", 0444, true, 0444},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.File("plain.txt");
    fs::remove(out);
    if (c.before >= 0) {
      dir.Write("plain.txt", "old");
      ASSERT_EQ(::chmod(out.c_str(), static_cast<mode_t>(c.before)), 0);
    }
    std::vector<std::string> args = decrypt;
    args.push_back(out);
    if (c.force) args.push_back("--force");
    const TProcessResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(out), plain);
    EXPECT_EQ(ModeOf(out), c.after);
  }
  // Nothing but the output and the inputs: no temporary file left.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"key", "phone.dat", "plain.txt"}));
}

// A list line with terminal escape sequences is shown escaped on a terminal,
// and goes out byte for byte into a pipe.
TEST_F(FileSafetyTest, ControlBytesAreEscapedOnATerminalOnly) {
  dir.Write("std.cfg", "a=1\n");
  const std::string list =
      dir.Write("list.txt", "\x1b]0;owned\x07\x1b[2K\x7f\tbad\n0004F2A1B2C3\x1b[2K,x,1,1,p\n");
  const std::vector<std::string> generate{
      "generate", "--template", dir.File("std.cfg"), "--maclist", list, "--method", "none"};
  const std::string raw =
      "Line parse error on line:1 >>> \x1b]0;owned\x07\x1b[2K\x7f\tbad\n\r\n"
      "Line parse error on line:2 >>> 0004F2A1B2C3\x1b[2K,x,1,1,p\n\r\n";
  const std::string shown =
      "Line parse error on line:1 >>> \\x1b]0;owned\\x07\\x1b[2K\\x7f\tbad\n\r\n"
      "Line parse error on line:2 >>> 0004F2A1B2C3\\x1b[2K,x,1,1,p\n\r\n";

  const TProcessResult piped = Cli(generate);
  EXPECT_EQ(piped.out, raw + kDone);
  auto quiet = generate;
  quiet.push_back("--quiet");
  EXPECT_EQ(Cli(quiet).err, raw);

  const TProcessResult log = OnTerminal(generate);
  if (log.status == -1) GTEST_SKIP() << "no pseudo-terminal here";
  EXPECT_EQ(log.out, shown + kDone);
  EXPECT_EQ(log.status, 1);
  EXPECT_EQ(OnTerminal(quiet).out, shown);

  // A message naming a file: the name is escaped too.
  const std::string odd = dir.File("no\x1b[2Kfile");
  const std::string oddShown = dir.File("no\\x1b[2Kfile");
  const TProcessResult missing =
      OnTerminal({"decrypt", "--method", "des", "--key-file", dir.File("key"), odd});
  EXPECT_EQ(missing.out, "tollvane-cli: " + oddShown + ": No such file or directory\n");
  EXPECT_EQ(missing.status, 2);
}

// C1 controls reach a terminal escaped too, in UTF-8 (a CSI erasing the
// lines above, an OSC retitling the window) and as single bytes (an 8-bit
// terminal's OSC). Each stream is escaped when it alone is a terminal, and
// the other one, a file, gets the bytes as they are.
TEST_F(FileSafetyTest, C1ControlsAreEscapedOnWhicheverStreamIsATerminal) {
  dir.Write("std.cfg", "a=1\n");
  const std::string list = dir.Write("list.txt",
                                     "\xc2\x9b"
                                     "2A\xc2\x9bG\xc2\x9bJ\n\xc2\x9d"
                                     "2;TITLE\xc2\x9c\n\x9d"
                                     "2;TITLE\x9c\n");
  const std::vector<std::string> generate{
      "generate", "--template", dir.File("std.cfg"), "--maclist", list, "--method", "none"};
  auto quiet = generate;
  quiet.push_back("--quiet");
  const std::string raw =
      "Line parse error on line:1 >>> \xc2\x9b"
      "2A\xc2\x9bG\xc2\x9bJ\n\r\n"
      "Line parse error on line:2 >>> \xc2\x9d"
      "2;TITLE\xc2\x9c\n\r\n"
      "Line parse error on line:3 >>> \x9d"
      "2;TITLE\x9c\n\r\n";
  const std::string shown =
      "Line parse error on line:1 >>> \\xc2\\x9b"
      "2A\\xc2\\x9bG\\xc2\\x9bJ\n\r\n"
      "Line parse error on line:2 >>> \\xc2\\x9d"
      "2;TITLE\\xc2\\x9c\n\r\n"
      "Line parse error on line:3 >>> \\x9d"
      "2;TITLE\\x9c\n\r\n";
  const struct {
    std::vector<std::string> args;
    int streams;  // on the terminal: 1 standard output, 2 standard error
    std::string terminal, file;
  } cases[] = {
      {generate, 1, shown + kDone, ""},  // the log alone on a terminal
      {quiet, 2, shown, ""},             // the messages alone on a terminal
      {generate, 2, "", raw + kDone},    // the log into a file, errors on a terminal
      {quiet, 1, "", raw},               // the messages into a file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + std::to_string(c.streams));
    const TProcessResult run = OnTerminal(c.args, c.streams);
    if (run.status == -1) GTEST_SKIP() << "no pseudo-terminal here";
    EXPECT_EQ(run.out, c.terminal);
    EXPECT_EQ(run.err, c.file);
    EXPECT_EQ(run.status, 1);
  }
}

// import refuses a value with a control character, naming its row and
// column; a header that it echoes, an unused column's, reaches a terminal
// escaped.
TEST_F(FileSafetyTest, ImportRefusesControlCharactersAndEscapesWhatItEchoes) {
  const std::string csv = dir.Write("phones.csv",
                                    "MAC,Display name,Password,Room\x1b]0;owned\x07 1\n"
                                    "0004F2A1B2C3,Desk\x1b[2J,p,x\n0004F2A1B2C4,\xc2\x9b"
                                    "2J,p,x\n");
  const std::string refusals =
      "row 2, column B (Display name): holds a control character (0x1B)\n"
      "tollvane-cli: " +
      csv +
      ": row 3, column B (Display name): holds "
      "a control character (U+009B)\n"
      "tollvane-cli: " +
      csv +
      ": 2 rows refused; nothing written "
      "(--skip-bad-rows writes the others)\n";
  const TProcessResult piped = Cli({"import", "--csv", csv});
  EXPECT_EQ(piped.status, 65);
  EXPECT_EQ(piped.err, "tollvane-cli: " + csv +
                           ": column D (Room\x1b]0;owned\x07 1) not used\n"
                           "tollvane-cli: " +
                           csv + ": " + refusals);
  const TProcessResult shown = OnTerminal({"import", "--csv", csv}, 2);
  if (shown.status == -1) GTEST_SKIP() << "no pseudo-terminal here";
  EXPECT_EQ(shown.status, 65);
  EXPECT_EQ(shown.out, "tollvane-cli: " + csv +
                           ": column D (Room\\x1b]0;owned\\x07 1) not used\n"
                           "tollvane-cli: " +
                           csv + ": " + refusals);
}

// Runs tollvane-cli on a FIFO input. A run that waits on it is let go after a
// while (a writer opens and closes it) and then fails on what it read, so a
// fault shows as a wrong result, not as a hang.
TProcessResult RunOnFifo(const std::vector<std::string>& args, const std::string& fifo,
                         const TScratchDir& dir) {
  const TSettingsFolder config(dir.File("config"));
  const testing::TChild child =
      testing::StartChild(kCli, args, dir.File("fifo-out"), dir.File("fifo-err"));
  for (int i = 0; i < 3000; ++i) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == child.pid) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
  const testing::TChildResult r = testing::WaitChild(child);
  return {r.status, r.out, r.err};
}

TEST_F(FileSafetyTest, InputsThatAreNoRegularFilesOrTooLargeAreRefused) {
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string list = dir.Write("list.txt", kListLine);
  const std::string bigTemplate = dir.Write("big.cfg", "");
  fs::resize_file(bigTemplate, (std::uintmax_t{16} << 20) + 1);
  const std::string noTemplate = kTemplateMissing + kDone;

  const TProcessResult fifoTemplate =
      RunOnFifo({"generate", "--template", fifo, "--maclist", list, "--method", "none"}, fifo, dir);
  EXPECT_EQ(fifoTemplate.out, noTemplate);
  EXPECT_EQ(fifoTemplate.err, "tollvane-cli: " + fifo + ": not a regular file\n");
  EXPECT_EQ(fifoTemplate.status, 2);
  const TProcessResult fifoInput =
      RunOnFifo({"decrypt", "--method", "des", "--key-file", dir.File("key"), fifo}, fifo, dir);
  EXPECT_EQ(fifoInput.err, "tollvane-cli: " + fifo + ": not a regular file\n");
  EXPECT_EQ(fifoInput.status, 2);

  const TProcessResult big = Cli(
      {"generate", "--template", bigTemplate, "--maclist", list, "--method", "none", "--quiet"});
  EXPECT_EQ(big.err, kTemplateMissing + "tollvane-cli: " + bigTemplate +
                         ": larger than 16 MiB, the most a template may hold\n");
  EXPECT_EQ(big.status, 2);
  EXPECT_FALSE(fs::exists(dir.File("0004F2A1B2C3.dat")));

  // The largest device file of each method decrypts; one byte more is refused.
  for (const std::string method : {"des", "rc4"}) {
    SCOPED_TRACE(method);
    const TEncryptionMethod m = method == "des" ? emDES : emRC4;
    std::string largest =
        method == "des" ? std::string(19999, 'x') : "$TXT\r\r\n" + std::string(2991, 'x');
    ASSERT_TRUE(TDeviceFile::Encode(m, largest, kKey));
    ASSERT_EQ(largest.size(), method == "des" ? 20016u : 3004u);
    const std::vector<std::string> decrypt{"decrypt",       "--method",
                                           method,          "--key-file",
                                           dir.File("key"), dir.Write("device.dat", largest)};
    EXPECT_EQ(Cli(decrypt).status, 0);
    dir.Write("device.dat", largest + "x");
    const TProcessResult tooLarge = Cli(decrypt);
    EXPECT_EQ(tooLarge.status, 2);
    EXPECT_EQ(
        tooLarge.err,
        "tollvane-cli: " + dir.File("device.dat") + ": Invalid file format: larger than any " +
            (method == "des" ? "DES device file (20016" : "RC4 device file (3004") + " bytes)\n");
    EXPECT_EQ(tooLarge.out, "");
  }
}

}  // namespace
}  // namespace tollvane
