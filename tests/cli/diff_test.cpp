// --diff: the plain text of every device file an update changes, as a unified
// diff on standard output, passwords masked; the log on standard error.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/terminal_run.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Runs the command line tool in a scratch folder and compares the unified diff it prints with text
// built by hand, for new, changed and undecryptable device files. The fixture writes two keys and
// a template, WriteList turns phones into the list file, and Args puts together a command line
// that always has --update and --diff. The tests depend on what earlier runs left in the folder:
// generate creates or updates device files, while check leaves them alone, so a check can be
// repeated on the same state.
TPhone Phone(int i, const std::string& password) {
  return {TestMac(i), "Phone " + std::to_string(i), "10" + std::to_string(i), password};
}

class DiffTest : public TCliTest {
 protected:
  // Two keys, so that a run can meet files written under the other one, and a template whose
  // ph1Realm1Active line is where a phone's account lines go in.
  DiffTest() {
    dir.Write("key", kTestKey + "\n");
    dir.Write("other.key", "0ther-k!\n");
    dir.Write("std.cfg", "a=1\nph1Realm1Active=1\nb=2\n");
  }
  // Replaces the whole list, so a test that adds or alters one phone passes all of them again.
  void WriteList(const std::vector<TPhone>& phones) {
    std::string list;
    for (const TPhone& phone : phones) list += phone.ListLine();
    dir.Write("list.txt", list);
  }
  // The key file is named even for the method none, so one helper serves every method; `more` goes
  // after --diff.
  std::vector<std::string> Args(const std::string& command, const std::string& method,
                                std::vector<std::string> more = {},
                                const std::string& key = "key") {
    std::vector<std::string> args{
        command,      "--update",           "--template", dir.File("std.cfg"),
        "--maclist",  dir.File("list.txt"), "--method",   method,
        "--key-file", dir.File(key),        "--diff"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // A device file is named after its MAC address and lies beside the template, where generate puts
  // it.
  std::string Device(int i) const { return dir.File(TestMac(i) + ".dat"); }
};

// A changed template line, a changed password, a new telephone and one left
// as it was: the diff shows the first three, never a password.
TEST_F(DiffTest, ChangedFilesShowTheirLinesAndNoPassword) {
  for (const std::string method : {"none", "rc4", "des"}) {
    SCOPED_TRACE(method);
    // The previous round left files in another method and phone 3 already written. With them gone,
    // generate starts afresh and phone 3 counts as new again.
    for (int i = 1; i <= 3; ++i) fs::remove(Device(i));
    dir.Write("std.cfg", "a=1\nph1Realm1Active=1\nb=2\n");
    WriteList({Phone(1, "old-secret"), Phone(2, "kept-secret")});
    ASSERT_EQ(Cli(Args("generate", method)).status, 0);
    // Phone 2 keeps its password, but the template change below alters its last line. These bytes
    // therefore show later whether check wrote to the file.
    const std::string unchanged = ReadFile(Device(2));

    WriteList({Phone(1, "new-secret"), Phone(2, "kept-secret"), Phone(3, "third-secret")});
    dir.Write("std.cfg", "a=1\nph1Realm1Active=1\nb=3\n");
    const std::string one = Device(1);
    const std::string two = Device(2);
    const std::string three = Device(3);
    const bool rc4 = method == "rc4";  // one line more: "$TXT" first
    const std::string expected =
        "--- " + one + "\n+++ " + one + "\n@@ -" + (rc4 ? "4,5 +4,5" : "3,5 +3,5") +
        " @@\n ph1Realm1DisplayName=Phone 1\n ph1Realm1UserName=101\n"
        " ph1Realm1RegisterName=101\n-ph1Realm1RegisterPass=********\n-b=2\n"
        "+ph1Realm1RegisterPass=********\n+b=3\n" +
        "--- " + two + "\n+++ " + two + "\n@@ -" + (rc4 ? "5,4 +5,4" : "4,4 +4,4") +
        " @@\n ph1Realm1UserName=102\n ph1Realm1RegisterName=102\n"
        " ph1Realm1RegisterPass=********\n-b=2\n+b=3\n" +
        "--- /dev/null\n+++ " + three + "\n@@ -0,0 +1," + (rc4 ? "8" : "7") + " @@\n" +
        (rc4 ? "+$TXT\n" : "") +
        "+a=1\n+ph1Realm1Active=1\n+ph1Realm1DisplayName=Phone 3\n+ph1Realm1UserName=103\n"
        "+ph1Realm1RegisterName=103\n+ph1Realm1RegisterPass=********\n+b=3\n";
    // The very same from check, which writes nothing, and from generate.
    const TProcessResult check = Cli(Args("check", method));
    EXPECT_EQ(check.out, expected);
    EXPECT_EQ(check.status, 0);
    // Phone 3 is the one to write, phones 1 and 2 are the two to update. Only check prints these
    // counts; generate below logs just kDone.
    EXPECT_EQ(check.err, kDone +
                             "1 to write, 2 to update, 0 unchanged, 0 lines rejected, 0 files "
                             "cannot be written, 0 files exist\nNo MAC address occurs more than "
                             "once.\n");
    EXPECT_EQ(ReadFile(Device(2)), unchanged);
    EXPECT_FALSE(fs::exists(three));
    const TProcessResult generate = Cli(Args("generate", method));
    EXPECT_EQ(generate.out, expected);
    EXPECT_EQ(generate.err, kDone);  // the log, on standard error
    EXPECT_EQ(generate.status, 0);
    // Every password in this test ends in "secret", so one search covers the old and the new
    // values.
    EXPECT_EQ(generate.out.find("secret"), std::string::npos);
    // Nothing left to change: nothing shown.
    const TProcessResult again = Cli(Args("check", method));
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.status, 0);
  }
}

// --show-secrets shows them; every line whose key holds "pass" or "key" is
// masked, not only the list's.
TEST_F(DiffTest, SecretsAreShownOnlyWhenAskedFor) {
  // adminPassword and provKey differ in case from "pass" and "key", and keypad merely begins with
  // "key": the match ignores case and takes any part of the name.
  dir.Write("std.cfg", "a=1\nph1Realm1Active=1\nadminPassword=root1\nprovKey=k1\nkeypad=x\n");
  WriteList({Phone(1, "s1")});
  const std::string one = Device(1);
  // Nine lines: two from the template, four account lines put in after ph1Realm1Active, then the
  // other three from the template. The head stops before the first secret, so both expectations
  // can share it.
  const std::string head = "--- /dev/null\n+++ " + one +
                           "\n@@ -0,0 +1,9 @@\n+a=1\n"
                           "+ph1Realm1Active=1\n+ph1Realm1DisplayName=Phone 1\n"
                           "+ph1Realm1UserName=101\n+ph1Realm1RegisterName=101\n";
  EXPECT_EQ(Cli(Args("check", "none")).out,
            head +
                "+ph1Realm1RegisterPass=********\n+adminPassword=********\n"
                "+provKey=********\n+keypad=********\n");
  // The check above wrote no file, so this run also sees a new phone and prints the same head.
  EXPECT_EQ(Cli(Args("check", "none", {"--show-secrets"})).out,
            head + "+ph1Realm1RegisterPass=s1\n+adminPassword=root1\n+provKey=k1\n+keypad=x\n");
}

// An old file that the run's key (or method) does not decrypt: one line says
// so in place of its diff, and the update goes on.
TEST_F(DiffTest, AnOldFileThatCannotBeDecryptedIsOneLine) {
  WriteList({Phone(1, "s1")});
  ASSERT_EQ(Cli(Args("generate", "rc4", {}, "other.key")).status, 0);
  const TProcessResult wrongKey = Cli(Args("check", "rc4"));
  EXPECT_EQ(wrongKey.out, Device(1) +
                              ": the old file cannot be decrypted with the key of this run "
                              "(Wrong key, or not a device file: the text does not begin with "
                              "\"$TXT\")\n");
  EXPECT_EQ(wrongKey.status, 0);
  // The check left the rc4 file in place, so generate now meets it with another cipher.
  const TProcessResult wrongMethod = Cli(Args("generate", "des"));
  // Only the path is compared, not the reason. This also rules out empty output, for which the
  // next expectation would hold: find gives npos, and size() - 1 wraps to the same value.
  EXPECT_EQ(wrongMethod.out.substr(0, Device(1).size() + 2), Device(1) + ": ");
  EXPECT_EQ(wrongMethod.out.find('\n'), wrongMethod.out.size() - 1);
  EXPECT_EQ(wrongMethod.status, 0);
}

// Coloured on a terminal, unless NO_COLOR is set; never into a pipe. --diff
// takes --update, and not --json.
TEST_F(DiffTest, ColoursOnlyOnATerminalAndUsageErrors) {
  WriteList({Phone(1, "s1")});
  const std::vector<std::string> args = Args("check", "none");
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  const std::string one = Device(1);
  const TProcessResult coloured = RunOnTerminal(kCli, args, env, dir.File("err"), 1);
  // Bold for the two file lines, cyan for the hunk line, green for an added line, each reset
  // before its line feed. A prefix is enough to see each colour.
  const std::string head = "\x1b[1m--- /dev/null\x1b[0m\n\x1b[1m+++ " + one +
                           "\x1b[0m\n\x1b[36m@@ -0,0 +1,7 @@\x1b[0m\n\x1b[32m+a=1\x1b[0m\n";
  EXPECT_EQ(coloured.out.substr(0, head.size()), head);
  EXPECT_EQ(coloured.err, kDone +
                              "1 to write, 0 to update, 0 unchanged, 0 lines rejected, 0 files "
                              "cannot be written, 0 files exist\nNo MAC address occurs more "
                              "than once.\n");
  std::vector<std::string> noColour = env;
  noColour.push_back("NO_COLOR=1");
  const TProcessResult plain = RunOnTerminal(kCli, args, noColour, dir.File("err"), 1);
  EXPECT_EQ(plain.out, Cli(args).out);
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);

  const std::string hint = "Try 'tollvane-cli --help' for more information.\n";
  // --json-lines is refused under the name --json, and that message comes without the hint. The
  // test creates no files t and m: the options are refused before either is opened.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"check", "--diff", "--template", dir.File("std.cfg"), "--maclist", dir.File("list.txt")},
       "tollvane-cli: --diff requires --update\n" + hint},
      {{"generate", "--update", "--diff", "--json-lines", "--template", "t", "--maclist", "m"},
       "tollvane-cli: --diff and --json cannot be given together: both print on standard "
       "output\n"},
      {{"check", "--update", "--show-secrets", "--template", "t", "--maclist", "m"},
       "tollvane-cli: --show-secrets requires --diff\n" + hint},
  };
  for (const auto& r : refused) {
    const TProcessResult run = Cli(r.args);
    // 64 is EX_USAGE of sysexits.h, distinct from the 2 of a run that could not do its job.
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.err, r.err);
  }
}

}  // namespace
}  // namespace tollvane
