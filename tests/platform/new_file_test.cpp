// Creating a file whole or not at all, never in place of anything, and the
// check that foretells the answer without writing.
#include "platform/new_file.h"
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TScratchDir;
using testing::Utf8Path;
using testing::Utf8Text;

// Every name below the scratch folder, sorted: what a call left behind.
std::vector<std::string> Contents(const TScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir.Path())) {
    names.push_back(Utf8Text(e.path().lexically_relative(dir.Path())));
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(NewFileTest, WritesExactlyTheBytesUnderTheNameAndNothingElse) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.dat", ""},
      {"0004F2A1B2C3.dat", "a=1\r\nb=2\r\n"},
      {"binary.dat", std::string("\0\x01\xFF\r\n\x1A\n", 7)},  // no text translation
      {"R\xC3\xA9seau \xE2\x82\xAC.dat", "UTF-8 name"},
      {"large.dat", std::string(3 * 65536 + 7, 'x')},
  };
  const TScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CreateNewFile(dir.File(c.name), c.bytes), 0);
    EXPECT_EQ(ReadFile(dir.File(c.name)), c.bytes);
  }
  // No hidden temporary file stays behind.
  EXPECT_EQ(Contents(dir),
            (std::vector<std::string>{"0004F2A1B2C3.dat", "R\xC3\xA9seau \xE2\x82\xAC.dat",
                                      "binary.dat", "empty.dat", "large.dat"}));
}

TEST(NewFileTest, AFileWithoutOwnerWriteIsCreatedReadOnly) {
  const TScratchDir dir;
  ASSERT_EQ(CreateNewFile(dir.File("secret.dat"), "pw", 0400), 0);
  ASSERT_EQ(CreateNewFile(dir.File("plain.dat"), "pw", 0600), 0);
  const auto writable = [&dir](const char* name) {
    const fs::perms perms = fs::status(Utf8Path(dir.File(name))).permissions();
    return (perms & fs::perms::owner_write) != fs::perms::none;
  };
  EXPECT_FALSE(writable("secret.dat"));
  EXPECT_TRUE(writable("plain.dat"));
  EXPECT_EQ(ReadFile(dir.File("secret.dat")), "pw");
}

// A failed create leaves the folder as it was; and the check, which writes
// nothing, meets the same error first, except that it does not look at what
// stands at the name.
TEST(NewFileTest, FailsWithTheErrorTheCheckForetellsAndLeavesNothing) {
  const TScratchDir dir;
  dir.Write("taken.dat", "old");
  dir.Write("file", "a file, no folder");
  fs::create_directory(dir.Path() / "folder");
  const std::string longName(256, 'n');  // longer than any file system takes
#ifdef _WIN32
  const int longFolder = ENOENT;  // Windows measures only the new name; the folder is missing
#else
  const int longFolder = ENAMETOOLONG;
#endif
  const struct {
    std::string path;
    int check;   // CheckCanCreate
    int create;  // CreateNewFile
  } cases[] = {
      {dir.File("new.dat"), 0, 0},
      {dir.File("folder/new.dat"), 0, 0},
      {dir.File("taken.dat"), 0, EEXIST},
      {dir.File("folder"), 0, EEXIST},
      {dir.File("missing/new.dat"), ENOENT, ENOENT},
      {dir.File(longName), ENAMETOOLONG, ENAMETOOLONG},
      {dir.File(longName + "/new.dat"), longFolder, longFolder},
#ifndef _WIN32
      // Windows names the error of a path through a file differently
      // for each call; what counts there is that both fail.
      {dir.File("file/new.dat"), ENOTDIR, ENOTDIR},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::vector<std::string> before = Contents(dir);
    EXPECT_EQ(CheckCanCreate(c.path), c.check);
    EXPECT_EQ(Contents(dir), before);  // the check writes nothing
    EXPECT_EQ(CreateNewFile(c.path, "new"), c.create);
    if (c.create == 0) {
      EXPECT_EQ(ReadFile(c.path), "new");
      fs::remove(Utf8Path(c.path));
    }
    EXPECT_EQ(Contents(dir), before);
  }
  EXPECT_EQ(ReadFile(dir.File("taken.dat")), "old");
  EXPECT_EQ(ReadFile(dir.File("file")), "a file, no folder");
#ifdef _WIN32
  EXPECT_NE(CheckCanCreate(dir.File("file/new.dat")), 0);
  EXPECT_NE(CreateNewFile(dir.File("file/new.dat"), "new"), 0);
#endif
}

TEST(NewFileTest, PathExistsForAnythingAtTheName) {
  const TScratchDir dir;
  dir.Write("file", "");
  fs::create_directory(dir.Path() / "folder");
  EXPECT_TRUE(PathExists(dir.File("file")));
  EXPECT_TRUE(PathExists(dir.File("folder")));
  EXPECT_FALSE(PathExists(dir.File("nothing")));
  EXPECT_FALSE(PathExists(dir.File("nothing/file")));
#ifndef _WIN32
  fs::create_symlink(dir.File("nothing"), dir.Path() / "dangling");
  EXPECT_TRUE(PathExists(dir.File("dangling")));
#endif
}

TEST(NewFileTest, FolderOfKeepsTheFolderAndItsDivider) {
  const struct {
    std::string path, folder;
  } cases[] = {
      {"name.dat", ""},
      {"/name.dat", "/"},
      {"out/name.dat", "out/"},
      {"/srv/roll out/name.dat", "/srv/roll out/"},
      {"out/", "out/"},
#ifdef _WIN32
      {"C:\\rollout\\name.dat", "C:\\rollout\\"},
      {"C:\\rollout/sub\\name.dat", "C:\\rollout/sub\\"},
      {"C:name.dat", "C:"},
      {"\\\\server\\share\\name.dat", "\\\\server\\share\\"},
#else
      {"C:\\rollout\\name.dat", ""},  // a backslash is part of a name here
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

}  // namespace
}  // namespace tollvane
