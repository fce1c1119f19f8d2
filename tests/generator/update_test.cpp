// Bringing a roll-out up to date: the updating store's answer for each kind of
// thing at a device file's name, for real and as a dry run; a replacement
// that fails; a run through the store; and the device files outside the list.
#ifndef _WIN32
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <tuple>
#include <vector>

#include "generator/generation_run.h"
#include "generator/orphan_files.h"
#include "generator/updating_store.h"
#include "platform/replace_file.h"
#include "tests/support/device_files.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using testing::kExistsDetail;
using testing::ReadFile;
using testing::TScratchDir;

const std::string kNew = "new bytes\r\n";

#ifndef _WIN32
constexpr uid_t kNobody = 65534;

// What a folder holds, to the inode: name -> (inode, modification time, mode,
// owner, bytes of a regular file or the target of a link).
using TEntry = std::tuple<ino_t, long, long, mode_t, uid_t, std::string>;
std::map<std::string, TEntry> Snapshot(const fs::path& folder) {
  std::map<std::string, TEntry> entries;
  for (const auto& e : fs::directory_iterator(folder)) {
    struct stat st;
    EXPECT_EQ(::lstat(e.path().c_str(), &st), 0);
    std::string content;
    if (S_ISREG(st.st_mode)) content = ReadFile(e.path().string());
    if (S_ISLNK(st.st_mode)) content = fs::read_symlink(e.path()).string();
    entries[e.path().filename().string()] = {st.st_ino,  st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                                             st.st_mode, st.st_uid,         content};
  }
  return entries;
}
#else
// What a folder holds, as far as Windows tells: name -> (no inode, modification
// time, kind, permissions, no owner, bytes of a regular file or the target of
// a link).
using TEntry = std::tuple<int, long long, long, int, int, std::string>;
std::map<std::string, TEntry> Snapshot(const fs::path& folder) {
  std::map<std::string, TEntry> entries;
  for (const auto& e : fs::directory_iterator(folder)) {
    const fs::file_status status = fs::symlink_status(e.path());
    std::string content;
    long long modified = 0;
    if (fs::is_regular_file(status)) {
      content = ReadFile(e.path().string());
      modified = fs::last_write_time(e.path()).time_since_epoch().count();
    }
    if (fs::is_symlink(status)) content = fs::read_symlink(e.path()).string();
    entries[e.path().filename().string()] = {
        0, modified, static_cast<long>(status.type()), static_cast<int>(status.permissions()),
        0, content};
  }
  return entries;
}
#endif

// Creates a symbolic link; false where the system gives them to privileged
// users only (Windows).
bool MakeSymlink(const fs::path& target, const fs::path& link) {
  std::error_code error;
  fs::create_symlink(target, link, error);
  return !error;
}

class UpdatingStoreTest : public ::testing::Test {
 protected:
  UpdatingStoreTest() {
    dir.Write("same.dat", kNew);
    dir.Write("other.dat", "old bytes\r\n");
#ifndef _WIN32
    fs::permissions(dir.File("other.dat"), fs::perms(0640));
    // Another user's file, planted with the new bytes even: never touched.
    dir.Write("foreign.dat", kNew);
    if (::geteuid() == 0) {
      EXPECT_EQ(::chown(dir.File("other.dat").c_str(), 0, kNobody), 0);
      EXPECT_EQ(::chown(dir.File("foreign.dat").c_str(), kNobody, kNobody), 0);
    } else {
      missing.insert("foreign.dat");
    }
    EXPECT_EQ(::mkfifo(dir.File("fifo.dat").c_str(), 0644), 0);
#else
    missing.insert("fifo.dat");
    missing.insert("foreign.dat");
#endif
    dir.Write("longer.dat", kNew + "x");
    fs::create_directory(dir.Path() / "folder.dat");
    if (!MakeSymlink("same.dat", dir.Path() / "link.dat")) missing.insert("link.dat");
    if (!MakeSymlink("nowhere", dir.Path() / "dangling.dat")) missing.insert("dangling.dat");
  }
  TScratchDir dir;
  std::set<std::string> missing;  // kinds of file this system cannot make
};

TEST_F(UpdatingStoreTest, AnswersForEachKindOfNameAndHandlesANameOnce) {
  const struct {
    std::string name;
    bool exists;
    TWriteStatus first;
    int error = 0;  // the reason that goes with the first answer
  } cases[] = {
      {"new.dat", false, wsWritten},
      {"same.dat", false, wsUnchanged},
      {"other.dat", false, wsUpdated},
      {"longer.dat", false, wsUpdated},
      {"folder.dat", true, wsExists},
      {"link.dat", true, wsExists},
      {"dangling.dat", true, wsExists},
      {"fifo.dat", true, wsExists},
      {"foreign.dat", false, wsExists, kOwnedByAnotherUser},
  };
  for (const bool dryRun : {true, false}) {
    SCOPED_TRACE(dryRun ? "dry run" : "real run");
    const auto before = Snapshot(dir.Path());
    TUpdatingDeviceFileStore store(dryRun);
    for (const auto& c : cases) {
      if (missing.contains(c.name)) continue;
      const std::string path = dir.File(c.name);
      EXPECT_EQ(store.Exists(path), c.exists) << c.name;
      const TWriteOutcome first = store.Publish(path, kNew);
      EXPECT_EQ(first.Status, c.first) << c.name;
      EXPECT_EQ(first.Error, c.error) << c.name;
      // Written or compared once: the second time it "exists", for this run.
      // Another user's file is only ever found at publishing, with its reason.
      EXPECT_EQ(store.Exists(path), c.error == 0) << c.name;
      EXPECT_EQ(store.Publish(path, kNew).Status, wsExists) << c.name;
    }
    const auto after = Snapshot(dir.Path());
    if (dryRun) {
      EXPECT_EQ(after, before);
      continue;
    }
    auto expected = before;
    for (const std::string name : {"other.dat", "longer.dat", "new.dat"}) {
      ASSERT_TRUE(after.contains(name)) << name;
      EXPECT_EQ(std::get<5>(after.at(name)), kNew) << name;
      if (name == "new.dat") {
        expected[name] = after.at(name);
        continue;
      }
#ifndef _WIN32
      EXPECT_NE(std::get<0>(after.at(name)), std::get<0>(before.at(name))) << name;
#endif
      // Mode bits and owner of the file it replaced.
      EXPECT_EQ(std::get<3>(after.at(name)), std::get<3>(before.at(name))) << name;
      EXPECT_EQ(std::get<4>(after.at(name)), std::get<4>(before.at(name))) << name;
      expected[name] = after.at(name);
    }
    EXPECT_EQ(after, expected);  // nothing else changed, no temporary file left
  }
}

#ifndef _WIN32
TEST_F(UpdatingStoreTest, AFailedReplacementLeavesTheOldFileAndNoTemporaryFile) {
  const auto before = Snapshot(dir.Path());
  // Writes beyond a file size limit fail with EFBIG, as on a full disk.
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{4096, saved.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  TUpdatingDeviceFileStore store;
  const TWriteOutcome outcome = store.Publish(dir.File("other.dat"), std::string(10000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(outcome.Status, wsFailed);
  EXPECT_EQ(outcome.Error, EFBIG);
  EXPECT_EQ(Snapshot(dir.Path()), before);
  // Only a regular file is ever replaced.
  EXPECT_EQ(ReplaceFileAtomically(dir.File("missing.dat"), kNew), ENOENT);
  EXPECT_EQ(ReplaceFileAtomically(dir.File("folder.dat"), kNew), EISDIR);
  for (const std::string name : {"link.dat", "dangling.dat", "fifo.dat"}) {
    EXPECT_EQ(ReplaceFileAtomically(dir.File(name), kNew), EINVAL) << name;
  }
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST_F(UpdatingStoreTest, AFileItMayNotReadIsNeitherComparedNorReplaced) {
  fs::permissions(dir.Path(), fs::perms::all);  // the folder may be written by anyone
  fs::permissions(dir.File("other.dat"), fs::perms::none);
  const std::string path = dir.File("other.dat");
  const auto before = Snapshot(dir.Path());
  // Root reads every file: the store then runs in a child as the user "nobody".
  constexpr int kCannotDropRoot = 100;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(kCannotDropRoot);
    }
    TUpdatingDeviceFileStore store;
    ::_exit(store.Exists(path) ? kCannotDropRoot + 1 : store.Publish(path, kNew).Status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotDropRoot) GTEST_SKIP() << "cannot drop root privileges";
  EXPECT_EQ(WEXITSTATUS(status), wsExists);
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

#endif  // _WIN32

// Records the entries' events of a run as "kind line".
class TKindRecorder final : public TGenerationObserver {
 public:
  void OnEvent(const TRunEvent& e) override {
    const std::map<TRunEventKind, std::string> names = {{reWritten, "written"},
                                                        {reExisted, "existed"},
                                                        {reUpdated, "updated"},
                                                        {reUnchanged, "unchanged"}};
    events.push_back(names.at(e.Kind) + " " + std::to_string(e.LineNumber) +
                     (e.Message.empty() ? "" : " message"));
  }
  std::vector<std::string> events;
};

TEST(UpdateRunTest, UpdatedAndUnchangedFilesAreCountedAndNotLogged) {
  TScratchDir dir;
  const std::string kTemplate = "a=1\r\n";
  dir.Write("std.cfg", kTemplate);
  const std::string first = "#New\nMACID=001122AABBCC\nx=1\nEND\n";
  const std::string repeated = "MACID=001122AABBCC\nx=2\nEND\n";  // a second entry: refused
  dir.Write("list.txt", first + "MACID=001122AABBCD\nEND\n" + repeated);
  TGenerationSettings settings{dir.File("std.cfg"), dir.File("list.txt"), "", "", emNone, ""};

  TUpdatingDeviceFileStore store;
  TStringGenerationLog log;
  TKindRecorder recorder;
  TGenerationSummary summary = GenerateConfigurations(settings, log, store, &recorder);
  EXPECT_EQ(log.Text(),
            "Line parse error on line:9" + kExistsDetail + "Total 2 files created\r\n# Done ! ");
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"written 4", "written 6", "existed 9 message"}));
  EXPECT_EQ(ReadFile(dir.File("001122AABBCC.dat")), kTemplate + "x=1\r\n");

  // The second telephone gains a line: only its file changes. The total line
  // counts the files created, as without updating.
  dir.Write("list.txt", first + "MACID=001122AABBCD\ny=1\nEND\n" + repeated);
  TUpdatingDeviceFileStore second;
  TStringGenerationLog secondLog;
  recorder.events.clear();
  summary = GenerateConfigurations(settings, secondLog, second, &recorder);
  EXPECT_EQ(secondLog.Text(),
            "Line parse error on line:10" + kExistsDetail + "Total 0 files created\r\n# Done ! ");
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"unchanged 4", "updated 7", "existed 10 message"}));
  EXPECT_EQ(ReadFile(dir.File("001122AABBCC.dat")), kTemplate + "x=1\r\n");
  EXPECT_EQ(ReadFile(dir.File("001122AABBCD.dat")), kTemplate + "y=1\r\n");
  EXPECT_EQ(std::tie(summary.FilesWritten, summary.FilesUpdated, summary.FilesUnchanged,
                     summary.FilesExisting, summary.LinesRejected),
            std::make_tuple(0, 1, 1, 1, 0));
  EXPECT_EQ(summary.Messages(), 1);
}

TEST(OrphanFilesTest, DeviceFilesOfThePrefixThatTheListDoesNotName) {
  TScratchDir dir;
  const struct {
    std::string name;
    bool deviceName;  // the shape of a device file name for the prefix
    bool orphan;
  } cases[] = {
      {"p-0004F2000001.dat", true, false},  // listed
      {"p-0004F2000002.dat", true, true},   {"p-0004f2abcdef.dat", true, true},
      {"p-0004F2000005.dat", true, false},  // a folder
      {"p-0004F2000006.dat", true, false},  // a symbolic link
      {"0004F2000003.dat", false, false},   // another prefix
      {"p-0004F200000.dat", false, false},  {"p-0004F20000001.dat", false, false},
      {"p-0004F200000G.dat", false, false}, {"p-0004F2000004.txt", false, false},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    EXPECT_EQ(!MacAddressOfName(c.name, "p-").empty(), c.deviceName) << c.name;
    if (c.orphan) expected.push_back(dir.File(c.name));
    if (c.name == "p-0004F2000005.dat") {
      fs::create_directory(dir.File(c.name));
    } else if (c.name == "p-0004F2000006.dat") {
      MakeSymlink("p-0004F2000002.dat", dir.File(c.name));  // none on Windows: no file at all
    } else {
      dir.Write(c.name, "x");
    }
  }
  TGenerationSettings settings;
  settings.TemplatePath = dir.File("std.cfg");
  settings.FilePrefix = "p-";
  const auto before = Snapshot(dir.Path());
  std::vector<std::string> orphans;
  THandledDeviceFiles listed;
  listed.Add(dir.File("p-0004F2000001.dat"));
  EXPECT_EQ(FindOrphanDeviceFiles(settings, listed, orphans), 0);
  EXPECT_EQ(orphans, expected);
  EXPECT_EQ(Snapshot(dir.Path()), before);

  // Another output folder, one that cannot be read.
  settings.OutputFolder = dir.File("missing");
  orphans.clear();
  EXPECT_EQ(FindOrphanDeviceFiles(settings, THandledDeviceFiles(), orphans), ENOENT);
  EXPECT_TRUE(orphans.empty());
}

// The store of a check --update knows every name the list gave, whatever
// came of it: a file whose entry was refused (too long for the cipher) is
// no orphan; only the file no entry names is.
TEST(OrphanFilesTest, TheUpdatingStoreKnowsEveryNameTheListGave) {
  TScratchDir dir;
  dir.Write("std.cfg", "a=1\r\nph1Realm1Active=1\r\n");
  dir.Write("list.txt", "0004F2000001,A,1,2,p\n0004F2000002," + std::string(3100, 'n') +
                            ",1,2,p\n0004F2000001,B,1,2,p\n");
  for (const char* name : {"0004F2000002.dat", "0004F2000003.dat"}) dir.Write(name, "old");
  TGenerationSettings settings{
      dir.File("std.cfg"), dir.File("list.txt"), "", "Fjord572", emRC4, ""};
  for (const int workers : {0, 3}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    settings.Workers = workers;
    TUpdatingDeviceFileStore store(true);
    TStringGenerationLog log;
    const TGenerationSummary summary = GenerateConfigurations(settings, log, store);
    EXPECT_EQ(std::tie(summary.FilesWritten, summary.LinesRejected, summary.FilesExisting),
              std::make_tuple(1, 1, 1));
    ASSERT_NE(store.Handled(), nullptr);
    std::vector<std::string> orphans;
    EXPECT_EQ(FindOrphanDeviceFiles(settings, *store.Handled(), orphans), 0);
    EXPECT_EQ(orphans, std::vector<std::string>{dir.File("0004F2000003.dat")});
  }
}

}  // namespace
}  // namespace tollvane
