// Replacing a file whole: only one's own, with its mode, group, ACL and
// extended attributes; what is put at the name meanwhile stays; hidden
// temporary names that a file left by a killed run cannot block.
#include "platform/replace_file.h"

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/file_names.h"
#ifndef _WIN32
#include "platform/temporary_file.h"
#endif
#include "tests/support/file_facts.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TScratchDir;

// The names in `folder` other than `except`.
std::vector<std::string> OtherNames(const TScratchDir& dir, const std::string& except) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.Path())) {
    if (e.path().filename() != except) names.push_back(e.path().filename().string());
  }
  return names;
}

#ifndef _WIN32
constexpr uid_t kNobody = 65534;
using testing::StatOf;

TEST(ReplaceFileTest, NewContentTakesTheOldModeAndANewInode) {
  TScratchDir dir;
  for (const unsigned mode : {0600u, 0640u, 0644u, 0400u}) {
    SCOPED_TRACE(mode);
    const std::string path = dir.Write("plain.txt", "old secret text");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const ino_t before = StatOf(path).st_ino;
    ASSERT_EQ(ReplaceFileAtomically(path, "new"), 0);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(StatOf(path).st_mode & 07777, mode);
    EXPECT_NE(StatOf(path).st_ino, before);  // renamed over, never rewritten in place
    EXPECT_EQ(OtherNames(dir, "plain.txt"), std::vector<std::string>{});
    fs::remove(path);
  }
}

// Runs `step` in a child process as the user and group "nobody", with no
// other groups; its exit status, or -1 when root could not be dropped.
int AsNobody(const std::function<int()>& step) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(255);
    }
    ::_exit(step());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// Only a file of one's own is replaced: root's files for root. It keeps its
// group where the process may set it, else loses its group bits.
TEST(ReplaceFileTest, OnlyOwnFilesAreReplacedKeepingTheirGroupWherePermitted) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TScratchDir dir;
  fs::permissions(dir.Path(), fs::perms::all);  // "nobody" may work in it too
  const struct {
    std::string name;
    uid_t owner;
    gid_t group;
    bool asNobody;
    int result;
    gid_t groupAfter;
    unsigned modeAfter;
  } cases[] = {
      {"root's, group nobody", 0, kNobody, false, 0, kNobody, 0640},
      {"nobody's, for root", kNobody, kNobody, false, kOwnedByAnotherUser, kNobody, 0640},
      {"root's, for nobody", 0, 0, true, kOwnedByAnotherUser, 0, 0640},
      // "nobody" is no member of root's group: the group goes, with its bits.
      {"nobody's, group root", kNobody, 0, true, 0, kNobody, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("plain.txt", "old");
    ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const ino_t before = StatOf(path).st_ino;
    const auto replace = [&] { return ReplaceFileAtomically(path, "new"); };
    const int result = c.asNobody ? AsNobody([&] { return replace() & 0xff; }) : replace();
    ASSERT_NE(result, -1) << "cannot drop root privileges";
    EXPECT_EQ(result, c.result & (c.asNobody ? 0xff : -1));
    const struct stat st = StatOf(path);
    EXPECT_EQ(ReadFile(path), c.result == 0 ? "new" : "old");
    EXPECT_EQ(st.st_ino == before, c.result != 0);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_gid, c.groupAfter);
    EXPECT_EQ(st.st_mode & 07777, c.modeAfter);
    EXPECT_EQ(OtherNames(dir, "plain.txt"), std::vector<std::string>{});
    fs::remove(path);
  }
}

// The raw value of the extended attribute `name` of `path`, or "<none>".
std::string Attribute(const std::string& path, const char* name) {
  char value[512];
  const ssize_t size = ::lgetxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(size));
}

// Runs setfacl with `args`; false when the acl package is not installed.
bool SetFacl(const std::string& args) {
  if (std::system("command -v setfacl >/dev/null 2>&1") != 0) return false;
  EXPECT_EQ(std::system(("setfacl " + args).c_str()), 0) << args;
  return true;
}

// A replaced file keeps its POSIX ACL and its other extended attributes; one
// without an ACL gets none from its folder's default ACL.
TEST(ReplaceFileTest, AclAndExtendedAttributesAreKept) {
  TScratchDir dir;
  const std::string path = dir.Write("plain.txt", "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  if (!SetFacl("-m user:nobody:r--,group::--- " + path)) GTEST_SKIP() << "no setfacl here";
  if (::lsetxattr(path.c_str(), "user.role", "phones", 6, 0) != 0) {
    GTEST_SKIP() << "no user attributes on this file system";
  }
  const std::string acl = Attribute(path, "system.posix_acl_access");
  ASSERT_NE(acl, "<none>");
  const unsigned mode = StatOf(path).st_mode & 07777;
  ASSERT_EQ(ReplaceFileAtomically(path, "new"), 0);
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
  EXPECT_EQ(Attribute(path, "user.role"), "phones");
  EXPECT_EQ(StatOf(path).st_mode & 07777, mode);

  // The folder now gives every new file a reading right for "nobody"; the
  // replacement of a file that had no ACL does not take it.
  const std::string bare = dir.Write("bare.txt", "old");
  ASSERT_EQ(::chmod(bare.c_str(), 0600), 0);
  ASSERT_TRUE(SetFacl("-d -m user:nobody:r-- " + dir.Path().string()));
  ASSERT_EQ(Attribute(bare, "system.posix_acl_access"), "<none>");
  ASSERT_EQ(ReplaceFileAtomically(bare, "new"), 0);
  EXPECT_EQ(Attribute(bare, "system.posix_acl_access"), "<none>");
  EXPECT_EQ(StatOf(bare).st_mode & 07777, 0600u);
  EXPECT_EQ(OtherNames(dir, "").size(), 2u);
}

// What a test puts at the name at the last look before the rename.
std::function<void(const std::string&)> lastLookStep;

// The last look before the rename: whatever is put at the name while the new
// file is written stays, unless it is a regular file of one's own.
TEST(ReplaceFileTest, WhatIsPutAtTheNameMeanwhileStays) {
  TScratchDir dir;
  const std::string target = dir.Write("target", "kept");
  const struct {
    std::string name;
    int result;
  } cases[] = {{"a link", EINVAL},
               {"a folder", EISDIR},
               {"another user's file", kOwnedByAnotherUser},
               {"nothing", 0}};
  SetBeforeLastLookForTesting([](const std::string& path) { lastLookStep(path); });
  for (const auto& c : cases) {
    if (c.result == kOwnedByAnotherUser && ::geteuid() != 0) continue;
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("plain.txt", "old");
    lastLookStep = [&](const std::string& name) {
      fs::remove(name);
      if (c.result == EINVAL) fs::create_symlink(target, name);
      if (c.result == EISDIR) fs::create_directory(name);
      if (c.result == kOwnedByAnotherUser) {
        dir.Write("plain.txt", "planted");
        EXPECT_EQ(::chown(name.c_str(), kNobody, kNobody), 0);
      }
    };
    EXPECT_EQ(ReplaceFileAtomically(path, "new"), c.result);
    const struct stat st = StatOf(path);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.result == EINVAL);
    EXPECT_EQ(S_ISDIR(st.st_mode), c.result == EISDIR);
    if (S_ISREG(st.st_mode)) {
      EXPECT_EQ(ReadFile(path), c.result == 0 ? "new" : "planted");
    }
    EXPECT_EQ(ReadFile(target), "kept");
    EXPECT_EQ(OtherNames(dir, "plain.txt"), std::vector<std::string>{"target"});
    fs::remove_all(path);
  }
  SetBeforeLastLookForTesting(nullptr);
}

#endif  // _WIN32

TEST(ReplaceFileTest, OnlyARegularFileIsReplaced) {
  TScratchDir dir;
  const std::string target = dir.Write("target", "kept");
  fs::create_directory(dir.File("folder"));
  // Windows gives symbolic links to privileged users only.
  std::error_code linkError;
  fs::create_symlink(target, dir.File("link"), linkError);
  const bool haveLink = !linkError;
  const struct {
    std::string name;
    int error;
  } cases[] = {{"missing", ENOENT}, {"folder", EISDIR}, {"link", EINVAL}};
  for (const auto& c : cases) {
    if (c.name == "link" && !haveLink) continue;
    EXPECT_EQ(ReplaceFileAtomically(dir.File(c.name), "new"), c.error) << c.name;
  }
  EXPECT_FALSE(PathExists(dir.File("missing")));
  if (haveLink) {
    EXPECT_TRUE(fs::is_symlink(dir.File("link")));
  }
  EXPECT_EQ(ReadFile(target), "kept");
  EXPECT_EQ(ReplaceFileAtomically(dir.File("no-folder/file"), "new"), ENOENT);
  EXPECT_EQ(OtherNames(dir, "").size(), haveLink ? 3u : 2u);  // nothing left behind
}

#ifndef _WIN32
// A killed run leaves its hidden temporary file. With the same random bits
// again (as a run in a new PID namespace once had the same PID), the next
// run meets that very name: it must take another and leave the old one.
TEST(TemporaryFileTest, AStaleTemporaryFileOfAKilledRunDoesNotBlockARerun) {
  TScratchDir dir;
  const std::string folder = dir.Path().string() + "/";
  SeedTemporaryNames(42);
  std::string stale;
  int error = 0;
  ASSERT_TRUE(CreateTemporaryFile(folder, stale, error).IsOpen()) << error;
  EXPECT_EQ(StatOf(stale).st_mode & 0777, 0600u);
  EXPECT_TRUE(fs::path(stale).filename().string().starts_with(".tollvane-"));
  dir.Write(fs::path(stale).filename().string(), "left by a killed run");

  // The rerun's replace and create go through names drawn from the same bits.
  const std::string path = dir.Write("plain.txt", "old");
  SeedTemporaryNames(42);
  EXPECT_EQ(ReplaceFileAtomically(path, "replaced"), 0);
  SeedTemporaryNames(42);
  std::string fresh;
  EXPECT_TRUE(CreateTemporaryFile(folder, fresh, error).IsOpen()) << error;
  EXPECT_NE(fresh, stale);
  EXPECT_EQ(ReadFile(path), "replaced");
  EXPECT_EQ(ReadFile(stale), "left by a killed run");
}

#endif  // _WIN32

}  // namespace
}  // namespace tollvane
