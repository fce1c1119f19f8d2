// The names in a folder: every entry but "." and "..", hidden ones too,
// added to what the list held.
#include "platform/list_folder.h"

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
using testing::TScratchDir;

// Works on its own copy, so the caller's list keeps its order. Both sides of a comparison go
// through it, since a folder's entries come in no promised order.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ListFolderTest, ListsEveryEntryByItsName) {
  const TScratchDir dir;
  dir.Write("0004f2a1b2c3.dat", "");
  // Differs from the name above in its last digit as well as in case, so the two stay separate
  // files where case is ignored.
  dir.Write("0004F2A1B2C4.DAT", "");
  dir.Write(".hidden", "");
  dir.Write("R\xC3\xA9seau.dat", "");
  fs::create_directory(dir.Path() / "folder");
  dir.Write("folder/below.dat", "");  // not listed: only the folder's own entries
  const std::vector<std::string> expected{".hidden", "0004F2A1B2C4.DAT", "0004f2a1b2c3.dat",
                                          "R\xC3\xA9seau.dat", "folder"};
  std::vector<std::string> divider = {dir.File("")};
  divider.push_back(testing::Utf8Text(dir.Path()));  // without a divider at the end
  for (const std::string& folder : divider) {
    SCOPED_TRACE(folder);
    std::vector<std::string> names{"kept"};
    EXPECT_EQ(ListFolder(folder, names), 0);
    // Stops the test here on an empty list, where front() would be undefined.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "kept");  // appended, never cleared
    names.erase(names.begin());
    EXPECT_EQ(Sorted(names), Sorted(expected));
  }
}

// One list serves all the calls and is never cleared, so the last check also shows that the failed
// calls added nothing.
TEST(ListFolderTest, EmptyMissingAndNoFolder) {
  const TScratchDir dir;
  fs::create_directory(dir.Path() / "empty");
  dir.Write("file", "");
  std::vector<std::string> names;
  EXPECT_EQ(ListFolder(dir.File("empty"), names), 0);
  EXPECT_EQ(names, std::vector<std::string>{});
  EXPECT_EQ(ListFolder(dir.File("missing"), names), ENOENT);
  EXPECT_NE(ListFolder(dir.File("file"), names), 0);
#ifndef _WIN32
  EXPECT_EQ(ListFolder(dir.File("file"), names), ENOTDIR);
#endif
  EXPECT_EQ(names, std::vector<std::string>{});
}

TEST(ListFolderTest, EmptyFolderNameIsTheWorkingFolder) {
  const TScratchDir dir;
  dir.Write("here.dat", "");
  const fs::path saved = fs::current_path();
  fs::current_path(dir.Path());
  std::vector<std::string> names;
  // The result is held until the working folder is restored: that folder belongs to the whole
  // process, and later relative paths would otherwise resolve inside the scratch folder.
  const int error = ListFolder("", names);
  fs::current_path(saved);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(names, std::vector<std::string>{"here.dat"});
}

}  // namespace
}  // namespace tollvane
