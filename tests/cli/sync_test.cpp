// Files on disk when tollvane-cli says so: the calls that sync them, seen
// through strace, in their order against the log's "# Done ! "; a sync that
// fails, made to fail by strace's fault injection, reported with its reason
// and status 2; and the order in which the files get their names. Skipped
// where strace is missing or may not trace.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "platform/file_access.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_schema.h"
#include "tests/cli/strace.h"
#include "tests/cli/test_jobs.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;

TPhone Phone(int i, const std::string& password = "pw") {
  return {TestMac(i), "Phone " + std::to_string(i), std::to_string(2000 + i), password};
}

class CliSyncTest : public TCliTest {
 protected:
  void SetUp() override {
    strace_ = FindStrace();
    if (const std::string why = WhyNoStrace(strace_); !why.empty()) GTEST_SKIP() << why;
    dir.Write("std.cfg", SmallTemplate());
    dir.Write("key", kTestKey + "\n");
    WriteList("pw");
  }

  void WriteList(const std::string& password) {
    dir.Write("list.txt", Phone(1, password).ListLine() + Phone(2, password).ListLine() +
                              Phone(3, password).ListLine());
  }
  std::vector<std::string> Generate(const std::vector<std::string>& more) const {
    std::vector<std::string> args{"generate",  "--template",         dir.File("std.cfg"),
                                  "--maclist", dir.File("list.txt"), "--method",
                                  "none",      "--key-file",         dir.File("key")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::vector<std::string> Cipher(const std::string& command, const std::string& input,
                                  const std::vector<std::string>& more) const {
    std::vector<std::string> args{command, "--method", "des", "--key-file", dir.File("key"), input};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // Runs tollvane-cli with `args` under strace, which first gets `options`.
  TProcessResult Strace(const std::vector<std::string>& options,
                        const std::vector<std::string>& args) const {
    return RunTraced(strace_, options, kCli, args, env);
  }

  // The sync calls of a run of `args`, in their order, and "done" where the
  // log's "# Done ! " was written.
  std::vector<std::string> SyncCalls(const std::vector<std::string>& args) const {
    const std::string trace = dir.File("trace");
    const TProcessResult run = Strace(SyncTraceOptions(trace), args);
    EXPECT_EQ(run.err, "");
    return SyncCallsIn(trace);
  }

  std::string strace_;
};

TEST_F(CliSyncTest, OneSyncOfTheFileSystemBeforeDoneAndEachReplacementBeforeItsRename) {
  EXPECT_EQ(SyncCalls(Generate({})), (std::vector<std::string>{"syncfs", "done"}));
  // Three files of other bytes, each synced before it takes the old one's name.
  WriteList("new");
  EXPECT_EQ(SyncCalls(Generate({"--update"})),
            (std::vector<std::string>{"fsync", "fsync", "fsync", "syncfs", "done"}));
  WriteList("newer");
  EXPECT_EQ(SyncCalls(Generate({"--update", "--no-sync"})), (std::vector<std::string>{"done"}));
  fs::remove(dir.File(TestMac(1) + ".dat"));
  EXPECT_EQ(SyncCalls(Generate({"--no-sync"})), (std::vector<std::string>{"done"}));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(ReadFile(dir.File(TestMac(i) + ".dat")), Phone(i, "newer").DeviceText()) << i;
  }

  // A run cut short syncs what it wrote before it ends.
  dir.Write("block.txt", "$New\nMACID=" + TestMac(7) + "\nEND\nMACID=00112233445Z\nEND\n");
  std::vector<std::string> blockRun = Generate({});
  blockRun[4] = dir.File("block.txt");
  EXPECT_EQ(SyncCalls(blockRun), (std::vector<std::string>{"syncfs"}));

  // One file: it and then its folder, before the command ends.
  const std::string plain = dir.File(TestMac(1) + ".dat");
  const std::string encrypted = dir.File("encrypted.dat");
  const std::vector<std::string> fileAndFolder{"fsync", "fsync"};
  EXPECT_EQ(SyncCalls(Cipher("encrypt", plain, {"-o", encrypted})), fileAndFolder);
  EXPECT_EQ(SyncCalls(Cipher("encrypt", plain, {"-o", encrypted, "--force"})), fileAndFolder);
  EXPECT_EQ(SyncCalls(Cipher("decrypt", encrypted, {"-o", dir.File("decrypted.txt")})),
            fileAndFolder);
  EXPECT_EQ(SyncCalls(Cipher("decrypt", encrypted, {"-o", dir.File("again.txt"), "--no-sync"})),
            std::vector<std::string>{});
  EXPECT_EQ(ReadFile(dir.File("decrypted.txt")), ReadFile(dir.File("again.txt")));
  const std::string csv = dir.Write("phones.csv", "mac,password\n" + TestMac(1) + ",p\n");
  const std::string imported = dir.File("imported.txt");
  EXPECT_EQ(SyncCalls({"import", "--csv", csv, "-o", imported}), fileAndFolder);
  EXPECT_EQ(SyncCalls({"import", "--csv", csv, "-o", imported, "--force"}), fileAndFolder);
  EXPECT_EQ(SyncCalls({"import", "--csv", csv, "-o", dir.File("unsynced.txt"), "--no-sync"}),
            std::vector<std::string>{});
  EXPECT_EQ(ReadFile(dir.File("imported.txt")), ReadFile(dir.File("unsynced.txt")));
}

TEST_F(CliSyncTest, AFailedSyncIsReportedWithItsReasonAndStatus2) {
  const std::vector<std::string> failSyncfs{"-o", "/dev/null", "-e", "inject=syncfs:error=EIO"};
  const std::string reason = ErrorText(EIO);
  const std::string folder = dir.Path().string() + "/";

  TProcessResult run = Strace(failSyncfs, Generate({"--summary"}));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");  // no "# Done ! ": the files may not be on disk
  EXPECT_EQ(run.err, "tollvane-cli: " + folder + ": cannot sync the device files to disk: " +
                         reason + "\n3 files written, 0 lines rejected, 0 files not written, " +
                         "0 files existed (not synced to disk)\n");
  for (int i = 1; i <= 3; ++i) {  // written whole all the same
    EXPECT_EQ(ReadFile(dir.File(TestMac(i) + ".dat")), Phone(i).DeviceText()) << i;
  }

  WriteList("new");
  run = Strace(failSyncfs, Generate({"--update", "--json"}));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("\n \"sync_failure\": {\"folder\": \"" + folder + "\", \"reason\": \"" +
                         reason + "\"},\n \"completed\": false,"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"status\": 2}"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"completed\": false, \"reason\": \"sync_failed\","), std::string::npos);
  EXPECT_EQ(SchemaViolations(run.out), "") << run.out;

  const std::string output = dir.File("encrypted.dat");
  run = Strace({"-o", "/dev/null", "-e", "inject=fsync:error=EIO"},
               Cipher("encrypt", dir.File(TestMac(1) + ".dat"), {"-o", output}));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tollvane-cli: " + output + ": " + reason + "\n");
  EXPECT_FALSE(fs::exists(output));  // never named before it was on disk
}

// A --log file is synced before it takes its name, and its folder after, once
// the device files are: what the log says is on disk. A run whose sync failed
// still names its log, as far as it got; a log whose own sync failed is named
// too, and the run says why and fails.
TEST_F(CliSyncTest, TheLogIsSyncedBeforeItsNameAndNamedAlsoWhenASyncFailed) {
  const std::string log = dir.File("run.log");
  dir.Write("list.txt", "bad line\n" + Phone(1, "pw").ListLine());
  const std::string rejected = LogLine(1, " >>> bad line\n\r\n");
  EXPECT_EQ(SyncCalls(Generate({"--log", log})),
            (std::vector<std::string>{"syncfs", "done", "fsync", "fsync"}));
  EXPECT_EQ(ReadFile(log), rejected + kDone);
  fs::remove(dir.File(TestMac(1) + ".dat"));
  EXPECT_EQ(SyncCalls(Generate({"--log", log, "--no-sync"})), (std::vector<std::string>{"done"}));

  const std::string reason = ErrorText(EIO);
  fs::remove(dir.File(TestMac(1) + ".dat"));
  dir.Write("run.log", "an older log");
  TProcessResult run =
      Strace({"-o", "/dev/null", "-e", "inject=syncfs:error=EIO"}, Generate({"--log", log}));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tollvane-cli: " + dir.Path().string() +
                         "/: cannot sync the device files to disk: " + reason + "\n");
  EXPECT_EQ(ReadFile(log), rejected);  // no "# Done ! "

  fs::remove(dir.File(TestMac(1) + ".dat"));
  dir.Write("run.log", "an older log");
  run = Strace({"-o", "/dev/null", "-e", "inject=fsync:error=EIO"}, Generate({"--log", log}));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tollvane-cli: " + log + ": cannot write the log: " + reason + "\n");
  EXPECT_EQ(ReadFile(log), rejected + kDone);
}

// --mode and --group reach each device file while it has no name yet: the
// unnamed file (O_TMPFILE) gets its bits and group, then its name.
TEST_F(CliSyncTest, ModeAndGroupAreSetBeforeTheFileHasItsName) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files any group needs root";
  const std::string trace = dir.File("trace");
  const TProcessResult run = Strace({"-o", trace, "-e", "trace=openat,fchmod,fchown,linkat"},
                                    Generate({"--mode", "0640", "--group", "4242"}));
  ASSERT_EQ(run.status, 0) << run.err;
  // The calls of each thread, a call begun and ended apart joined again.
  std::map<std::string, std::string> begun;
  std::vector<std::string> calls;
  std::ifstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::string pid = line.substr(0, line.find(' '));
    line = line.substr(line.find_first_not_of("0123456789 "));
    if (const std::size_t cut = line.find(" <unfinished ...>"); cut != std::string::npos) {
      begun[pid] = line.substr(0, cut);
      continue;
    }
    if (line.starts_with("<... ")) line = begun[pid] + line.substr(line.find("resumed>") + 8);
    calls.push_back(line);
  }
  // Per descriptor: what was done to the unnamed file before its name.
  std::map<std::string, std::string> done;
  int named = 0;
  for (const std::string& call : calls) {
    const std::size_t equals = call.rfind("= ");
    const std::string result = equals == std::string::npos ? "" : call.substr(equals + 2);
    if (call.starts_with("openat(") && call.find("O_TMPFILE") != std::string::npos) {
      done[result] = "";
    } else if (call.starts_with("fchmod(") || call.starts_with("fchown(")) {
      const std::string fd = call.substr(7, call.find(',') - 7);
      done[fd] += call.substr(0, call.find(')') + 1) + " ";
    } else if (const std::string link = "linkat(AT_FDCWD, \"/proc/self/fd/";
               call.starts_with(link)) {
      const std::string fd = call.substr(link.size(), call.find('"', link.size()) - link.size());
      EXPECT_EQ(done[fd], "fchmod(" + fd + ", 0640) fchown(" + fd + ", -1, 4242) ") << call;
      done.erase(fd);
      ++named;
    }
  }
  EXPECT_EQ(named, 3);
  for (int i = 1; i <= 3; ++i) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.File(TestMac(i) + ".dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_gid, 4242u);
  }
}

// Worker threads write the device files and the run gives them their names in
// list order: the links come in the order of the list, and the second listing
// of a telephone gets none. In a fresh folder the run looks for a file before
// writing it only now and then (the link answers for one that exists); in a
// folder of an earlier run it looks for every one, and writes none of those
// it finds. Every look is the run's own: a look from a worker would hold the
// folder's lock against the naming.
TEST_F(CliSyncTest, NamesAreGivenInListOrderAndLooksAreTheRunsOwn) {
  std::string list;
  std::vector<std::string> listed;  // every entry's file name, in list order
  for (int i = 1; i <= 120; ++i) {
    list += Phone(i).ListLine();
    listed.push_back(TestMac(i) + ".dat");
    if (i % 40 == 0) {  // listed again: exists
      list += Phone(i - 7).ListLine();
      listed.push_back(TestMac(i - 7) + ".dat");
    }
  }
  std::vector<std::string> names;  // each telephone's once, in list order
  for (int i = 1; i <= 120; ++i) names.push_back(TestMac(i) + ".dat");
  dir.Write("list.txt", list);
  for (const std::string method : {"none", "rc4", "des"}) {
    const std::string out = dir.File(method);
    fs::create_directory(out);
    const int jobs = testing::TestJobsOr(3);
    std::vector<std::string> args = Generate({"--output-dir", out, "--jobs", std::to_string(jobs)});
    args[6] = method;
    for (const bool rerun : {false, true}) {
      SCOPED_TRACE(method + (rerun ? " rerun" : ""));
      const std::string trace = dir.File("trace");
      const TProcessResult run =
          Strace({"-o", trace, "-s", "4096", "-e", "trace=linkat,newfstatat,lstat,openat"}, args);
      EXPECT_EQ(run.status, 1);         // the "exist" lines
      std::vector<std::string> linked;  // the names links were asked for, in order
      std::set<std::string> writers;    // the threads that made unnamed files
      std::set<std::string> lookers;    // the threads that looked for a device file
      std::size_t looks = 0;            // at the name of a device file
      std::string main;                 // the thread that started first: the run's own
      std::ifstream lines(trace);
      for (std::string line; std::getline(lines, line);) {
        const std::string thread = line.substr(0, line.find(' '));
        if (main.empty()) main = thread;
        if (line.find("resumed>") != std::string::npos)
          continue;  // the end of a call begun earlier
        if (line.find("O_TMPFILE") != std::string::npos) writers.insert(thread);
        const std::size_t end = line.rfind(".dat\"");
        if (end == std::string::npos) continue;
        const std::size_t start = line.rfind('/', end) + 1;
        const std::string name = line.substr(start, end + 4 - start);
        if (line.find("linkat(") != std::string::npos) {
          linked.push_back(name);
        } else if (line.find("stat") != std::string::npos) {
          ++looks;
          lookers.insert(thread);
        }
      }
      if (rerun) {
        EXPECT_EQ(looks, listed.size());
        EXPECT_TRUE(linked.empty());
        EXPECT_TRUE(writers.empty());
      } else {
        // Few looks, at most a handful after each file found existing.
        EXPECT_LT(looks, listed.size() / 2);
        // A look may find an earlier listing named already: then no link is tried.
        std::vector<std::string> firsts;
        for (const std::string& name : linked) {
          if (std::find(firsts.begin(), firsts.end(), name) == firsts.end()) firsts.push_back(name);
        }
        EXPECT_EQ(firsts, names);
        EXPECT_LE(linked.size(), listed.size());
        // The run's own thread and the workers asked for, no more; without
        // workers the run's own thread writes every file.
        EXPECT_LE(writers.size(), static_cast<std::size_t>(jobs) + 1);
        EXPECT_GE(writers.size(), 1u);
        if (jobs == 0) {
          EXPECT_EQ(writers, std::set<std::string>{main});
        }
      }
      EXPECT_EQ(lookers, std::set<std::string>{main});
    }
  }
}

}  // namespace
}  // namespace tollvane
