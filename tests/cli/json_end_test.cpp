// The JSON result of runs that end early, held whole against what the run
// did: a DES run ended by a device file that cannot be created (a full disk,
// a quota, a read-only folder, too many open files: a real tmpfs and mount
// where we may, strace's fault injection besides), a replacement whose sync
// fails, a log that cannot be written, and the commands that fail before
// their run (a log that cannot be opened, a settings file that cannot be
// used). Standard error says what it said before.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>

#include "platform/file_access.h"
#include "tests/cli/child_process.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_schema.h"
#include "tests/cli/strace.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace testing;

constexpr int kPhones = 60;
const std::string kNotAPhone = "not a telephone";

// Phone i of the list; its display name is long enough that a small tmpfs
// takes only some of the files.
TPhone Phone(int i, const std::string& password) {
  return {TestMac(i), std::string(1500, 'N'), std::to_string(2000 + i), password};
}

class JsonEndTest : public TCliTest {
 protected:
  JsonEndTest() : out(dir.File("out") + "/") {
    dir.Write("std.cfg", SmallTemplate());
    dir.Write("key", kTestKey + "\n");
    WriteList("pw");
    fs::create_directory(dir.Path() / "out");
  }
  ~JsonEndTest() override { Unmount(); }

  // Phones 1 and 2, a line that is no telephone, then phones 3 to kPhones.
  void WriteList(const std::string& password) const {
    std::string list;
    for (int i = 1; i <= kPhones; ++i) {
      list += Phone(i, password).ListLine();
      if (i == 2) list += kNotAPhone + "\n";
    }
    dir.Write("list.txt", list);
  }
  std::vector<std::string> Args(const std::string& command,
                                const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args{
        command,    "--template", dir.File("std.cfg"), "--maclist",     dir.File("list.txt"),
        "--method", "des",        "--key-file",        dir.File("key"), "--output-dir",
        out,        "--json"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::string Path(int i) const { return out + TestMac(i) + ".dat"; }
  void Unmount() {
    if (mounted) ::umount2(dir.File("out").c_str(), MNT_DETACH);
    mounted = false;
  }

  json Head(const std::string& command, bool update) const {
    return {{"schema_version", 1}, {"command", command}, {"dry_run", command == "check"},
            {"method", "des"},     {"folder", out},      {"update", update}};
  }
  json Entry(int i, const std::string& outcome) const {
    return {
        {"line", i <= 2 ? i : i + 1}, {"mac", TestMac(i)}, {"path", Path(i)}, {"outcome", outcome}};
  }
  static json Rejected() {
    return {{"line", 3}, {"outcome", "rejected"}, {"detail", kNotAPhone + "\n"}};
  }
  static json Totals(int written, int updated, int rejected, int failed) {
    return {{"written", written},   {"updated", updated}, {"unchanged", 0},
            {"rejected", rejected}, {"failed", failed},   {"exists", 0}};
  }
  // The document of a command that ended with `error` (path, reason), with
  // `entries`; `totals` null for one that failed before it could count.
  json Ended(json head, json entries, const std::string& path, const std::string& reason,
             bool completed, json totals, bool changed, int status) const {
    head["entries"] = std::move(entries);
    head["inputs"] = json::array();
    head["duplicates"] = json::array();
    head["error"] = {{"path", path}, {"reason", reason}};
    head["completed"] = completed;
    if (!completed) head["reason"] = "failed";
    if (!totals.is_null()) head["totals"] = std::move(totals);
    head["changed"] = changed;
    head["status"] = status;
    return head;
  }

  // The document of a DES run that wrote the phones whose files stand in the
  // folder, in list order, up to the first whose file does not, which failed
  // for `reason` and ended the run; `failed` gets that phone's number.
  json EndedAtFirstMissingFile(const std::string& reason, int& failed) const {
    json entries = json::array();
    int written = 0;
    failed = 0;
    for (int i = 1; i <= kPhones && failed == 0; ++i) {
      if (i == 3) entries.push_back(Rejected());
      if (fs::exists(Path(i))) {
        entries.push_back(Entry(i, "written"));
        ++written;
      } else {
        json entry = Entry(i, "failed");
        entry["reason"] = reason;
        entry["aborted"] = true;
        entries.push_back(entry);
        failed = i;
      }
    }
    return Ended(Head("generate", false), entries, Path(failed), reason, false,
                 Totals(written, 0, failed >= 3 ? 1 : 0, 1), written > 0, 2);
  }

  const std::string out;
  bool mounted = false;
};

// The document, which the schema must take.
json Parsed(const std::string& text) {
  EXPECT_EQ(SchemaViolations(text), "") << text;
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    ADD_FAILURE() << e.what() << "\n" << text;
    return {};
  }
}

// Every kind of create failure ends a DES run at its entry: the document has
// that entry (failed, with the reason, aborted), the totals up to it, and
// "changed" for the files written before it.
TEST_F(JsonEndTest, ADESRunEndedByAFileThatCannotBeCreatedHasItsEntryAndItsTotals) {
  const std::string strace = FindStrace();
  const std::string noStrace = WhyNoStrace(strace);
  const auto mount = [this](const char* type, unsigned long flags, const char* data) {
    const std::string folder = dir.File("out");
    const bool bind = type == nullptr;
    if (::mount(bind ? folder.c_str() : "tollvane-test", folder.c_str(), type, bind ? MS_BIND : 0,
                data) != 0) {
      return false;
    }
    mounted = true;
    return !bind ||
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | flags, nullptr) == 0;
  };
  const struct {
    const char* name;
    std::vector<std::string> inject;  // strace's options, or none
    std::function<bool()> mount;      // or a mount: false where we may not
    std::string reason;
    int failed;  // the phone that fails; 0: whichever the disk says
  } cases[] = {
      {"a full disk at the third name",
       {"-e", "inject=linkat:error=ENOSPC:when=3"},
       {},
       ErrorText(ENOSPC),
       3},
      {"a quota at the first name",
       {"-e", "inject=linkat:error=EDQUOT:when=1"},
       {},
       ErrorText(EDQUOT),
       1},
      {"a read-only file system",
       {},
       [&] { return mount(nullptr, MS_RDONLY, nullptr); },
       ErrorText(EROFS),
       1},
      {"a real full disk", {}, [&] { return mount("tmpfs", 0, "size=64k"); }, ErrorText(ENOSPC), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Unmount();
    fs::remove_all(dir.Path() / "out");
    fs::create_directory(dir.Path() / "out");
    TProcessResult run;
    if (!c.inject.empty()) {
      if (!noStrace.empty()) {
        std::cout << "[   SKIP   ] " << c.name << ": " << noStrace << "\n";
        continue;
      }
      std::vector<std::string> options{"-o", "/dev/null"};
      options.insert(options.end(), c.inject.begin(), c.inject.end());
      run = RunTraced(strace, options, kCli, Args("generate"), env);
    } else {
      if (!c.mount()) {
        std::cout << "[   SKIP   ] " << c.name << ": cannot mount here (" << std::strerror(errno)
                  << ")\n";
        continue;
      }
      run = Cli(Args("generate"));
    }
    int failed = 0;
    EXPECT_EQ(Parsed(run.out), EndedAtFirstMissingFile(c.reason, failed));
    if (c.failed != 0) {
      EXPECT_EQ(failed, c.failed);
    }
    EXPECT_EQ(run.err, "tollvane-cli: " + Path(failed) + ": " + c.reason + "\n");
    EXPECT_EQ(run.status, 2);
    // Nothing but the files written: the staged ones went with the run.
    EXPECT_EQ(FolderContents(dir.Path() / "out").size(), static_cast<std::size_t>(failed - 1));
  }
}

// A replacement whose sync fails is not put in place, and ends a DES update
// as a file that cannot be created does.
TEST_F(JsonEndTest, ADESUpdateEndedByAFailedSyncCountsTheFilesReplacedBeforeIt) {
  const std::string strace = FindStrace();
  if (const std::string why = WhyNoStrace(strace); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(Cli(Args("generate")).status, 1);  // the line that is no telephone
  const std::string phone2 = ReadFile(Path(2));
  WriteList("new");
  const TProcessResult run =
      RunTraced(strace, {"-o", "/dev/null", "-e", "inject=fsync:error=EIO:when=2"}, kCli,
                Args("generate", {"--update"}), env);
  json failed = Entry(2, "failed");
  failed["reason"] = ErrorText(EIO);
  failed["aborted"] = true;
  EXPECT_EQ(Parsed(run.out), Ended(Head("generate", true), {Entry(1, "updated"), failed}, Path(2),
                                   ErrorText(EIO), false, Totals(0, 1, 0, 1), true, 2));
  EXPECT_EQ(run.err, "tollvane-cli: " + Path(2) + ": " + ErrorText(EIO) + "\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(DecryptDeviceFile("des", ReadFile(Path(1)), kTestKey),
            ExpectedPlain("des", Phone(1, "new").DeviceText()));
  EXPECT_EQ(ReadFile(Path(2)), phone2);
  EXPECT_EQ(FolderContents(dir.Path() / "out").size(), static_cast<std::size_t>(kPhones));
}

// A log that cannot be written fails the command, whose run wrote every file
// all the same: the document counts them and says why the status is 2.
TEST_F(JsonEndTest, ALogThatCannotBeWrittenLeavesTheCountsAndTheChange) {
  std::string list = Phone(1, "pw").ListLine();
  for (int i = 0; i < 100; ++i) list += kNotAPhone + "\n";  // a log of over 4 KiB
  list += Phone(2, "pw").ListLine();
  dir.Write("list.txt", list);
  const std::string log = dir.File("run.log");
  std::vector<std::string> args = Args("generate", {"--log", log});
  // The document goes through a pipe, which the limit does not reach.
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const TChild child = StartChild(kCli, args, dir.File("stdout"), dir.File("stderr"), [&] {
    std::signal(SIGXFSZ, SIG_DFL);   // as a shell leaves it
    const rlimit limit{4096, 4096};  // more than a device file, less than the log
    ::close(pipe[0]);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && ::dup2(pipe[1], 1) == 1;
  });
  ::close(pipe[1]);
  std::string document;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
    document.append(buffer, got);
  ::close(pipe[0]);
  TChildResult run = WaitChild(child);
  run.out = document;
  json entries = json::array({Entry(1, "written")});
  for (int line = 2; line <= 101; ++line) {
    entries.push_back({{"line", line}, {"outcome", "rejected"}, {"detail", kNotAPhone + "\n"}});
  }
  entries.push_back(Entry(2, "written"));
  entries.back()["line"] = 102;
  const std::string reason = "cannot write the log: " + ErrorText(EFBIG);
  EXPECT_EQ(Parsed(run.out), Ended(Head("generate", false), entries, log, reason, true,
                                   Totals(2, 0, 100, 0), true, 2));
  EXPECT_EQ(run.err, "tollvane-cli: " + log + ": " + reason + "\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(DecryptDeviceFile("des", ReadFile(Path(2)), kTestKey),
            ExpectedPlain("des", Phone(2, "pw").DeviceText()));
}

// A command that fails before its run still prints a document, with the
// error, no entries and no totals.
TEST_F(JsonEndTest, ACommandThatFailsBeforeItsRunPrintsADocumentWithTheError) {
  const std::string log = dir.File("gone/run.log");
  const std::string settings = dir.File("config/tollvane/tollvane.conf");
  const std::string misspelt = "line 2: unknown setting DefautlKey (did you mean DefaultKey?)";
  const struct {
    std::vector<std::string> args;
    bool badSettings;
    std::string path, reason;
    int status;
  } cases[] = {
      {Args("generate", {"--log", log}), false, log, ErrorText(ENOENT), 2},
      {Args("check", {"--log", log, "--update"}), false, log, ErrorText(ENOENT), 2},
      {Args("generate"), true, settings, misspelt, 78},
      {Args("check"), true, settings, misspelt, 78},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.path);
    std::vector<std::string> args = c.args;
    if (c.badSettings) {
      fs::create_directories(fs::path(settings).parent_path());
      dir.Write("config/tollvane/tollvane.conf", "[General]\nDefautlKey=Tr33top\n");
      args.erase(args.begin() + 7, args.begin() + 9);  // no --key-file: the settings' key
    }
    const TProcessResult run = Cli(args);
    const bool update = std::find(args.begin(), args.end(), "--update") != args.end();
    EXPECT_EQ(Parsed(run.out), Ended(Head(args[0], update), json::array(), c.path, c.reason, false,
                                     nullptr, false, c.status));
    EXPECT_EQ(run.err, "tollvane-cli: " + c.path + ": " + c.reason + "\n");
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(FolderContents(dir.Path() / "out").empty());
  }
}

}  // namespace
}  // namespace tollvane
