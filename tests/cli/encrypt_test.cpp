// encrypt, the inverse of decrypt: the plain device file that generate
// --method none writes becomes the very bytes generate writes with a cipher.
#include <gtest/gtest.h>

#include <filesystem>

#include "crypto/device_file.h"
#include "tests/cli/cli_fixture.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Compares encrypt with generate: GenerateAll makes the same device files plain and under each
// cipher, then the tests feed the plain ones to encrypt and expect the bytes, or the refusal, that
// generate gave. Each method has its own folder, because a device file is named by its MAC address
// alone and the names would clash. Generate keeps a file that exists, so old ones are removed
// before GenerateAll runs again. The last test covers the -o file itself, its permissions and its
// replacement.
class EncryptTest : public TCliTest {
 protected:
  EncryptTest() {
    dir.Write("test.key", "T3st-key\n");
    for (const char* folder : {"none", "des", "rc4"}) fs::create_directories(dir.File(folder));
  }
  // Generates `list` under `templateText` with each method, into its folder.
  void GenerateAll(const std::string& templateText, const std::string& list) {
    dir.Write("list.txt", list);
    for (const std::string method : {"none", "des", "rc4"}) {
      // The template goes into the method's folder because generate puts device files beside its
      // template.
      dir.Write(method + "/std.cfg", templateText);
      // The result is not looked at: a text over the limit is meant to be refused, and the tests
      // judge by the files left behind.
      Cli({"generate", "--template", dir.File(method + "/std.cfg"), "--maclist",
           dir.File("list.txt"), "--method", method, "--key-file", dir.File("test.key")});
    }
  }
};

TEST_F(EncryptTest, EveryExampleEncryptsToWhatGenerateWrites) {
  for (const std::string list : {"MACLIST.TXT", "BLOCKLIST.TXT"}) {
    GenerateAll(ReadFile(kExamples + "/Standardcfg.dat"), ReadFile(kExamples + "/" + list));
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.File("none"))) {
      const std::string name = e.path().filename().string();
      if (name == "std.cfg") continue;
      ++files;
      const std::string plain = ReadFile(e.path().string());
      for (const std::string method : {"des", "rc4"}) {
        SCOPED_TRACE(list + " " + name + " " + method);
        // From a file to standard output, and from standard input to -o.
        const TProcessResult out = Cli(
            {"encrypt", "--method", method, "--key-file", dir.File("test.key"), e.path().string()});
        EXPECT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(out.out, ReadFile(dir.File(method + "/" + name)));
        // The name carries the method and lies outside the three folders, so it is new each time;
        // encrypt refuses an -o file that exists.
        const std::string written = dir.File(method + "-" + name);
        // The lone "-" makes encrypt read standard input, which is the plain text given to Cli.
        EXPECT_EQ(Cli({"encrypt", "--method", method, "--key-file", dir.File("test.key"), "-o",
                       written, "-"},
                      plain)
                      .status,
                  0);
        EXPECT_EQ(ReadFile(written), out.out);
        // decrypt gives back the padded text.
        const TProcessResult back = Cli({"decrypt", "--method", method, "--key-file",
                                         dir.File("test.key"), "-o", "-", written});
        EXPECT_EQ(back.status, 0);
        // substr keeps the whole header for rc4 and nothing of it for des. Only the beginning is
        // matched, because DES text comes back with its padding.
        EXPECT_TRUE(back.out.starts_with(std::string(MethodRow(emRC4).TextHeader)
                                             .substr(0, method == "rc4" ? std::string::npos : 0) +
                                         plain))
            << back.out;
        // DES works in blocks of 8 bytes, so 9 bytes of text come back as 16. RC4 is a stream
        // cipher and needs no such multiple.
        EXPECT_EQ(back.out.size() % 8 == 0 || method == "rc4", true);
      }
    }
    // An empty folder would otherwise pass, since the loop would compare nothing.
    EXPECT_GT(files, 1);
    // Files of the first list would be met again under the second, and encrypt would refuse the -o
    // files already written for them.
    for (const std::string folder : {"none", "des", "rc4"}) fs::remove_all(dir.File(folder));
    for (const std::string folder : {"none", "des", "rc4"})
      fs::create_directories(dir.File(folder));
  }
  EXPECT_FALSE(fs::exists("-"));
}

// Around the padding and the limits of each cipher: encrypt agrees with
// generate, and refuses exactly what generate refuses.
TEST_F(EncryptTest, LengthsAroundPaddingAndLimits) {
  const std::size_t des = MethodRow(emDES).TextLimit;
  // The header counts towards the RC4 limit, so the text itself may be only that much shorter.
  const std::size_t rc4 = MethodRow(emRC4).TextLimit - MethodRow(emRC4).TextHeader.size();
  // 7 to 9 and 15 to 17 lie around the ends of 8-byte blocks, the last six around the two limits.
  // Nothing below 2 is possible, as the unsigned length - 2 would wrap.
  const std::vector<std::size_t> lengths = {2,       7,   8,       9,       15,  16,     17,
                                            rc4 - 1, rc4, rc4 + 1, des - 1, des, des + 1};
  for (const std::size_t length : lengths) {
    // A template of one line without "ph1Realm1Active": the device text is the template.
    GenerateAll(std::string(length - 2, 'x') + "\n", "0004F2000001,A,1,1,p\n");
    const std::string plainPath = dir.File("none/0004F2000001.dat");
    // For length 9 the template is seven x and a line feed, 8 bytes, yet the device text must have
    // 9: its line end takes two bytes.
    ASSERT_EQ(ReadFile(plainPath).size(), length);
    for (const std::string method : {"des", "rc4"}) {
      SCOPED_TRACE(method + " " + std::to_string(length));
      const std::string generated = dir.File(method + "/0004F2000001.dat");
      const TProcessResult r =
          Cli({"encrypt", "--method", method, "--key-file", dir.File("test.key"), plainPath});
      const std::size_t limit = method == "des" ? des : rc4;
      if (length > limit) {
        EXPECT_FALSE(fs::exists(generated));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "tollvane-cli: " + plainPath + ": the configuration is too long for " +
                             (method == "des" ? "DES" : "RC4") + " encryption (max " +
                             std::to_string(limit) + " bytes)\n");
      } else {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, ReadFile(generated));
      }
      // Every length uses the same MAC address, so a file left here would be kept by the next
      // generate and compared with another text. Removing a missing file is no error, which covers
      // the refused lengths.
      fs::remove(generated);
    }
    fs::remove(plainPath);
  }
}

TEST_F(EncryptTest, OutputIsNewAndPrivateOrReplacedOnlyWithForce) {
  dir.Write("plain.dat", "a=1\r\n");
  const std::string out = dir.File("out.dat");
  const std::vector<std::string> args{"encrypt",    "--method",           "des",
                                      "--key-file", dir.File("test.key"), "-o",
                                      out,          dir.File("plain.dat")};
  EXPECT_EQ(Cli(args).status, 0);
#ifndef _WIN32
  // The mask drops bits such as setuid; what remains must be 0600.
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
  const std::string first = ReadFile(out);
  // Different input, so that a replaced file could be told from the first.
  dir.Write("plain.dat", "a=2\r\n");
  const TProcessResult again = Cli(args);
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err, "tollvane-cli: " + out + ": exists already; use --force to replace it\n");
  EXPECT_EQ(ReadFile(out), first);
  std::vector<std::string> force = args;
  force.push_back("--force");
  EXPECT_EQ(Cli(force).status, 0);
  EXPECT_NE(ReadFile(out), first);
  // No cipher, no method: usage errors.
  EXPECT_EQ(Cli({"encrypt", "--method", "none", dir.File("plain.dat")}).status, 64);
  // --method has no default for encrypt.
  EXPECT_EQ(Cli({"encrypt", dir.File("plain.dat")}).status, 64);
}

}  // namespace
}  // namespace tollvane
