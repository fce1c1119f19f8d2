// tollvane-cli as a Unix tool: exit statuses and reasons for inputs it cannot
// use, standard input, check agreeing with generate, the duplicate report,
// and the conventions of its options and help.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_access.h"
#include "tests/cli/run_process.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunProcess;
using testing::TProcessResult;
using testing::TScratchDir;

const std::string kCli = TOLLVANE_CLI_PATH;
const std::string kExamples = TOLLVANE_EXAMPLES_DIR;
const std::string kDone = "# Done ! \r\n";
const std::string kTemplateMissing =
    "Standard configuration file does not exist, please check it !!!\r\n";
const std::string kMacListMissing = "MAC list file does not exist, please check it !!!\r\n";

class CliConventionsTest : public ::testing::Test {
 protected:
  CliConventionsTest() {
    fs::copy(kExamples, dir.Path(), fs::copy_options::recursive);
    env = {testing::SettingsFolderVariable(dir.File("config"))};
    dir.Write("test.key", "T3st-key\n");  // not the preset, which would draw a warning
  }
  TProcessResult Cli(std::vector<std::string> args, const std::string& input = "") {
    return RunProcess(kCli, args, input, env);
  }
  std::vector<std::string> Args(const std::string& command, const std::string& templatePath,
                                const std::string& list, const std::string& method = "none") {
    return {command,    "--template", templatePath, "--maclist",         list,
            "--method", method,       "--key-file", dir.File("test.key")};
  }
  // The device files of the scratch folder, by name.
  std::vector<std::string> DeviceFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
      if (e.path().extension() == ".dat" && e.path().filename() != "Standardcfg.dat") {
        names.push_back(e.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  TScratchDir dir;
  std::vector<std::string> env;
};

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
    for (const std::string command : {"generate", "check"}) {
      SCOPED_TRACE(command + " " + c.templatePath + " " + c.list);
      const TProcessResult r = Cli(Args(command, c.templatePath, c.list));
      EXPECT_EQ(r.out, c.log + kDone);  // the log is as it always was
      EXPECT_TRUE(r.err.starts_with("tollvane-cli: " + c.reason + "\n")) << r.err;
      EXPECT_EQ(r.status, 2);
    }
  }
  EXPECT_EQ(DeviceFiles(), std::vector<std::string>{});
}

TEST_F(CliConventionsTest, AnAbortedRunIsStatusTwoForGenerateAndCheck) {
  dir.Write("aborted.txt", "#New\nMACID=0004F2C0FFEE\nx=1\nEND\nMACID=0004F2C0FFEZ\nEND\n");
  const std::string log =
      "Line parse error on line:5 >>> MAC address contain non digital character !!!\r\n";
  for (const std::string command : {"check", "generate"}) {
    const TProcessResult r =
        Cli(Args(command, dir.File("Standardcfg.dat"), dir.File("aborted.txt")));
    EXPECT_EQ(r.out, log) << command;
    EXPECT_EQ(r.status, 2) << command;
  }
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
  const std::string longPrefix(260, 'p');
  for (const std::string method : {"none", "rc4", "des"}) {
    SCOPED_TRACE(method);
    auto args = Args("check", dir.File("Standardcfg.dat"), dir.File("list.txt"), method);
    args.insert(args.end(), {"--prefix", longPrefix});
    const TProcessResult check = Cli(args);
    args[0] = "generate";
    const TProcessResult generate = Cli(args);
    EXPECT_EQ(check.out, generate.out);
    EXPECT_EQ(check.status, generate.status);
    const std::string reason = "tollvane-cli: " + dir.File(longPrefix + "0004F2A1B2C3.dat") + ": " +
                               ErrorText(ENAMETOOLONG) + "\n";
    EXPECT_TRUE(check.err.starts_with(reason)) << check.err;
    EXPECT_EQ(generate.err, reason);
    EXPECT_EQ(generate.status, method == "des" ? 2 : 1);
  }
  EXPECT_EQ(DeviceFiles(), std::vector<std::string>{});
}

TEST_F(CliConventionsTest, TheDuplicateReportCountsTelephonesNotWrites) {
  const struct {
    std::string list, report;
  } cases[] = {
      // One telephone in two letter cases.
      {"AABBCCDDEEFF,A,1,1,p\naabbccddeeff,B,2,2,q\n",
       "MAC address AABBCCDDEEFF has 2 entries in the list\n"},
      // A block closed by END and then an empty line is one entry.
      {"#New\nMACID=AABBCCDDEEFF\nx=1\nEND\n\nMACID=001122334455\nEND\n",
       "No MAC address occurs more than once.\n"},
      // Two blocks of one telephone are two.
      {"#New\nMACID=AABBCCDDEEFF\nEND\nMACID=aabbccddeeff\nEND\n",
       "MAC address AABBCCDDEEFF has 2 entries in the list\n"},
  };
  for (const auto& c : cases) {
    dir.Write("list.txt", c.list);
    const TProcessResult r = Cli(Args("check", dir.File("Standardcfg.dat"), dir.File("list.txt")));
    EXPECT_TRUE(r.err.ends_with(c.report)) << c.list << "\n" << r.err;
  }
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
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(DeviceFiles(), std::vector<std::string>{});
}

TEST_F(CliConventionsTest, HelpNamesItsPlaceholdersAndEndsWithTheExitStatuses) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"generate", "--help"}, {"check", "--help"}, {"decrypt", "--help"}}) {
    const TProcessResult r = Cli(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(
        r.out.ends_with("  78  the settings file cannot be used (its path and the reason on "
                        "standard error)\n"))
        << r.out;
    if (args.size() == 2 && args[0] != "decrypt") {
      for (const std::string placeholder :
           {"--template FILE", "--maclist FILE", "--prefix TEXT", "--key-file FILE"}) {
        EXPECT_NE(r.out.find(placeholder), std::string::npos) << placeholder;
      }
    }
  }
  const TProcessResult usage = Cli({"generate", "--template", "x", "--maclist", "y", "--bogus"});
  EXPECT_EQ(usage.status, 64);
  EXPECT_TRUE(usage.err.starts_with("tollvane-cli: ")) << usage.err;
}

}  // namespace
}  // namespace tollvane
