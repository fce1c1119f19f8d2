// Replacing a file whole with its mode, owner and group; hidden temporary
// names that a file left by a killed run cannot block.
#include "platform/replace_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/new_file.h"
#ifndef _WIN32
#include "platform/temporary_file.h"
#endif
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

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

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

TEST(ReplaceFileTest, OwnerAndGroupAreKeptWherePermitted) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TScratchDir dir;
  const std::string path = dir.Write("plain.txt", "old");
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(ReplaceFileAtomically(path, "new"), 0);
  const struct stat st = StatOf(path);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(path), "new");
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
