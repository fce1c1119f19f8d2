// Where tollvane-cli takes its key from: the DefaultKey setting, a key file,
// standard input; the one key rule for all of them; the warning for a key
// anyone knows. Each key is checked by decrypting a file made under it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "crypto/device_file.h"
#include "crypto/padding.h"
#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const std::string kStaged = "$TXT\r\r\nph1Realm1RegisterPass=secret\r\n";
const std::string kEmptyWarning =
    "tollvane-cli: warning: using an empty key; set DefaultKey or give --key-file\n";
const std::string kWeakWarning =
    "tollvane-cli: warning: using a weak DES key; set DefaultKey or give --key-file\n";

class KeySourceTest : public TCliTest {
 public:  // the cases of a table prepare the fixture
  KeySourceTest() : settings(dir.File("config/tollvane/tollvane.conf")) {}
  using TCliTest::dir;

  // An RC4 device file encrypted under `key`; returns its path.
  std::string DeviceFileUnder(const std::string& key) {
    std::string bytes = kStaged;
    EXPECT_TRUE(TDeviceFile::Encode(emRC4, bytes, key));
    return dir.Write("phone.dat", bytes);
  }
  void WriteSettings(const std::string& text) {
    fs::create_directories(fs::path(settings).parent_path());
    dir.Write("config/tollvane/tollvane.conf", text);
  }

  const std::string settings;
};

// What the settings file holds, and what comes of it: the key, or the error.
struct TSettingsCase {
  std::string name;
  std::function<void(KeySourceTest&)> prepare;
  std::string key;     // when usable
  std::string reason;  // else: the reason after "<path>: "
};

TEST_F(KeySourceTest, SettingsFileGivesTheKeyOrStopsWithStatus78) {
  const auto text = [](std::string t) { return [t](KeySourceTest& f) { f.WriteSettings(t); }; };
  // The reader's every form and error has its own test beside it; here the
  // file system's cases, and one of each kind to show the tool's answer.
  const TSettingsCase cases[] = {
      {"absent, no folder", [](KeySourceTest&) {}, "Fjord572", ""},
      {"fine", text("[General]\nDefaultKey=Tr33top\n"), "Tr33top", ""},
      {"no DefaultKey", text("; mine\n# also mine\n[General]\n"), "Fjord572", ""},
      {"folder", [](KeySourceTest& f) { fs::create_directories(f.settings); }, "",
       "Is a directory"},
      {"link to a device",
       [](KeySourceTest& f) {
         fs::create_directories(fs::path(f.settings).parent_path());
         fs::create_symlink("/dev/zero", f.settings);
       },
       "", "not a regular file"},
      {"link to nothing",
       [](KeySourceTest& f) {
         fs::create_directories(fs::path(f.settings).parent_path());
         fs::create_symlink(f.dir.File("gone"), f.settings);
       },
       "", "a symbolic link to a file that does not exist"},
      {"name misspelt", text("; mine\n[General]\nDefautlKey=Tr33top\n"), "",
       "line 3: unknown setting DefautlKey (did you mean DefaultKey?)"},
      {"too long", text("[General]\nDefaultKey=Tr33top99\n"), "",
       "DefaultKey is longer than 8 characters"},
  };
  for (const TSettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.File("config"));
    c.prepare(*this);
    const std::string device = DeviceFileUnder(c.key.empty() ? "Fjord572" : c.key);
    const TProcessResult r = Cli({"decrypt", "--method", "rc4", device});
    if (c.reason.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, PadPlainText(kStaged));
      EXPECT_EQ(r.err, c.key == "Fjord572" ? kPresetWarning : "");
    } else {
      EXPECT_EQ(r.status, 78);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "tollvane-cli: " + settings + ": " + c.reason + "\n");
    }
  }

  // A run stops before it writes anything.
  dir.Write("std.cfg", "a=1\n");
  dir.Write("list.txt", "0004F2A1B2C3,A,1,1,pw\n");
  for (const std::string method : {"des", "none"}) {
    const TProcessResult r = Cli({"generate", "--template", dir.File("std.cfg"), "--maclist",
                                  dir.File("list.txt"), "--method", method});
    EXPECT_EQ(r.status, 78) << method;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir.File("0004F2A1B2C3.dat"))) << method;
  }
}

// Root reads every file, so the unreadable case runs as "nobody" then.
TEST_F(KeySourceTest, UnreadableSettingsFileStopsWithStatus78) {
  WriteSettings("[General]\nDefaultKey=Tr33top\n");
  ::chmod(settings.c_str(), 0);
  for (const std::string folder : {"", "config", "config/tollvane"}) {
    ::chmod(dir.File(folder).c_str(), 0755);
  }
  const std::string device = DeviceFileUnder("Tr33top");
  const testing::TChildResult r = [&] {
    const TSettingsFolder config(dir.File("config"));
    return testing::WaitChild(testing::StartChild(kCli, {"decrypt", "--method", "rc4", device},
                                                  dir.File("out"), dir.File("err"), DropRoot));
  }();
  if (r.status == 126) GTEST_SKIP() << "cannot drop root privileges for the child";
  EXPECT_EQ(r.status, 78);
  EXPECT_EQ(r.err, "tollvane-cli: " + settings + ": Permission denied\n");
  EXPECT_EQ(r.out, "");
}

struct TKeyFileCase {
  std::string name;
  std::string bytes;  // of the key file, or of standard input with `stdin`
  std::string key;    // when usable
  std::string error;  // else: the message after "tollvane-cli: "; @ stands for the file
  bool stdin = false;
};

TEST_F(KeySourceTest, KeyFilesFollowTheOneKeyRule) {
  const TKeyFileCase cases[] = {
      {"ASCII", "Tr33top\n", "Tr33top", ""},
      {"no line end", "Tr33top", "Tr33top", ""},
      {"CR LF, second line ignored", "Tr33top\r\nother\n", "Tr33top", ""},
      {"UTF-8 passwörd", "passw\xC3\xB6rd\n", "passw\xF6rd", ""},
      {"Latin-1 passwörd", "passw\xF6rd\n", "passw\xF6rd", ""},
      {"empty first line", "\nTr33top\n", "", "@: the key is empty"},
      {"CR LF alone", "\r\n", "", "@: the key is empty"},
      {"empty file", "", "", "@: the key is empty"},
      {"standard input, empty line", "\n", "", "standard input: the key is empty", true},
      {"9 characters", "Tr33top99\n", "", "@: the key is longer than 8 characters"},
      {"9 UTF-8 characters", "passw\xC3\xB6rds\n", "", "@: the key is longer than 8 characters"},
      {"beyond Latin-1", "k\xE2\x82\xACy\n", "", "@: the key holds a character beyond Latin-1"},
      {"larger than 4 KiB", "Tr33top\n" + std::string(4089, '#'), "", "@: larger than 4 KiB"},
      {"4 KiB", "Tr33top\n" + std::string(4088, '#'), "Tr33top", ""},
      {"standard input, UTF-8", "passw\xC3\xB6rd\r\nrest", "passw\xF6rd", "", true},
      {"standard input, no line end in 4 KiB", std::string(5000, 'k'), "",
       "standard input: larger than 4 KiB", true},
  };
  for (const TKeyFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string keyFile = c.stdin ? "-" : dir.Write("key", c.bytes);
    const std::string device = DeviceFileUnder(c.key.empty() ? "Tr33top" : c.key);
    const TProcessResult r =
        Cli({"decrypt", "--method", "rc4", "--key-file", keyFile, device}, c.stdin ? c.bytes : "");
    if (c.error.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, PadPlainText(kStaged));
      EXPECT_EQ(r.err, "");
    } else {
      std::string message = c.error;
      if (const std::size_t at = message.find('@'); at != std::string::npos) {
        message.replace(at, 1, keyFile);
      }
      EXPECT_EQ(r.status, 64);
      EXPECT_EQ(r.err, "tollvane-cli: " + message + "\n");
      EXPECT_EQ(r.out, "");
    }
  }
}

// Not a regular file: refused at once, never read or waited on.
TEST_F(KeySourceTest, KeyFileMustBeARegularFile) {
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  const std::string device = DeviceFileUnder("Tr33top");
  for (const std::string& path : {std::string("/dev/zero"), dir.File("fifo"), dir.File("")}) {
    const TProcessResult r = Cli({"decrypt", "--method", "rc4", "--key-file", path, device});
    EXPECT_EQ(r.status, 64) << path;
    EXPECT_EQ(r.err, "tollvane-cli: " + path + ": " +
                         (path == dir.File("") ? "Is a directory" : "not a regular file") + "\n");
  }
}

// One warning for a key anyone can know, also with --quiet; none without a cipher.
TEST_F(KeySourceTest, PresetOrEmptyKeyDrawsOneWarning) {
  dir.Write("std.cfg", "a=1\n");
  dir.Write("list.txt", "");
  dir.Write("preset.key", "Fjord572\n");
  dir.Write("weak.key",
            "\xC3\xA0\xC3\xA1\xC3\xA0\xC3\xA0\xC3\xB1\xC3\xB1\xC3\xB0\xC3\xB1\n");  // E0 E1 E0 E0
                                                                                    // F1 F1 F0 F1
  dir.Write("semi-weak.key",
            "\xC3\xBE\x1F\xC3\xBE\x1F\xC3\xBE\x0E\xC3\xBE\x0F\n");  // FE1FFE1FFE0EFE0F
  dir.Write("good.key", "Tr33top\n");
  const std::vector<std::string> run{"--template", dir.File("std.cfg"), "--maclist",
                                     dir.File("list.txt")};
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"generate", "--method", "des"}, kPresetWarning},
      {{"generate", "--method", "rc4", "--quiet"}, kPresetWarning},
      {{"generate", "--method", "des", "--key-file", dir.File("preset.key")}, kPresetWarning},
      {{"generate", "--method", "des", "--key-file", dir.File("weak.key")}, kWeakWarning},
      {{"check", "--method", "des", "--key-file", dir.File("semi-weak.key")},
       kWeakWarning +
           "0 files to write, 0 lines rejected, 0 files cannot be written, 0 files exist\n"
           "No MAC address occurs more than once.\n"},
      {{"generate", "--method", "rc4", "--key-file", dir.File("weak.key")}, ""},
      {{"check", "--method", "des", "--quiet"},
       kPresetWarning +
           "0 files to write, 0 lines rejected, 0 files cannot be written, 0 files exist\n"
           "No MAC address occurs more than once.\n"},
      {{"generate", "--method", "none"}, ""},
      {{"generate", "--method", "des", "--key-file", dir.File("good.key")}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, run.begin(), run.end());
    const TProcessResult r = Cli(args);
    EXPECT_EQ(r.err, c.err) << c.args[2];
    EXPECT_LE(r.status, 1) << r.err;
  }
  // An empty key comes only from an empty DefaultKey; a key file never gives one.
  WriteSettings("[General]\nDefaultKey=\n");
  const TProcessResult empty = Cli({"generate", "--method", "rc4", run[0], run[1], run[2], run[3]});
  EXPECT_EQ(empty.err, kEmptyWarning);
  EXPECT_EQ(empty.status, 0);
  const TProcessResult decrypt = Cli({"decrypt", "--method", "rc4", DeviceFileUnder("")});
  EXPECT_EQ(decrypt.status, 0);
  EXPECT_EQ(decrypt.err, kEmptyWarning);
  const TProcessResult weak = Cli(
      {"decrypt", "--method", "des", "--key-file", dir.File("weak.key"), dir.File("phone.dat")});
  EXPECT_TRUE(weak.err.starts_with(kWeakWarning)) << weak.err;
}

}  // namespace
}  // namespace tollvane
