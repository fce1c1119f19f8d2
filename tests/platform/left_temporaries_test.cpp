// Hidden temporary files that killed runs left: removed only once no writer
// holds them, never one being written or replaced.
#include "platform/left_temporaries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "platform/replace_file.h"
#include "platform/temporary_file.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TScratchDir;

// An hour from now: every file there is older.
timespec AnHourFromNow() {
  timespec now{};
  std::timespec_get(&now, TIME_UTC);
  now.tv_sec += 3600;
  return now;
}

// How many hidden temporary files RemoveLeftTemporaries removes from `folder` now.
int RemoveFrom(const std::string& folder) {
  int removed = -1;
  EXPECT_EQ(RemoveLeftTemporaries(folder, AnHourFromNow(), removed), 0);
  return removed;
}

TEST(LeftTemporariesTest, AFileIsLeftBehindOnlyOnceItsWriterHasLetGoOfIt) {
  TScratchDir dir;
  const std::string folder = dir.Path().string() + "/";
  std::string path;
  int error = 0;
  TFileHandle writer = CreateTemporaryFile(folder, path, error);
  ASSERT_TRUE(writer.IsOpen()) << error;
  EXPECT_TRUE(IsTemporaryFileName(fs::path(path).filename().string()));
  EXPECT_EQ(RemoveFrom(folder), 0);  // its writer holds it
  EXPECT_TRUE(fs::exists(path));
  writer.Close();  // as a killed writer does
  EXPECT_EQ(RemoveFrom(folder), 1);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(RemoveFrom(folder), 0);
}

// A run that looks while another creates its hidden files never finds one
// between its creation and its lock.
TEST(LeftTemporariesTest, AFileJustCreatedIsNeverTakenForOneLeftBehind) {
  TScratchDir dir;
  const std::string folder = dir.Path().string() + "/";
  std::atomic<bool> done{false};
  std::atomic<int> removed{0};
  std::thread looker([&] {
    while (!done.load()) {
      int now = 0;
      if (RemoveLeftTemporaries(folder, AnHourFromNow(), now) == 0) removed += now;
    }
  });
  int lost = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string path;
    int error = 0;
    TFileHandle writer = CreateTemporaryFile(folder, path, error);
    ASSERT_TRUE(writer.IsOpen()) << error;
    struct stat named, opened;
    if (::stat(path.c_str(), &named) != 0 || ::fstat(writer.Get(), &opened) != 0 ||
        named.st_ino != opened.st_ino) {
      ++lost;
    }
    ::unlink(path.c_str());
  }
  done = true;
  looker.join();
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(removed.load(), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 0);
}

// A replacement holds its hidden file until the rename: a run looking at
// that moment leaves it, and the replacement goes through.
std::string replacedFolder;
int removedMeanwhile = -1;

TEST(LeftTemporariesTest, AReplacementsHiddenFileStaysUntilItsRename) {
  TScratchDir dir;
  replacedFolder = dir.Path().string() + "/";
  const std::string path = dir.Write("device.dat", "old");
  SetBeforeLastLookForTesting(
      [](const std::string&) { removedMeanwhile = RemoveFrom(replacedFolder); });
  const int replaced = ReplaceFileAtomically(path, "new");
  SetBeforeLastLookForTesting(nullptr);
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(removedMeanwhile, 0);
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(RemoveFrom(replacedFolder), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace tollvane
