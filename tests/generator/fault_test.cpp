// A run against inputs and folders that are not what they should be: missing
// or folder inputs, an output folder that does not exist, NUL bytes and binary
// garbage in the list, a list of a million lines. Every case ends in a
// completed run with one message per affected line and nothing else touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "crypto/exceptions.h"
#include "generator/generation_run.h"
#include "tests/support/device_files.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TScratchDir;

// The key line stands between two others, so a device file shows that the account lines go in
// behind it and that the rest of the template follows them.
const std::string kTemplate = "a=1\r\nph1Realm1Active=1\r\nb=2\r\n";
const std::string kTemplateMissing =
    "Standard configuration file does not exist, please check it !!!\r\n";
const std::string kListMissing = "MAC list file does not exist, please check it !!!\r\n";
const std::string kDone = "# Done ! \r\n";

// The plain device file of a comma entry over kTemplate.
std::string DeviceText(std::string_view name, std::string_view user, std::string_view pass) {
  // `user` fills both the user name and the register name, so this fits only list lines where the
  // two fields are equal. The views carry their length, which keeps a NUL byte inside a field.
  std::string accounts = "ph1Realm1DisplayName=" + std::string(name) +
                         "\r\nph1Realm1UserName=" + std::string(user) +
                         "\r\nph1Realm1RegisterName=" + std::string(user) +
                         "\r\nph1Realm1RegisterPass=" + std::string(pass) + "\r\n";
  return "a=1\r\nph1Realm1Active=1\r\n" + accounts + "b=2\r\n";
}

// Every file and folder below `folder`, files with their bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // Comparing two of these shows that nothing was created, changed or removed in between. The map
  // sorts by path, so the order in which the file system lists its entries does not matter. A
  // folder has no bytes to read and gets a mark instead.
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    entries[e.path().string()] = e.is_directory() ? "<folder>" : ReadFile(e.path().string());
  }
  return entries;
}

class FaultTest : public ::testing::Test {
 protected:
  // Logs into the fixture's `log`, which goes on growing over several calls in one test. Tests
  // that compare run by run use a log of their own.
  TGenerationSummary Run(const std::string& templatePath, const std::string& listPath,
                         TEncryptionMethod method = emNone, const std::string& prefix = "") {
    return GenerateConfigurations({templatePath, listPath, prefix, "Fjord572", method, ""}, log);
  }
  TScratchDir dir;
  TStringGenerationLog log;
};

TEST_F(FaultTest, InputsThatAreMissingOrFolders) {
  // A folder given as an input exists but cannot be read as a file; the run must report it as
  // missing, just like a path with nothing there.
  fs::create_directory(dir.Path() / "folder");
  const std::string templatePath = dir.Write("std.cfg", kTemplate);
  const std::string listPath = dir.Write("list.txt", "001122AABBCC,A,1,1,p\n");
  const struct {
    std::string templatePath, listPath, log;
  } cases[] = {
      {dir.File("folder"), listPath, kTemplateMissing},
      {dir.File("gone/std.cfg"), listPath, kTemplateMissing},
      {templatePath, dir.File("folder"), kListMissing},
      {templatePath, dir.File("gone/list.txt"), kListMissing},
  };
  const auto before = Snapshot(dir.Path());
  for (const auto& c : cases) {
    TStringGenerationLog caseLog;
    const TGenerationSummary summary =
        GenerateConfigurations({c.templatePath, c.listPath, "", "", emDES, ""}, caseLog);
    EXPECT_EQ(caseLog.Text(), c.log + kDone) << c.templatePath << " " << c.listPath;
    EXPECT_TRUE(summary.Completed);
    // One missing input is enough to keep the run from writing, but it still counts as completed
    // and logs its closing line.
    EXPECT_EQ(summary.InputsMissing, 1);
  }
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST_F(FaultTest, OutputFolderThatDoesNotExist) {
  const std::string templatePath = dir.Write("std.cfg", kTemplate);
  const std::string listPath =
      dir.Write("list.txt", "001122AABBCC,A,1,1,p\n# comment\n001122AABBCD,B,2,2,q\n");
  const auto before = Snapshot(dir.Path());
  for (TEncryptionMethod method : {emNone, emRC4}) {
    TStringGenerationLog runLog;
    // The prefix "gone/" places the files in a folder below the template's own, and the run does
    // not create that folder.
    const TGenerationSummary summary =
        GenerateConfigurations({templatePath, listPath, "gone/", "Fjord572", method, ""}, runLog);
    EXPECT_EQ(runLog.Text(), "Line parse error on line:1 >>> Cannot create file " +
                                 dir.File("gone/001122AABBCC.dat") + " !!!\r\n" +
                                 "Line parse error on line:3 >>> Cannot create file " +
                                 dir.File("gone/001122AABBCD.dat") + " !!!\r\n" + kDone);
    EXPECT_TRUE(summary.Completed);
    EXPECT_EQ(summary.FilesFailed, 2);
    EXPECT_EQ(summary.LinesRejected, 0);
  }
  // The DES step raises its exception at the first device: the run ends there.
  try {
    Run(templatePath, listPath, emDES, "gone/");
    ADD_FAILURE() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + dir.File("gone/001122AABBCC.dat"));
  }
  // Only the DES run used this log. The exception ended it before anything was written there, the
  // closing line included.
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST_F(FaultTest, SomethingStandingAtADevicesNameIsLeftAlone) {
  const std::string templatePath = dir.Write("std.cfg", kTemplate);
  const std::string listPath =
      dir.Write("list.txt", "001122AABBCC,A,1,1,p\n001122AABBCD,B,2,2,q\n");
  // A folder at the first device's name, with a file inside to show that its content is left alone
  // too.
  fs::create_directory(dir.Path() / "001122AABBCC.dat");
  dir.Write("001122AABBCC.dat/inside", "x");
  std::error_code noLink;  // Windows makes links for privileged users only
  // A link to nothing: the name is taken although its target does not exist. A look that follows
  // links would call the name free, and writing through the link would create "nowhere".
  fs::create_symlink("nowhere", dir.Path() / "001122AABBCD.dat", noLink);
  // Without the link a plain file takes its place, so that the second entry still meets something
  // and the expected log is the same.
  if (noLink) dir.Write("001122AABBCD.dat", "the user's own file");
  const auto before = Snapshot(dir.Path());
  for (TEncryptionMethod method : {emNone, emDES, emRC4}) Run(templatePath, listPath, method);
  const std::string once = "Line parse error on line:1" + testing::kExistsDetail +
                           "Line parse error on line:2" + testing::kExistsDetail + kDone;
  EXPECT_EQ(log.Text(), once + once + once);
  EXPECT_EQ(Snapshot(dir.Path()), before);
  if (!noLink) {
    EXPECT_EQ(fs::read_symlink(dir.Path() / "001122AABBCD.dat"), "nowhere");
  }
}

TEST_F(FaultTest, NulBytesInTheList) {
  const std::string templatePath = dir.Write("std.cfg", kTemplate);
  using namespace std::string_literals;
  // The "s" suffix keeps the bytes behind the first NUL, where a plain literal would end. The
  // pieces are split on purpose: an octal escape takes up to three digits, so "\0" followed by
  // "12" would become a line feed, and "\x1a" would take in the hexadecimal digits behind it.
  const std::string listPath =
      dir.Write("list.txt",
                "001122AABBCC,A\0,1,1,p\0\n"  // NUL is a blank: the password loses it
                "\0\0\0\n"
                "00\0"
                "122AABBCE,C,1,1,p\n"
                "001122AABBCD,B,1,1,\0\n"
                "\x1a"
                "001122AABBCF,D,1,1,p\n"s);  // Ctrl-Z ends the text
  const TGenerationSummary summary = Run(templatePath, listPath);
  // A line of NUL bytes alone is rejected and logged with its bytes. A NUL within the MAC address
  // is a wrong character, and a password made of a NUL alone counts as empty. The entry behind
  // Ctrl-Z gets no message, as it is never read.
  EXPECT_EQ(log.Text(),
            "Line parse error on line:2 >>> \0\0\0\n\r\n"
            "Line parse error on line:3 >>> MAC address contain non digital character !!!\r\n"
            "Line parse error on line:4 >>> \r\n"
            "# Done ! \r\n"s);
  EXPECT_EQ(summary.FilesWritten, 1);
  // Only the NUL at the end of the line is dropped; the one at the end of the display name stays
  // in the device file.
  EXPECT_EQ(ReadFile(dir.File("001122AABBCC.dat")), DeviceText("A\0"s, "1", "p"));
  EXPECT_FALSE(fs::exists(dir.File("001122AABBCF.dat")));
}

TEST_F(FaultTest, BinaryGarbageGivesOneMessagePerLineAndNoFile) {
  const std::string templatePath = dir.Write("std.cfg", kTemplate);
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string garbage(256 * 1024, '\0');
  for (char& c : garbage) {
    // Draws again for Ctrl-Z, which would end the list at that byte and leave the rest untested.
    do c = static_cast<char>(random());
    while (c == '\x1a');
  }
  const std::string listPath = dir.Write("list.txt", garbage);
  const auto before = Snapshot(dir.Path());
  const TGenerationSummary summary = Run(templatePath, listPath, emDES);
  ASSERT_TRUE(summary.Completed);
  EXPECT_EQ(summary.FilesWritten, 0);
  EXPECT_EQ(Snapshot(dir.Path()), before);

  // The lines as the run reads them (CR dropped); all but "$" and "#" lines
  // are rejected, each with one message.
  std::string text;
  for (char c : garbage) {
    if (c != '\r') text.push_back(c);
  }
  std::string expected;
  int lineNumber = 0;
  // The number is raised after each line, so within the loop the message's number is lineNumber +
  // 1, and after it lineNumber is the count of lines. A last line without a line feed ends with
  // the text.
  for (std::size_t start = 0; start < text.size(); ++lineNumber) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
    // Blanks in front are every byte up to 32, NUL and the line feed included. The cast matters:
    // where char is signed, bytes from 128 up would be negative and pass for blanks. A line of
    // blanks alone reaches `end` and counts as rejected.
    std::size_t first = start;
    while (first < end && static_cast<unsigned char>(text[first]) <= 32) ++first;
    if (first == end || (text[first] != '$' && text[first] != '#')) {
      expected += std::to_string(lineNumber + 1) + " ";
    }
    start = end;
  }
  // Guards the test itself: 262144 random bytes hold about 1024 line feeds, so far fewer lines
  // would mean the list was not what it should be.
  ASSERT_GT(lineNumber, 500);
  std::string reported;
  const std::string head = "Line parse error on line:";
  for (std::size_t at = log.Text().find(head); at != std::string::npos;
       at = log.Text().find(head, at + 1)) {
    // Reads the number behind each message head; stoi stops at the first character that is no
    // digit.
    reported += std::to_string(std::stoi(log.Text().substr(at + head.size()))) + " ";
  }
  EXPECT_EQ(reported, expected);
  // `expected` has one blank behind each number, so its blanks count the rejected lines.
  EXPECT_EQ(summary.LinesRejected,
            static_cast<int>(std::count(expected.begin(), expected.end(), ' ')));
  EXPECT_TRUE(log.Text().ends_with("\r\n# Done ! \r\n"));
}

TEST_F(FaultTest, AMillionLines) {
  const std::string templatePath = dir.Write("std.cfg", kTemplate);
  std::string list;
  std::string expectedLog;
  std::vector<std::string> macs;
  for (int i = 1; i <= 1'000'000; ++i) {
    // True for 1, 100001 and so on to 900001, which makes ten devices; the branch below takes 500,
    // 1500 and so on, which makes 1000 bad lines.
    if (i % 100'000 == 1) {
      char mac[16];
      std::snprintf(mac, sizeof mac, "0004F2%06X", i);
      macs.push_back(mac);
      list += std::string(mac) + ",Phone,2001,2001,pw\n";
    } else if (i % 1000 == 500) {
      list += "not a phone\n";
      // A rejected line is logged with its own line feed, and the message's CR LF follows it.
      expectedLog += "Line parse error on line:" + std::to_string(i) + " >>> not a phone\n\r\n";
    } else {
      list += "# filler\n";
    }
  }
  const TGenerationSummary summary = Run(templatePath, dir.Write("list.txt", list));
  EXPECT_EQ(log.Text(), expectedLog + kDone);
  EXPECT_EQ(summary.FilesWritten, 10);
  EXPECT_EQ(summary.LinesRejected, 1000);
  for (const std::string& mac : macs) {
    EXPECT_EQ(ReadFile(dir.File(mac + ".dat")), DeviceText("Phone", "2001", "pw")) << mac;
  }
  EXPECT_EQ(Snapshot(dir.Path()).size(), 12u);  // the template, the list, 10 device files
}

}  // namespace
}  // namespace tollvane
