// tollvane-cli as a Unix tool: exit statuses and reasons for inputs it cannot
// use, standard input, check agreeing with generate, the duplicate report,
// and the conventions of its options and help.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_access.h"
#include "tests/cli/cli_fixture.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Fixture for running tollvane-cli against a scratch folder and judging status, stdout and stderr
// separately. GoogleTest builds a new one for each test, so the examples and the key file are put
// in place anew. Tests then build a command line with Args, run it through Cli and use DeviceFiles
// to see what reached the disk.
class CliConventionsTest : public TCliTest {
 protected:
  // Several tests compare stderr as a whole or by how it begins, so a key that drew a warning
  // would break them even where the behaviour under test is right.
  CliConventionsTest() {
    CopyExamples();
    dir.Write("test.key", "T3st-key\n");  // not the preset, which would draw a warning
  }
  // The command stays at index 0 and options can be appended at the end. Tests rely on both: they
  // overwrite args[0] to run the same arguments under the other command. The key file is passed
  // even with method "none", so switching methods changes one value only.
  std::vector<std::string> Args(const std::string& command, const std::string& templatePath,
                                const std::string& list, const std::string& method = "none") {
    return {command,    "--template", templatePath, "--maclist",         list,
            "--method", method,       "--key-file", dir.File("test.key")};
  }
  // The device files of the scratch folder, by name.
  std::vector<std::string> DeviceFiles() const {
    // Looks at the scratch folder itself, not below it. The template shares the .dat extension and
    // is left out by name, so an empty result means no device file was written, prefixed names
    // such as "x-....dat" included.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
      if (e.path().extension() == ".dat" && e.path().filename() != "Standardcfg.dat") {
        names.push_back(e.path().filename().string());
      }
    }
    // Directory iteration has no defined order, so the names are sorted to let tests compare
    // against a fixed vector.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Covers a missing path and a folder given as a file, for the template and then for the MAC list.
// In each case the other input is good, so the reason can come from one input only.
TEST_F(CliConventionsTest, InputsThatCannotBeReadFailTheRunWithTheirReason) {
  const std::string t = dir.File("Standardcfg.dat");
  const std::string m = dir.File("MACLIST.TXT");
  const std::string missing = dir.File("nope");
  const std::string folder = dir.Path().string();
  const struct {
    std::string templatePath, list, log, reason;
  } cases[] = {
      {missing, m, kTemplateMissing, missing + ": " + ErrorText(ENOENT)},
      {folder, m, kTemplateMissing, folder + ": " + ErrorText(EISDIR)},
      {t, missing, kMacListMissing, missing + ": " + ErrorText(ENOENT)},
      {t, folder, kMacListMissing, folder + ": " + ErrorText(EISDIR)},
  };
  for (const auto& c : cases) {
    // Both commands must give the same log, reason and status, so check predicts a generate that
    // cannot start.
    for (const std::string command : {"generate", "check"}) {
      SCOPED_TRACE(command + " " + c.templatePath + " " + c.list);
      const TProcessResult r = Cli(Args(command, c.templatePath, c.list));
      // Stdout still ends with kDone although the run failed; the failure shows only in stderr and
      // in the status.
      EXPECT_EQ(r.out, c.log + kDone);  // the log is as it always was
      // Only the beginning is compared, which leaves room for further lines on stderr after the
      // reason.
      EXPECT_TRUE(r.err.starts_with("tollvane-cli: " + c.reason + "\n")) << r.err;
      EXPECT_EQ(r.status, 2);
    }
  }
  // Checked once after all eight runs, since a file left by any of them would still be there.
  EXPECT_EQ(DeviceFiles(), std::vector<std::string>{});
}

TEST_F(CliConventionsTest, AnAbortedRunIsStatusTwoForGenerateAndCheck) {
  // The second MACID ends in Z, which is no hexadecimal digit, and stands on the fifth line of the
  // list, hence LogLine(5, ...). The block before it is complete and valid, so there is something
  // to write before the abort.
  dir.Write("aborted.txt", "#New\nMACID=0004F2C0FFEE\nx=1\nEND\nMACID=0004F2C0FFEZ\nEND\n");
  const std::string log = LogLine(5, " >>> MAC address contain non digital character !!!\r\n");
  // check goes first, while the folder holds no device file; generate would leave 0004F2C0FFEE.dat
  // behind for it to find.
  for (const std::string command : {"check", "generate"}) {
    const TProcessResult r =
        Cli(Args(command, dir.File("Standardcfg.dat"), dir.File("aborted.txt")));
    // The whole log is the abort line: unlike a run whose input cannot be read, an aborted one
    // does not end with kDone.
    EXPECT_EQ(r.out, log) << command;
    EXPECT_EQ(r.status, 2) << command;
  }
  // The block finished before the bad address keeps its file; an abort does not undo what was
  // written.
  EXPECT_EQ(DeviceFiles(), std::vector<std::string>{"0004F2C0FFEE.dat"});
}

TEST_F(CliConventionsTest, StandardInputServesOneOptionAtATime) {
  const std::string t = dir.File("Standardcfg.dat");
  const std::string m = dir.File("MACLIST.TXT");
  // The MAC list from standard input: the same log as from the file.
  const TProcessResult piped = Cli(Args("check", t, "-"), ReadFile(m));
  const TProcessResult named = Cli(Args("check", t, m));
  EXPECT_EQ(piped.out, named.out);
  EXPECT_EQ(piped.status, named.status);
  // Also leaves DES-encrypted device files in the folder, which the decrypt steps below read. Its
  // log is compared with that of a check using method "none", so the log must not depend on the
  // method here.
  const TProcessResult generated = Cli(Args("generate", t, "-", "des"), ReadFile(m));
  EXPECT_EQ(generated.out, named.out);

  // A device file that run encrypted, from standard input: the same text as
  // from the file.
  const std::string device = dir.File("0004F2A1B2C3.dat");
  const std::string key = dir.File("test.key");
  const TProcessResult fromFile = Cli({"decrypt", "--method", "des", "--key-file", key, device});
  EXPECT_EQ(fromFile.status, 0) << fromFile.err;
  const TProcessResult fromInput =
      Cli({"decrypt", "--method", "des", "--key-file", key, "-"}, ReadFile(device));
  EXPECT_EQ(fromInput.out, fromFile.out);
  EXPECT_EQ(fromInput.status, 0);
  // The DES file is offered as RC4 on purpose. The message has to say "standard input" where a
  // path would otherwise stand.
  const TProcessResult notDevice =
      Cli({"decrypt", "--method", "rc4", "--key-file", key, "-"}, ReadFile(device));
  EXPECT_EQ(notDevice.err,
            "tollvane-cli: standard input: Not an RC4 device file: it does not begin with "
            "\"$EN4\"\n");

  // Two readers of standard input, or the template from it: usage errors.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"generate", "--template", t, "--maclist", "-", "--key-file", "-"},
       "tollvane-cli: only one of --key-file and --maclist can read standard input\n"},
      {{"check", "--template", t, "--maclist", "-", "--key-file", "-"},
       "tollvane-cli: only one of --key-file and --maclist can read standard input\n"},
      {{"decrypt", "--method", "des", "--key-file", "-", "-"},
       "tollvane-cli: only one of --key-file and INPUT can read standard input\n"},
      {{"generate", "--template", "-", "--maclist", m},
       "tollvane-cli: --template cannot be '-': the device files go to the template's folder\n"},
  };
  // Input is supplied each time, so a refusal cannot be put down to an empty stream. Stderr is
  // compared whole: these messages come without the "Try ... --help" hint that other usage errors
  // carry.
  for (const auto& c : refused) {
    const TProcessResult r = Cli(c.args, "Fjord572\n");
    EXPECT_EQ(r.status, 64) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CliConventionsTest, CheckForeseesNamesTooLongAsGenerateMeetsThem) {
  // One telephone with a prefix that makes its file name too long for any
  // file system, one with a name that fits.
  dir.Write("list.txt", "0004F2A1B2C3,A,1,1,p\n");
  // With the 12 digits and ".dat" the name comes to 260 + 16 = 276 characters, beyond the usual
  // limit of 255.
  const std::string longPrefix(260, 'p');
  for (const std::string method : {"none", "rc4", "des"}) {
    SCOPED_TRACE(method);
    auto args = Args("check", dir.File("Standardcfg.dat"), dir.File("list.txt"), method);
    args.insert(args.end(), {"--prefix", longPrefix});
    const TProcessResult check = Cli(args);
    // Only the command changes, so any difference between the two results comes from check and not
    // from the arguments.
    args[0] = "generate";
    const TProcessResult generate = Cli(args);
    EXPECT_EQ(check.out, generate.out);
    EXPECT_EQ(check.status, generate.status);
    const std::string reason = "tollvane-cli: " + dir.File(longPrefix + "0004F2A1B2C3.dat") + ": " +
                               ErrorText(ENAMETOOLONG) + "\n";
    // check may follow the reason with its duplicate report, so only the start is compared;
    // generate has no duplicates to report here and must print the reason alone.
    EXPECT_TRUE(check.err.starts_with(reason)) << check.err;
    EXPECT_EQ(generate.err, reason);
    // The same failure gives 2 with DES and 74 with the other methods. The comparison of statuses
    // above holds check to the same split.
    EXPECT_EQ(generate.status, method == "des" ? 2 : 74);
  }
  EXPECT_EQ(DeviceFiles(), std::vector<std::string>{});
}

TEST_F(CliConventionsTest, TheDuplicateReportCountsTelephonesNotWrites) {
  const struct {
    std::string list, report;
  } cases[] = {
      // One telephone in two letter cases.
      {"AABBCCDDEEFF,A,1,1,p\naabbccddeeff,B,2,2,q\n",
       "MAC address AABBCCDDEEFF has 2 entries in the list (also as aabbccddeeff)\n"},
      // A block closed by END and then an empty line is one entry.
      {"#New\nMACID=AABBCCDDEEFF\nx=1\nEND\n\nMACID=001122334455\nEND\n",
       "No MAC address occurs more than once.\n"},
      // Two blocks of one telephone are two.
      {"#New\nMACID=AABBCCDDEEFF\nEND\nMACID=aabbccddeeff\nEND\n",
       "MAC address AABBCCDDEEFF has 2 entries in the list (also as aabbccddeeff)\n"},
      // In the order of the addresses, each as first spelled.
      {"aAbBcCdDeEfF,A,1,1,p\n001122334455,B,2,2,q\nAABBCCDDEEFF,C,3,3,r\n"
       "001122334455,D,4,4,s\naabbccddeeff,E,5,5,t\n",
       "MAC address 001122334455 has 2 entries in the list\n"
       "MAC address aAbBcCdDeEfF has 3 entries in the list (also as AABBCCDDEEFF, "
       "aabbccddeeff)\n"},
  };
  // check writes no device files, so one folder and one list name serve all cases. The report is
  // the last thing on stderr, hence ends_with.
  for (const auto& c : cases) {
    dir.Write("list.txt", c.list);
    const TProcessResult r = Cli(Args("check", dir.File("Standardcfg.dat"), dir.File("list.txt")));
    EXPECT_TRUE(r.err.ends_with(c.report)) << c.list << "\n" << r.err;
  }
  // generate writes a file for each spelling (a case-sensitive folder tells
  // them apart) and says so, as check does; a telephone listed twice in one
  // spelling it leaves to the log's "exist" line.
  dir.Write("list.txt",
            "AABBCCDDEEFF,A,1,1,p\naabbccddeeff,B,2,2,q\n001122334455,C,3,3,r\n"
            "001122334455,D,4,4,s\n");
  const TProcessResult r = Cli(Args("generate", dir.File("Standardcfg.dat"), dir.File("list.txt")));
  EXPECT_EQ(r.status, 1);
  // The exact match also proves that 001122334455, listed twice in one spelling, is not mentioned
  // on stderr.
  EXPECT_EQ(r.err, "MAC address AABBCCDDEEFF has 2 entries in the list (also as aabbccddeeff)\n");
  EXPECT_TRUE(fs::exists(dir.File("AABBCCDDEEFF.dat")));
  EXPECT_TRUE(fs::exists(dir.File("aabbccddeeff.dat")));
}

TEST_F(CliConventionsTest, DryRunIsCheckAndCheckTakesEveryOptionOfGenerate) {
  const std::string t = dir.File("Standardcfg.dat");
  const std::string m = dir.File("MACLIST.TXT");
  auto checkArgs = Args("check", t, m, "rc4");
  checkArgs.insert(checkArgs.end(), {"--prefix", "x-", "--summary"});
  const TProcessResult check = Cli(checkArgs);
  for (const std::string flag : {"--dry-run", "-n"}) {
    auto dryArgs = checkArgs;
    dryArgs[0] = "generate";
    dryArgs.push_back(flag);
    const TProcessResult dry = Cli(dryArgs);
    EXPECT_EQ(dry.out, check.out) << flag;
    EXPECT_EQ(dry.err, check.err) << flag;
    EXPECT_EQ(dry.status, check.status) << flag;
  }
  // Pins the status the dry runs were compared with, so that three equal but wrong results cannot
  // pass.
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(DeviceFiles(), std::vector<std::string>{});
}

TEST_F(CliConventionsTest, HelpFitsEightyColumnsAndListsEachCommandsOwnStatuses) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> statuses;  // the status lines, in order; none for the top level
  } cases[] = {
      {{"--help"}, {}},
      {{"help"}, {}},
      {{"generate", "--help"}, {"0", "1", "2", "3", "64", "74", "78", "129", "130", "143"}},
      {{"help", "generate"}, {"0", "1", "2", "3", "64", "74", "78", "129", "130", "143"}},
      {{"check", "--help"}, {"0", "1", "2", "3", "64", "74", "78", "129", "130", "143"}},
      {{"decrypt", "--help"}, {"0", "1", "2", "64", "78"}},
      {{"import", "--help"}, {"0", "1", "64", "65", "74"}},
  };
  const std::string top = Cli({"--help"}).out;
  for (const auto& c : cases) {
    const TProcessResult r = Cli(c.args);
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> statuses;
    bool inStatuses = false;
    // Walks the help line by line, checking each line's width without its newline and collecting
    // the statuses once the "Exit status" heading has been seen.
    for (std::size_t at = 0, end; at < r.out.size(); at = end + 1) {
      end = r.out.find('\n', at);
      const std::string line = r.out.substr(at, end - at);
      EXPECT_LE(line.size(), 80u) << line;
      if (line.starts_with("Exit status")) {
        inStatuses = true;
      } else if (inStatuses && line.size() > 4 && line[2] != ' ') {
        // A status starts in the third column, while a wrapped description has a space there and
        // is skipped. The number runs up to the next space, so "  129 ..." gives "129".
        statuses.push_back(line.substr(2, line.find(' ', 2) - 2));
      }
    }
    EXPECT_EQ(statuses, c.statuses) << r.out;
    if (c.args.front() == "help" && c.args.size() == 1) {
      EXPECT_EQ(r.out, top);
    }
    // Matches "help generate" and "check --help". "generate --help" ends in another word and is
    // not matched, but the comparison after the loop ties its text to that of "help generate".
    if (c.args.back() == "generate" || c.args.front() == "check") {
      for (const std::string placeholder : {"--template FILE", "--maclist FILE", "--prefix TEXT",
                                            "--key-file FILE", "-q,--quiet", "-n,--dry-run"}) {
        EXPECT_NE(r.out.find(placeholder), std::string::npos) << placeholder;
      }
    }
    if (c.args.front() == "decrypt" || c.args.front() == "import") {
      EXPECT_NE(r.out.find("-o,--output FILE"), std::string::npos);
    }
  }
  EXPECT_EQ(Cli({"help", "generate"}).out, Cli({"generate", "--help"}).out);
  EXPECT_EQ(Cli({"-V"}).out, Cli({"--version"}).out);
}

// One line in the tool's own voice, then the hint; an unknown name comes
// before a missing option; nothing is written.
TEST_F(CliConventionsTest, UsageErrorsSpeakInTheToolsOwnVoice) {
  const std::string t = dir.File("Standardcfg.dat");
  const std::string m = dir.File("MACLIST.TXT");
  // Some command lines hold two mistakes, to fix which one is reported: "check --maclist m
  // --temlate t" also lacks --template, yet the unknown option wins. For "--key=..." the message
  // names the option without its value. The list of methods differs by command, as decrypt does
  // not take "none".
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"gen"}, "unknown command 'gen' (did you mean 'generate'?)"},
      {{"chekc", "--template", t}, "unknown command 'chekc' (did you mean 'check'?)"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"help", "decrpyt"}, "unknown command 'decrpyt' (did you mean 'decrypt'?)"},
      {{}, "a command is required: generate, check, decrypt, encrypt or import"},
      {{"generate", "--bogus"}, "unknown option '--bogus'"},
      {{"check", "--maclist", m, "--temlate", t},
       "unknown option '--temlate' (did you mean "
       "'--template'?)"},
      {{"generate", "--template", t, "--maclist", m, "--key=Fjord572"},
       "unknown option '--key' (did you mean '--key-file'?)"},
      {{"decrypt", "--method", "des", "a", "b"}, "unexpected argument 'b'"},
      {{"generate", "--maclist", m}, "generate: --template is required"},
      {{"decrypt", "--method", "rc4"}, "decrypt: INPUT is required"},
      {{"import", "-o", "list.txt"}, "import: --csv is required"},
      {{"generate", "--template", t, "--maclist", m, "--method"}, "option --method needs a value"},
      {{"check", "--template", t, "--maclist", m, "--method", "aes"},
       "--method: unknown method 'aes' (des, rc4, none)"},
      {{"decrypt", "--method", "none", t}, "--method: unknown method 'none' (des, rc4)"},
      // One command a command line: a second one's name is an argument too many.
      {{"generate", "--template", t, "--maclist", m, "check", "--template", t},
       "unexpected argument 'check'"},
      {{"decrypt", "--method", "des", t, "import", "--csv", dir.File("phones.csv")},
       "unexpected argument 'import'"},
      {{"import", "--csv", dir.File("phones.csv"), "generate"}, "unexpected argument 'generate'"},
  };
  for (const auto& c : cases) {
    const TProcessResult r = Cli(c.args);
    EXPECT_EQ(r.status, 64) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "tollvane-cli: " + c.message + "\nTry 'tollvane-cli --help' for more information.\n");
  }
  EXPECT_EQ(DeviceFiles(), std::vector<std::string>{});
}

// A device file the disk refused is status 74, counted apart from rejected
// lines; a text too long for the cipher is a rejected line.
TEST_F(CliConventionsTest, FilesNotWrittenAreStatus74AndCountedApart) {
  const std::string t = dir.File("Standardcfg.dat");
  // One good telephone, one line that is no entry, and the first line again. With a writable
  // folder this makes 1 written, 1 rejected and 1 existing. Under the prefix "gone/" both attempts
  // fail, so the repeat finds no file and the counts become 2 not written and 0 existing. Status
  // 74 then takes precedence over the 1 that the rejected line alone would give.
  dir.Write("one.txt", "0004F2000001,A,1,1,p\nnot a phone\n0004F2000001,A,1,1,p\n");
  const struct {
    std::string command;
    std::string method;
    std::vector<std::string> more;
    std::string summary;
    int status;
  } cases[] = {
      {"check",
       "none",
       {},
       "1 file to write, 1 line rejected, 0 files cannot be written, 1 file "
       "exists",
       1},
      {"generate",
       "rc4",
       {},
       "1 file written, 1 line rejected, 0 files not written, 1 file "
       "existed",
       1},
      {"check",
       "none",
       {"--prefix", "gone/"},
       "0 files to write, 1 line rejected, "
       "2 files cannot be written, 0 files exist",
       74},
      {"generate",
       "none",
       {"--prefix", "gone/"},
       "0 files written, 1 line rejected, "
       "2 files not written, 0 files existed",
       74},
      {"generate",
       "rc4",
       {"--update", "--prefix", "gone/"},
       "0 files written, 0 updated, 0 unchanged, 1 line rejected, 2 files not written, 0 files "
       "existed",
       74},
      {"check",
       "rc4",
       {"--update", "--prefix", "gone/"},
       "0 to write, 0 to update, 0 unchanged, 1 line rejected, 2 files cannot be written, 0 files "
       "exist",
       74},
  };
  for (const auto& c : cases) {
    auto args = Args(c.command, t, dir.File("one.txt"), c.method);
    args.push_back("--summary");
    args.insert(args.end(), c.more.begin(), c.more.end());
    const TProcessResult r = Cli(args);
    SCOPED_TRACE(c.command + " " + c.method + " " + (c.more.empty() ? "" : c.more.back()));
    EXPECT_EQ(r.status, c.status);
    // The newlines on both sides make the summary match as a whole line, even when it is the first
    // on stderr; without them "0 files written" would also be found inside "10 files written".
    EXPECT_NE(("\n" + r.err).find("\n" + c.summary + "\n"), std::string::npos) << r.err;
    // Clears what a generate case wrote, so that the next case does not find the file already
    // there. Removing a file that does not exist is no error.
    fs::remove(dir.File("0004F2000001.dat"));
  }
  // Too long for RC4: a rejected line, status 1.
  dir.Write("big.cfg", std::string(30000, 'x') + "\n");
  auto args = Args("generate", dir.File("big.cfg"), dir.File("one.txt"), "rc4");
  args.push_back("--summary");
  const TProcessResult tooLong = Cli(args);
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_TRUE(tooLong.err.ends_with(
      "0 files written, 3 lines rejected, 0 files not written, 0 files existed\n"))
      << tooLong.err;
}

}  // namespace
}  // namespace tollvane
