// The --log file on every system: a slip that names a file of the run itself
// is refused before anything is read or written, and the log takes its name
// at the end of the run, also of one cut short, with nothing else left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

const std::string kUsageFailure = "tollvane-cli: --log ";
const std::string kOwnFile = "; the log needs a file of its own\n";
const std::string kRejected = LogLine(1, " >>> MAC address contain non digital character !!!\r\n");

class LogFileTest : public TCliTest {
 protected:
  LogFileTest() {
    dir.Write("std.cfg", SmallTemplate());
    dir.Write("key", kTestKey + "\n");
    dir.Write("list.txt",
              "0004F2A1B2CX,Bad,1,1,pw\n" + TPhone{TestMac(1), "A", "1", "p"}.ListLine());
    fs::create_directories(Utf8Path(dir.File("config/tollvane")));
    dir.Write("config/tollvane/tollvane.conf", "DefaultKey=" + kTestKey + "\n");
  }
  std::vector<std::string> Args(const std::string& command, const std::string& log,
                                const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args{command,
                                  "--template",
                                  dir.File("std.cfg"),
                                  "--maclist",
                                  dir.File("list.txt"),
                                  "--key-file",
                                  dir.File("key"),
                                  "--log",
                                  log};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
};

// `generate --update --log Standardcfg.dat` emptied the template and then
// wrote every telephone an empty file; `check --log MACLIST.TXT` destroyed
// the list. Each such --log is a usage error now, and the folder stays exactly
// as it was: the template, the list, the key, the settings and the device
// files, spelt as given or another way.
TEST_F(LogFileTest, ALogThatIsAFileOfTheRunIsRefusedBeforeAnythingIsRead) {
  dir.Write(TestMac(1) + ".dat", "an older device file");
  const std::string dot = dir.File(".");
  const struct {
    std::string log;
    std::string what;
    std::vector<std::string> more;
  } cases[] = {
      {dir.File("std.cfg"), "the template", {}},
      {dot + "/std.cfg", "the template", {}},
      {dir.File("list.txt"), "the MAC list", {}},
      {dir.File("key"), "the key file", {}},
      {dir.File("config/tollvane/tollvane.conf"), "the settings file", {}},
      {dir.File(TestMac(1) + ".dat"), "a device file of this run", {}},
      // Not written yet, in another letter case, of a block's MACID line of
      // fewer digits, or of a block before any MACID.
      {dir.File(TestMac(2) + ".dat"), "a device file of this run", {}},
      {dir.File("0004f2a1b2c9.dat"), "a device file of this run", {}},
      {dir.File("0004F2A1B2C.dat"), "a device file of this run", {}},  // MACID=0004F2A1B2C
      {dir.File("p-.dat"), "a device file of this run", {"--prefix", "p-"}},
      {dir.File("sub/p-" + TestMac(3) + ".dat"),
       "a device file of this run",
       {"--prefix", "sub/p-"}},
      {dir.File("out/" + TestMac(3) + ".dat"),
       "a device file of this run",
       {"--output-dir", dir.File("out")}},
  };
  fs::create_directory(Utf8Path(dir.File("sub")));
  fs::create_directory(Utf8Path(dir.File("out")));
  const auto before = FolderContents(dir.Path());
  for (const auto& c : cases) {
    for (const std::string command : {"generate", "check"}) {
      for (const bool update : {false, true}) {
        SCOPED_TRACE(command + (update ? " --update " : " ") + c.log);
        std::vector<std::string> more = c.more;
        if (update) more.push_back("--update");
        const TProcessResult r = Cli(Args(command, c.log, more));
        EXPECT_EQ(r.err, kUsageFailure + c.log + ": is " + c.what + kOwnFile);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 64);
        EXPECT_EQ(FolderContents(dir.Path()), before);
      }
    }
  }
  // A template that is missing is refused the same, and nothing appears.
  const std::string missing = dir.File("missing.cfg");
  std::vector<std::string> args = Args("generate", missing);
  args[2] = missing;
  const TProcessResult r = Cli(args);
  EXPECT_EQ(r.err, kUsageFailure + missing + ": is the template" + kOwnFile);
  EXPECT_EQ(r.status, 64);
  EXPECT_EQ(FolderContents(dir.Path()), before);
  // The device files' folder and prefix alone do not make a device file name.
  for (const std::string& name : std::vector<std::string>{"run.log", "run.dat", "0004F2A1B2C30.dat",
                                                          "p-" + TestMac(1) + ".dat"}) {
    SCOPED_TRACE(name);
    const TProcessResult fine = Cli(Args("check", dir.File(name)));
    EXPECT_EQ(fine.status, 1) << fine.err;
    EXPECT_EQ(ReadFile(dir.File(name)), kRejected + LogLine(2, kExistsDetail) + kDone);
    fs::remove(Utf8Path(dir.File(name)));
  }
}

// A device is never the log, nor what the log would replace.
TEST_F(LogFileTest, ADeviceIsNeverTheLog) {
#ifdef _WIN32
  const std::string device = "NUL";
#else
  const std::string device = "/dev/null";
#endif
  const TProcessResult r = Cli(Args("generate", device));
  EXPECT_EQ(r.err, kUsageFailure + device + ": is a device, not replaced\n");
  EXPECT_EQ(r.status, 64);
  EXPECT_FALSE(fs::exists(Utf8Path(dir.File(TestMac(1) + ".dat"))));
}

// The log takes its name when the run is over: a new file or in place of an
// old one, with nothing else left in the folder. A run cut short (a bad MAC
// address in a block list, a DES file that cannot be created) still leaves
// its log as far as it got, without "# Done ! ".
TEST_F(LogFileTest, TheLogTakesItsNameAtTheEndAlsoOfARunCutShort) {
  dir.Write("block.txt", "$New\nMACID=" + TestMac(7) + "\nEND\nMACID=00112233445Z\nEND\n");
  const std::string log = dir.File("run.log");
  const struct {
    std::string name;
    std::string list;
    std::string out;  // the output folder
    std::string log;
    int status;
  } cases[] = {
      {"a new log", "list.txt", "out", kRejected + kDone, 1},
      {"over the old log", "list.txt", "out", kRejected + kDone, 1},
      {"a block list aborted", "block.txt", "out",
       LogLine(4, " >>> MAC address contain non digital character !!!\r\n"), 2},
      {"a DES file that cannot be created", "list.txt", "out", kRejected, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Utf8Path(dir.File("out")));
    fs::create_directory(Utf8Path(dir.File("out")));
    std::vector<std::string> args = Args("generate", log, {"--output-dir", dir.File(c.out)});
    args[4] = dir.File(c.list);
    if (c.name == "a DES file that cannot be created") {  // a name longer than a folder takes
      args.insert(args.end(), {"--prefix", std::string(250, 'p')});
    }
    if (c.name != "a new log") dir.Write("run.log", "the log of an older run\r\n");
    const TProcessResult r = Cli(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(ReadFile(log), c.log);
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path()))
    names.push_back(Utf8Text(e.path().filename()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"block.txt", "config", "key", "list.txt", "out",
                                             "run.log", "std.cfg"}));
}

}  // namespace
}  // namespace tollvane
