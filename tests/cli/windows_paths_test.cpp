// Windows only: tollvane-cli.exe given paths as Windows users write them
// ("\" in the template path and the prefix, non-ASCII names, a drive letter),
// and standard input and output that stay binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "crypto/rc4.h"
#include "tests/cli/cli_fixture.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

class CliWindowsTest : public TCliTest {
 protected:
  CliWindowsTest() {
    fs::copy(kExamples, dir.Path() / "ref");
    // The files the examples give with plain paths: what every other form must give.
    const TProcessResult r = Cli({"generate", "--template", dir.File("ref\\Standardcfg.dat"),
                                  "--maclist", dir.File("ref\\BLOCKLIST.TXT"), "--method", "rc4"});
    EXPECT_EQ(r.out, kBlockListLog);
    reference = ReadFile(dir.File("ref\\0004F2C0FFEE.dat"));
  }
  std::vector<std::string> Generate(const std::string& templatePath,
                                    const std::string& prefix) const {
    return {"generate", "--template", templatePath, "--maclist", dir.File("ref\\BLOCKLIST.TXT"),
            "--method", "rc4",        "--prefix",   prefix};
  }
  std::string reference;
};

TEST_F(CliWindowsTest, BackslashesInTheTemplatePathAndThePrefix) {
  fs::create_directories(dir.Path() / "a" / "b" / "sub");
  fs::copy_file(dir.Path() / "ref" / "Standardcfg.dat", dir.Path() / "a" / "b" / "std.cfg");
  const std::string templatePath = dir.File("a\\b\\std.cfg");
  for (const std::string prefix : {"sub\\", "sub/x-", ""}) {
    const TProcessResult r = Cli(Generate(templatePath, prefix));
    EXPECT_EQ(r.out, kBlockListLog) << prefix;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir.File("a\\b\\" + prefix + "0004F2C0FFEE.dat")), reference) << prefix;
  }
}

TEST_F(CliWindowsTest, NonAsciiNamesOnTheCommandLine) {
  const std::string folder =
      "\xC3\x96"
      "ffice \xE6\x9D\xB1\xE4\xBA\xAC";      // "Öffice 東京"
  const std::string prefix = "T\xC3\xA9l-";  // "Tél-"
  fs::create_directory(dir.Path() / Utf8Path(folder));
  fs::copy_file(dir.Path() / "ref" / "Standardcfg.dat",
                dir.Path() / Utf8Path(folder) / Utf8Path("St\xC3\xA4ndard.cfg"));
  const std::string templatePath = dir.File(folder + "\\St\xC3\xA4ndard.cfg");
  const TProcessResult r = Cli(Generate(templatePath, prefix));
  EXPECT_EQ(r.out, kBlockListLog);
  EXPECT_EQ(r.err, kPresetWarning);  // only the warning that the preset key is in use
  EXPECT_EQ(ReadFile(dir.File(folder + "\\" + prefix + "0004F2C0FFEE.dat")), reference);

  // Names reach the log and standard error as UTF-8 bytes.
  const std::string missing = dir.File(folder + "\\n\xC3\xB6\\0004F2C0FFEE.dat");
  const TProcessResult failed = Cli(Generate(templatePath, "n\xC3\xB6\\"));
  EXPECT_EQ(failed.out.substr(0, failed.out.find("\r\n") + 2),
            "Line parse error on line:8 >>> Cannot create file " + missing + " !!!\r\n");
  EXPECT_EQ(failed.status, 74);  // a device file not written
  const TProcessResult decrypted =
      Cli({"decrypt", "--method", "rc4", dir.File(folder + "\\" + prefix + "0004F2C0FFEE.dat"),
           "-o", dir.File(folder + "\\kl\xC3\xA1r.txt")});
  EXPECT_EQ(decrypted.status, 0) << decrypted.err;
  EXPECT_TRUE(ReadFile(dir.File(folder + "\\kl\xC3\xA1r.txt")).starts_with("$TXT\r\r\n# Example"));
}

TEST_F(CliWindowsTest, AWindowsErrorKeepsWindowsOwnReason) {
  // "?" is no character of a Windows file name: the reason is Windows' own,
  // for the template as for a device file, never "not a regular file".
  const std::string reason = "The filename, directory name, or volume label syntax is incorrect.";
  const std::string invalid = dir.File("ref\\a?b.dat");
  const TProcessResult r = Cli({"generate", "--template", invalid, "--maclist",
                                dir.File("ref\\BLOCKLIST.TXT"), "--method", "none"});
  EXPECT_EQ(r.err, "tollvane-cli: " + invalid + ": " + reason + "\n");
  EXPECT_EQ(r.status, 2);

  const TProcessResult device =
      Cli({"generate", "--template", dir.File("ref\\Standardcfg.dat"), "--maclist",
           dir.File("ref\\BLOCKLIST.TXT"), "--method", "none", "--prefix", "a?"});
  const std::string path = dir.File("ref\\a?0004F2C0FFEE.dat");
  EXPECT_TRUE(device.out.starts_with("Line parse error on line:8 >>> Cannot create file " + path +
                                     " !!!\r\n"))
      << device.out;
  EXPECT_TRUE(device.err.starts_with("tollvane-cli: " + path + ": " + reason + "\n")) << device.err;
  EXPECT_EQ(device.status, 74);  // a device file not written
}

TEST_F(CliWindowsTest, DriveLetterPaths) {
  const std::string drive = testing::Utf8Text(dir.Path().root_name());  // "C:"
  ASSERT_EQ(drive.size(), 2u);
  // "C:name" in the working folder of drive C: the device files beside it.
  const TProcessResult relative =
      Cli(Generate(drive + "Standardcfg.dat", "d-"), "", dir.File("ref"));
  EXPECT_EQ(relative.out, kBlockListLog) << relative.err;
  EXPECT_EQ(ReadFile(dir.File("ref\\d-0004F2C0FFEE.dat")), reference);
  // The absolute path with "/" for its dividers.
  std::string slashes = dir.File("ref\\Standardcfg.dat");
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  EXPECT_EQ(Cli(Generate(slashes, "s-")).out, kBlockListLog);
  EXPECT_EQ(ReadFile(dir.File("ref\\s-0004F2C0FFEE.dat")), reference);
}

TEST_F(CliWindowsTest, CheckAgreesWithGenerateOnNamesThatDifferInLetterCase) {
  // One name to Windows: the second telephone's file exists once the first is written.
  dir.Write("ref\\case.txt", "0004F2A1B2C9,A,1,1,p\n0004f2a1b2c9,B,2,2,q\n");
  std::vector<std::string> args = {"check",
                                   "--template",
                                   dir.File("ref\\Standardcfg.dat"),
                                   "--maclist",
                                   dir.File("ref\\case.txt"),
                                   "--method",
                                   "des"};
  const TProcessResult check = Cli(args);
  args[0] = "generate";
  const TProcessResult generate = Cli(args);
  EXPECT_EQ(generate.out, LogLine(2, kExistsDetail) + kDone);
  EXPECT_EQ(check.out, generate.out);
  EXPECT_EQ(check.status, generate.status);
}

TEST_F(CliWindowsTest, StandardInputAndOutputAreBinary) {
  // An RC4 device file whose cipher text holds Ctrl-Z and CR LF bytes, which
  // text-mode input would take for its end or shorten to LF.
  std::string key = "Fjord572";  // the preset: no settings file here
  const std::string wanted = "\x1a\r\n\x1a\r\n\x1a\r\n";
  const auto bytes = [](std::string& s) {
    return std::span(reinterpret_cast<std::uint8_t*>(s.data()), s.size());
  };
  // Plain text: the header line, then the keystream XOR the wanted bytes.
  std::string plain(16, '\0');
  TRC4Context context;
  InitEncryptRC4(context, bytes(key));
  EncryptRC4(context, bytes(plain));
  for (std::size_t i = 0; i < plain.size(); ++i) {
    plain[i] = i < 7 ? "$TXT\r\r\n"[i] : static_cast<char>(plain[i] ^ wanted[i - 7]);
  }
  std::string cipher = plain;
  InitEncryptRC4(context, bytes(key));
  EncryptRC4(context, bytes(cipher));
  ASSERT_EQ(cipher.substr(7), wanted);

  const TProcessResult decrypted = Cli({"decrypt", "--method", "rc4", "-"}, "$EN4" + cipher);
  // Made up to its bytes, the text does not end in CR LF as padding does:
  // written all the same, with the warning and status 1.
  EXPECT_EQ(decrypted.status, 1) << decrypted.err;
  EXPECT_NE(decrypted.err.find("cut short or wrong key"), std::string::npos) << decrypted.err;
  // The plain text reaches standard output unchanged: its CR CR LF too.
  EXPECT_EQ(decrypted.out, plain);
}

}  // namespace
}  // namespace tollvane
