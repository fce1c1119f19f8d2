// Runs the built tollvane-cli on fixtures and checks its output bytes, its
// exit status and what it leaves on disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_access.h"
#include "tests/cli/cli_fixture.h"

namespace tollvane {
namespace {

using namespace testing;

// Each test gets its own scratch folder holding a copy of the examples, so it may edit the lists
// and templates or leave device files behind without touching the sources or another test.
class CliTest : public TCliTest {
 protected:
  CliTest() { CopyExamples(); }
  // Builds the arguments shared by generate and check. No key file is named, so a method that
  // encrypts uses DefaultKey from the test's own settings folder, or the preset key when that
  // folder has no settings. Tests append further options to the returned vector.
  std::vector<std::string> Generate(const std::string& command, const std::string& list,
                                    const std::string& method) {
    return {command,    "--template", dir.File("Standardcfg.dat"), "--maclist", dir.File(list),
            "--method", method};
  }
};

// The lines of the example comma list that the run rejects, and its whole log.
const std::string kCommaRejects =
    LogLine(5, " >>> 2201\n\r\n") +
    LogLine(6, " >>> MAC address contain non digital character !!!\r\n");
// Rejected lines are logged in list order and the closing line follows them, so the pieces can be
// joined again with other lines between them.
const std::string kCommaLog = kCommaRejects + kDone;

TEST_F(CliTest, GenerateWritesTheDeviceFilesAndTheLog) {
  const TProcessResult first = Cli(Generate("generate", "MACLIST.TXT", "none"));
  EXPECT_EQ(first.out, kCommaLog);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.status, 1);  // the run logged rejected lines
  // The template's first 21 bytes show that the method none writes plain text. This file name is
  // in lower case and the next one in upper case, which matters on a file system that tells them
  // apart.
  EXPECT_EQ(ReadFile(dir.File("0004f2a1b2c5.dat")).substr(0, 21), "# Example standard co");
  const std::string c3 = ReadFile(dir.File("0004F2A1B2C3.dat"));
  EXPECT_NE(c3.find("ph1Realm1Active=1\r\nph1Realm1DisplayName=Reception\r\n"
                    "ph1Realm1UserName=2001\r\nph1Realm1RegisterName=2001\r\n"
                    "ph1Realm1RegisterPass=rec-Pw7q\r\nph1Realm1Server="),
            std::string::npos);

  const auto before = FolderContents(dir.Path());
  const TProcessResult second = Cli(Generate("generate", "MACLIST.TXT", "none"));
  EXPECT_EQ(second.out, LogLine(2, kExistsDetail) + LogLine(3, kExistsDetail) +
                            LogLine(4, kExistsDetail) + kCommaRejects + LogLine(7, kExistsDetail) +
                            kDone);
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(FolderContents(dir.Path()), before);
}

// A telephone listed a second time is an existing file even when its second
// text is too long for the cipher: the file is looked for first, as it always
// was, with any number of workers, for generate and check, updating or not.
TEST_F(CliTest, ASecondListingExistsBeforeItIsTooLong) {
  dir.Write("std.cfg", "a=1\r\n");
  std::string list = "#New\nMACID=0004F2000001\nx=1\nEND\nMACID=0004F2000001\n";
  for (int i = 0; i < 50; ++i) list += "y=" + std::string(448, 'z') + "\n";  // 22,500 bytes
  dir.Write("block.txt", list + "END\n");
  for (const std::string command : {"generate", "check"}) {
    for (const std::string update : {"", "--update"}) {
      for (const std::string method : {"rc4", "des"}) {
        for (const std::string jobs : {"0", "3", "16"}) {
          SCOPED_TRACE(command + " " + update + " " + method + " --jobs " + jobs);
          // Every combination has to start without the device file, or the first listing would
          // also count as existing and the total would no longer be 1.
          std::filesystem::remove(dir.File("0004F2000001.dat"));
          std::vector<std::string> args{command,
                                        "--template",
                                        dir.File("std.cfg"),
                                        "--maclist",
                                        dir.File("block.txt"),
                                        "--method",
                                        method,
                                        "--jobs",
                                        jobs,
                                        "--summary",
                                        "--key-file",
                                        dir.File("example.key")};
          if (!update.empty()) args.push_back(update);
          const TProcessResult run = Cli(args);
          EXPECT_EQ(run.out, LogLine(56, kExistsDetail) + "Total 1 files created\r\n# Done ! ");
          // The expected summary varies in two ways: check speaks of what would happen and
          // generate of what did, and --update adds the counts of updated and unchanged files. The
          // second listing stays under existing files in all four forms.
          const std::string counts =
              command == "check"
                  ? (update.empty() ? "1 file to write, "
                                    : "1 to write, 0 to update, 0 unchanged, ") +
                        std::string("0 lines rejected, 0 files cannot be written, 1 file exists\n")
                  : "1 file written, " +
                        std::string(update.empty() ? "" : "0 updated, 0 unchanged, ") +
                        "0 lines rejected, 0 files not written, 1 file existed\n";
          // Only the beginning is compared, because check may add its notes on repeated MAC
          // addresses after the counts.
          EXPECT_TRUE(run.err.starts_with(counts)) << run.err;
          EXPECT_EQ(run.status, 1);
          EXPECT_EQ(std::filesystem::exists(dir.File("0004F2000001.dat")), command == "generate");
        }
      }
    }
  }
}

TEST_F(CliTest, CleanBlockRunExitsZeroWithSummaryAndQuiet) {
  const TProcessResult run =
      Cli({"generate", "--template", dir.File("Standardcfg.dat"), "--maclist",
           dir.File("BLOCKLIST.TXT"), "--method", "none", "--prefix", "p-", "--summary"});
  // With no line rejected the run ends with 0, and the log of a block list ends without a line
  // end, unlike that of a comma list.
  EXPECT_EQ(run.out, kBlockListLog);
  EXPECT_EQ(run.err, "2 files written, 0 lines rejected, 0 files not written, 0 files existed\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.File("p-0004F2C0FFEE.dat")));

  // Quiet: only the problems, on standard error.
  const TProcessResult quiet =
      Cli({"generate", "--quiet", "--template", dir.File("Standardcfg.dat"), "--maclist",
           dir.File("MACLIST.TXT"), "--method", "none"});
  EXPECT_EQ(quiet.out, "");
  // Quiet leaves out the closing line and moves the rejected lines to standard error, but the
  // status still reports them.
  EXPECT_EQ(quiet.err, kCommaRejects);
  EXPECT_EQ(quiet.status, 1);
}

TEST_F(CliTest, LogThatCannotBeWrittenFailsTheRun) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full and a POSIX shell";
#endif
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // The shell is needed only for the redirection to /dev/full, where writes fail for lack of
  // space. The first argument after the script becomes $0, here the tool, and the two paths become
  // $1 and $2, so no path needs quoting inside the script. Because of exec, the status is the
  // tool's own.
  const TProcessResult r = RunProcess(
      "/bin/sh",
      {"-c", "exec \"$0\" generate --template \"$1\" --maclist \"$2\" --method none >/dev/full",
       kCli, dir.File("Standardcfg.dat"), dir.File("MACLIST.TXT")},
      "", env);
  // Status 2 stands apart from the 1 that this list's rejected lines would give by themselves.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("tollvane-cli: standard output: cannot write the log: No space left"),
            std::string::npos)
      << r.err;
}

TEST_F(CliTest, CheckPrintsTheLogGenerateWouldPrintAndWritesNothing) {
  // The list already holds this address once, so the two added lines make three entries. Since
  // check writes nothing, it has to remember the addresses it has met in order to log the later
  // two as existing, just as generate does when it finds the file.
  dir.Write("MACLIST.TXT",
            ReadFile(dir.File("MACLIST.TXT")) + "0004F2A1B2C3,Dup,9,9,x\n0004F2A1B2C3,Dup,9,9,x\n");
  for (const std::string method : {"des", "rc4", "none"}) {
    const auto before = FolderContents(dir.Path());
    const TProcessResult check = Cli(Generate("check", "MACLIST.TXT", method));
    EXPECT_EQ(FolderContents(dir.Path()), before) << method;
    EXPECT_NE(check.err.find("MAC address 0004F2A1B2C3 has 3 entries in the list"),
              std::string::npos)
        << check.err;
    // Runs after check on the same folder, so both start from the same state and their logs and
    // statuses can be compared directly.
    const TProcessResult generate = Cli(Generate("generate", "MACLIST.TXT", method));
    EXPECT_EQ(check.out, generate.out) << method;
    EXPECT_EQ(check.status, generate.status) << method;
    // Clears the device files before the next method; otherwise both commands would report every
    // telephone as existing and the comparison would show little.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
      if (e.path().filename().string().starts_with("0004")) std::filesystem::remove(e.path());
    }
  }
}

TEST_F(CliTest, DecryptRestoresWhatGenerateEncrypted) {
  // The key file ends in CR LF, while the same key is later given on standard input with a bare
  // LF. Decryption works only if neither line end counts as part of the key.
  dir.Write("key.txt", "s3cret!\r\n");
  for (const std::string method : {"des", "rc4"}) {
    auto args = Generate("generate", "BLOCKLIST.TXT", method);
    args.insert(args.end(), {"--key-file", dir.File("key.txt")});
    ASSERT_EQ(Cli(args).status, 0);
    const std::string plain = ReadFile(dir.File("Standardcfg.dat"));
    const TProcessResult decrypted =
        Cli({"decrypt", "--method", method, "--key-file", "-", dir.File("0004F2C0FFEE.dat")},
            "s3cret!\n");
    EXPECT_EQ(decrypted.status, 0) << decrypted.err;
    // An RC4 text begins with a line of its own, which decrypt leaves in its output; a DES text
    // begins directly with the template.
    const std::string header = method == "rc4" ? "$TXT\r\r\n" : "";
    EXPECT_TRUE(decrypted.out.starts_with(header + "# Example standard configuration"));
    // The text keeps the padding that filled its last block of 8 bytes, so it can be longer than
    // what the template and the telephone's lines add up to.
    EXPECT_EQ(decrypted.out.size() % 8, 0u);
    EXPECT_NE(decrypted.out.find("ph1Realm1RegisterPass=brd-Tz4m\r\n"), std::string::npos);

    // To a file: never over an existing one unless forced.
    const std::string out = dir.File("plain-" + method + ".txt");
    const std::vector<std::string> toFile{"decrypt",
                                          "--method",
                                          method,
                                          "--key-file",
                                          dir.File("key.txt"),
                                          dir.File("0004F2C0FFEE.dat"),
                                          "-o",
                                          out};
    EXPECT_EQ(Cli(toFile).status, 0);
    EXPECT_EQ(ReadFile(out), decrypted.out);
    // Replaces the output with a marker text, so that a refused run can be told from one that
    // wrote the same bytes again. The forced run must then bring back the decrypted text.
    dir.Write("plain-" + method + ".txt", "mine");
    const TProcessResult refused = Cli(toFile);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("exists already"), std::string::npos);
    EXPECT_EQ(ReadFile(out), "mine");
    auto forced = toFile;
    forced.push_back("--force");
    EXPECT_EQ(Cli(forced).status, 0);
    EXPECT_EQ(ReadFile(out), decrypted.out);
    // Both devices of the block list are removed, as a file left over would make the next method's
    // generate end with 1 and stop the test at its assertion.
    std::filesystem::remove(dir.File("0004F2C0FFEE.dat"));
    std::filesystem::remove(dir.File("0004F2C0FFEF.dat"));
  }
}

TEST_F(CliTest, DecryptRefusesWrongKeysAndDamagedFiles) {
  ASSERT_EQ(Cli(Generate("generate", "BLOCKLIST.TXT", "des")).status, 0);
  const std::string des = dir.File("0004F2C0FFEE.dat");
  const std::string desBytes = ReadFile(des);
  // DES ignores the lowest bit of each key byte. A last character 3 (0x33) in place of the
  // preset's 2 (0x32) would be the same key to it, whereas X (0x58) differs in higher bits.
  dir.Write("wrong.key", "Fjord57X");  // not a parity bit away
  // Five bytes are less than one block, while the next file loses exactly one block of 8 and so
  // can't be told by a broken block size alone.
  dir.Write("short.dat", desBytes.substr(0, 5));
  dir.Write("cut.dat", desBytes.substr(0, desBytes.size() - 8));
  // The mark differs from the expected "$EN4" in its last character only, so all four have to be
  // compared.
  dir.Write("noheader.dat", "$EN5" + desBytes);
  struct Case {
    std::string method, keyFile, input, error;
  } cases[] = {
      {"des", "wrong.key", des, "Invalid file format"},
      {"des", "", dir.File("short.dat"), "Invalid file format"},
      {"des", "", dir.File("cut.dat"), "Invalid file format"},
      {"des", "", dir.File("missing.dat"),
       "tollvane-cli: " + dir.File("missing.dat") + ": " + ErrorText(ENOENT) + "\n"},
      {"rc4", "", dir.File("noheader.dat"), "does not begin with \"$EN4\""},
      {"rc4", "", des, "does not begin with \"$EN4\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"decrypt", "--method", c.method,
                                  c.input,   "-o",       dir.File("out.txt")};
    // An empty name leaves the option out, and the preset key that encrypted the file is used.
    // Those cases therefore fail because of the file and not the key.
    if (!c.keyFile.empty()) args.insert(args.end(), {"--key-file", dir.File(c.keyFile)});
    const TProcessResult r = Cli(args);
    EXPECT_EQ(r.status, 2) << c.input;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    // A refused file must leave no output behind, not even an empty one. It also keeps the cases
    // independent, as an existing out.txt would be refused for a different reason.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.txt"))) << c.input;
  }
  // RC4 with a wrong key: the text does not start with its "$TXT" line.
  ASSERT_EQ(Cli(Generate("generate", "MACLIST.TXT", "rc4")).status, 1);
  // The status of generate was 1 because of the list's rejected lines, yet the device file is
  // complete. Nothing may reach standard output here, so the first line has to be checked before
  // any text is printed.
  const TProcessResult r = Cli({"decrypt", "--method", "rc4", "--key-file", dir.File("wrong.key"),
                                dir.File("0004F2A1B2C3.dat")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Wrong key"), std::string::npos);
}

// An RC4 file cut at a whole block decrypts, but its text does not end in the
// CR LF of padding: said, with status 1, the bytes written all the same. A
// cut right behind a line end is not seen.
TEST_F(CliTest, DecryptSaysThatAnRC4TextLooksCutShort) {
  dir.Write("key.txt", kTestKey + "\n");
  auto args = Generate("generate", "BLOCKLIST.TXT", "rc4");
  args.insert(args.end(), {"--key-file", dir.File("key.txt")});
  ASSERT_EQ(Cli(args).status, 0);
  const std::string file = ReadFile(dir.File("0004F2C0FFEE.dat"));
  // Removes the last output first, since decrypt refuses to write over a file without --force.
  const auto decrypt = [&](const std::string& bytes) {
    dir.Write("cut.dat", bytes);
    std::filesystem::remove(dir.File("out.txt"));
    return Cli({"decrypt", "--method", "rc4", "--key-file", dir.File("key.txt"), "-o",
                dir.File("out.txt"), dir.File("cut.dat")});
  };
  ASSERT_EQ(decrypt(file).status, 0);
  const std::string text = ReadFile(dir.File("out.txt"));
  ASSERT_TRUE(text.ends_with("\r\n"));
  int cuts = 0;
  for (std::size_t kept = 8; kept < text.size(); kept += 8) {
    // The 4 bytes added are the "$EN4" mark in front of the encrypted blocks. The first round
    // keeps 12 bytes of the file, which decrypt to the 7 bytes of the "$TXT" line and one byte of
    // the template, so that cut is reported.
    const TProcessResult r = decrypt(file.substr(0, 4 + kept));
    SCOPED_TRACE(kept);
    EXPECT_EQ(ReadFile(dir.File("out.txt")), text.substr(0, kept));
    // A cut that falls right behind a CR LF looks like a complete text, so it must pass with
    // status 0 and no message.
    if (text.substr(0, kept).ends_with("\r\n")) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      continue;
    }
    ++cuts;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tollvane-cli: " + dir.File("cut.dat") +
                         ": cut short or wrong key: the text does not end in CR LF, as its "
                         "padding does (written all the same)\n");
  }
  // Makes sure that the loop met enough reported cuts and did not pass on the silent ones alone.
  EXPECT_GT(cuts, 10);
}

// The first Ctrl-Z ends a text file, as ever, but where text follows it
// standard error says where and how much: the log, the device files and the
// status stay, and only --detailed-exitcodes tells it (1, not 0 or 3). A
// Ctrl-Z followed by line ends and Ctrl-Z padding alone is said nowhere.
TEST_F(CliTest, ACtrlZThatCutsAnInputIsSaid) {
  // The second string has 19 bytes, so 80 signs bring the head to 99 and the Ctrl-Z lands on byte
  // 100, the position the messages name. The tail is sized the same way: 20 bytes and 2,821 more
  // make 2,841.
  const std::string head = std::string(99 - 19, '#') + "\nph1Realm1Active=1\n";
  ASSERT_EQ(head.size(), 99u);
  const std::string tail = "sip.server=10.0.0.1\n" + std::string(2841 - 20, 'x');
  const TPhone phones[] = {{"0004F2000001", "A", "201", "p1"}, {"0004F2000002", "B", "202", "p2"}};
  dir.Write("list.txt", phones[0].ListLine());
  const struct {
    std::string templateText, list, err;
    int status;  // with --detailed-exitcodes; 3 without a cut
  } cases[] = {
      {head + "\x1a" + tail, "list.txt",
       "tollvane-cli: Standardcfg.dat: the text ends at the Ctrl-Z at byte 100; 2,841 bytes "
       "after it are ignored\n",
       1},
      {head + "\x1a\r\n\x1a\x1a", "list.txt", "", 3},
      {head + "\x1a"
              "!",
       "list.txt",
       "tollvane-cli: Standardcfg.dat: the text ends at the Ctrl-Z at byte 100; 1 byte after it "
       "is ignored\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    std::filesystem::remove(dir.File("0004F2000001.dat"));
    dir.Write("Standardcfg.dat", c.templateText);
    // Runs inside the scratch folder with bare file names, so the messages hold the name as given
    // and not a path that changes from run to run.
    const TProcessResult r = Cli({"generate", "--template", "Standardcfg.dat", "--maclist", c.list,
                                  "--method", "none", "--detailed-exitcodes"},
                                 "", Utf8Text(dir.Path()));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(r.err, c.err);
    std::string expected = head;
    // The device file has CR LF where the template has LF. A CR goes in before each LF, and the
    // search resumes 2 bytes on: with an LF at 80, the CR takes 80, the LF moves to 81 and the
    // search continues at 82. A smaller step would find the same LF again.
    for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) {
      expected.insert(at, "\r");
    }
    EXPECT_EQ(ReadFile(dir.File("0004F2000001.dat")),
              expected +
                  "ph1Realm1DisplayName=A\r\nph1Realm1UserName=201\r\n"
                  "ph1Realm1RegisterName=201\r\nph1Realm1RegisterPass=p1\r\n");
    // The file must go before the second run, which would otherwise log it as existing and not end
    // with 0.
    std::filesystem::remove(dir.File("0004F2000001.dat"));
    // Without the option the status is the one of today.
    EXPECT_EQ(Cli({"generate", "--template", dir.File("Standardcfg.dat"), "--maclist",
                   dir.File(c.list), "--method", "none"})
                  .status,
              0);
  }

  // In the list, from a file or standard input: the telephones behind it are
  // not written, and that is said.
  dir.Write("Standardcfg.dat", SmallTemplate());
  // The first telephone's line has 26 bytes with its LF, so the Ctrl-Z is byte 27, and the second
  // line behind it has 26 bytes too. Only one file is counted as to be written.
  const std::string list = phones[0].ListLine() + "\x1a" + phones[1].ListLine();
  dir.Write("cut.txt", list);
  // The same text is passed on standard input in both rounds, but it is the list only when the
  // name is "-". The message then says "standard input" in place of a file name.
  for (const std::string input : {"cut.txt", "-"}) {
    std::filesystem::remove(dir.File("0004F2000001.dat"));
    const TProcessResult r = Cli({"check", "--template", "Standardcfg.dat", "--maclist", input,
                                  "--method", "none", "--detailed-exitcodes"},
                                 list, Utf8Text(dir.Path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kDone);
    EXPECT_EQ(r.err, "tollvane-cli: " + std::string(input == "-" ? "standard input" : input) +
                         ": the text ends at the Ctrl-Z at byte 27; 26 bytes after it are "
                         "ignored\n1 file to write, 0 lines rejected, 0 files cannot be written, "
                         "0 files exist\nNo MAC address occurs more than once.\n");
  }
}

// A NUL byte in a line of the list goes into the device file, and a CR
// inside a line is dropped, as ever: both are said with the line's number.
TEST_F(CliTest, NulBytesAndCarriageReturnsInsideALineAreSaid) {
  dir.Write("Standardcfg.dat", SmallTemplate());
  // The length is given because a plain literal would end at the NUL byte. The three lines have
  // 29, 30 and 26 bytes, 85 in all; the last ends in a CR with no LF.
  dir.Write("list.txt", std::string("0004F2000001,A\0B,201,201,p1\r\n"
                                    "0004F2000002,C\rD,202,202,p2\r\r\n"
                                    "0004F2000003,E,203,203,p3\r",
                                    85));
  const TProcessResult r = Cli(
      {"generate", "--template", "Standardcfg.dat", "--maclist", "list.txt", "--method", "none"},
      "", Utf8Text(dir.Path()));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kDone);
  // One message for each of the first two lines and none for the third, whose final CR does not
  // get into the password either. Neither message changes the status.
  EXPECT_EQ(r.err,
            "tollvane-cli: list.txt: line 1 holds a NUL byte (0x00), which is taken as it "
            "stands\n"
            "tollvane-cli: list.txt: line 2 holds a CR (0x0D) that ends no line, which is "
            "dropped\n");
  // The name needs an explicit length of 3 here as well, or the expected text would lose the NUL
  // and the B.
  EXPECT_EQ(ReadFile(dir.File("0004F2000001.dat")),
            (TPhone{"0004F2000001", std::string("A\0B", 3), "201", "p1"}).DeviceText());
  EXPECT_EQ(ReadFile(dir.File("0004F2000002.dat")),
            (TPhone{"0004F2000002", "CD", "202", "p2"}).DeviceText());
  EXPECT_EQ(ReadFile(dir.File("0004F2000003.dat")),
            (TPhone{"0004F2000003", "E", "203", "p3"}).DeviceText());
}

TEST_F(CliTest, DefaultKeyComesFromTheSettingsFile) {
  // The fixture names the settings folder but does not create it, so the test makes it before
  // writing the file.
  std::filesystem::create_directories(dir.Path() / "config/tollvane");
  dir.Write("config/tollvane/tollvane.conf", "[General]\nDefaultKey=Tr33top\n");
  ASSERT_EQ(Cli(Generate("generate", "BLOCKLIST.TXT", "rc4")).status, 0);
  dir.Write("k", "Tr33top");
  // Decrypting with the same key given by file proves that generate took it from the settings:
  // under the preset key this would end with status 2.
  EXPECT_EQ(
      Cli({"decrypt", "--method", "rc4", "--key-file", dir.File("k"), dir.File("0004F2C0FFEE.dat")})
          .status,
      0);
}

TEST_F(CliTest, UsageErrors) {
  dir.Write("long.key", "123456789\n");
  const std::string t = dir.File("Standardcfg.dat");
  const std::string m = dir.File("MACLIST.TXT");
  // Covers no command, an unknown one, a missing template, an unknown method, the key given on the
  // command line, a key of nine characters, a key file that was never made, decrypt without a
  // usable method, and thread counts that are out of range, not numbers or empty.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"generate", "--maclist", m},
      {"generate", "--template", t, "--maclist", m, "--method", "aes"},
      {"generate", "--template", t, "--maclist", m, "--key", "Fjord572"},
      {"generate", "--template", t, "--maclist", m, "--key-file", dir.File("long.key")},
      {"generate", "--template", t, "--maclist", m, "--key-file", dir.File("nokey")},
      {"decrypt", "--method", "none", t},
      {"decrypt", t},
      {"generate", "--template", t, "--maclist", m, "--jobs", "257"},
      {"check", "--template", t, "--maclist", m, "-j", "two"},
      {"check", "--template", t, "--maclist", m, "--jobs=-1"},
      {"generate", "--template", t, "--maclist", m, "--jobs="},
  };
  // Taken before the first case, so that a command which did some work before noticing its bad
  // arguments would show up as a changed folder.
  const auto before = FolderContents(dir.Path());
  for (const auto& args : cases) {
    const TProcessResult r = Cli(args);
    EXPECT_EQ(r.status, 64) << (args.empty() ? "" : args[0]) << " " << r.err;
    EXPECT_NE(r.err, "");
  }
  EXPECT_EQ(FolderContents(dir.Path()), before);
  // The number must fill the whole argument: reading 1 and ignoring the x would start a run with
  // one thread.
  EXPECT_EQ(Cli({"check", "--template", t, "--maclist", m, "-j", "1x"}).err,
            "tollvane-cli: --jobs: '1x' is not a number of threads from 0 to 256\n"
            "Try 'tollvane-cli --help' for more information.\n");
  for (const std::string help : {"--help", "generate --help", "check --help", "decrypt --help"}) {
    std::vector<std::string> args;
    // Splits at spaces: "generate --help" gives e = 8 and "generate", then s = 9 finds no further
    // space, so e becomes 15 and "--help" is added. The next s is 16, past the end, and the loop
    // stops.
    for (std::size_t s = 0, e; s < help.size(); s = e + 1) {
      e = help.find(' ', s);
      if (e == std::string::npos) e = help.size();
      args.push_back(help.substr(s, e - s));
    }
    const TProcessResult r = Cli(args);
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_NE(r.out.find("--"), std::string::npos) << help;
  }
  EXPECT_EQ(Cli({"--version"}).out, "tollvane-cli 1.5.2\n");
}

}  // namespace
}  // namespace tollvane
