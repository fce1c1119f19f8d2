// Windows only: paths as Windows writes them ("\" and "/" dividers, drive
// letters, UNC names, non-ASCII names, paths longer than MAX_PATH) through
// whole runs, and the store's promises in Windows terms (no hidden or
// temporary file left, names that differ in letter case only are one name).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "generator/device_file_name.h"
#include "generator/generation_run.h"
#include "platform/file_names.h"
#include "platform/new_file.h"
#include "platform/replace_file.h"
#include "tests/support/device_files.h"
#include "tests/support/file_facts.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using testing::kExistsDetail;
using testing::Names;
using testing::ReadFile;
using testing::TScratchDir;
using testing::Utf8Path;

// The three texts belong together: the list's fields after the MAC, A, 1, 2 and p, come back in
// kDevice as display name, user name, register name and password, placed right after the Active
// line. Changing one of the three means changing the others.
const std::string kTemplate = "a=1\r\nph1Realm1Active=1\r\nb=2\r\n";
const std::string kList = "001122AABBCC,A,1,2,p\n";
const std::string kDevice =
    "a=1\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=A\r\nph1Realm1UserName=1\r\n"
    "ph1Realm1RegisterName=2\r\nph1Realm1RegisterPass=p\r\nb=2\r\n";

// For direct calls of the wide Windows functions, as the tests hold their paths in UTF-8.
std::wstring Wide(const std::string& utf8) { return Utf8Path(utf8).wstring(); }

// The folder part is kept as written, up to the last divider of either kind or the colon of a
// drive letter; prefix, MAC and ".dat" follow it. So "a\b/std.cfg" with "p-" and "X" gives
// "a\b/p-X.dat". A prefix may bring a divider of its own.
TEST(WindowsBuildOutputPathTest, BothDividersDriveLettersAndUncNames) {
  const struct {
    const char *templatePath, *prefix, *mac, *expected;
  } cases[] = {
      {"C:\\tftp\\std.cfg", "", "001122AABBCC", "C:\\tftp\\001122AABBCC.dat"},
      {"C:/tftp/std.cfg", "", "001122AABBCC", "C:/tftp/001122AABBCC.dat"},
      {"a\\b/std.cfg", "p-", "X", "a\\b/p-X.dat"},
      {"a/b\\std.cfg", "", "X", "a/b\\X.dat"},
      {"C:std.cfg", "", "X", "C:X.dat"},  // the working folder of drive C
      {"\\\\server\\share\\std.cfg", "", "X", "\\\\server\\share\\X.dat"},
      {"std.cfg", "sub\\", "X", "sub\\X.dat"},
      {"1:std.cfg", "", "X", "X.dat"},  // no drive letter
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildOutputPath(c.templatePath, c.prefix, c.mac), c.expected) << c.templatePath;
  }
}

class WindowsRunTest : public ::testing::Test {
 protected:
  // Returns the whole log as one text, so a test compares the messages and their order in one
  // step. It reads list.txt from the scratch folder, which the test has to write first.
  std::string Run(const std::string& templatePath, const std::string& prefix = "",
                  TEncryptionMethod method = emNone) {
    TStringGenerationLog log;
    GenerateConfigurations({templatePath, dir.File("list.txt"), prefix, "Fjord572", method}, log);
    return log.Text();
  }
  TScratchDir dir;
};

TEST_F(WindowsRunTest, BackslashesAndSlashesInTheTemplatePathAndThePrefix) {
  dir.Write("list.txt", kList);
  fs::create_directories(dir.Path() / "cfg" / "sub");
  dir.Write("cfg/std.cfg", kTemplate);
  std::string slashes = dir.File("cfg/std.cfg");
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  struct {
    std::string templatePath, prefix, file;
  } cases[] = {
      {dir.File("cfg\\std.cfg"), "", "cfg/001122AABBCC.dat"},
      {slashes, "p-", "cfg/p-001122AABBCC.dat"},
      {dir.File("cfg\\std.cfg"), "sub\\", "cfg/sub/001122AABBCC.dat"},
      {slashes, "sub/q-", "cfg/sub/q-001122AABBCC.dat"},
  };
  // The four cases write four different files, since a run does not overwrite a device file that
  // is already there.
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.templatePath, c.prefix), "# Done ! \r\n") << c.templatePath << c.prefix;
    EXPECT_EQ(ReadFile(dir.File(c.file)), kDevice) << c.file;
  }
  // The two files written below sub do not show here, only the folder itself.
  EXPECT_EQ(Names(dir.Path() / "cfg"),
            (std::vector<std::string>{"001122AABBCC.dat", "p-001122AABBCC.dat", "std.cfg", "sub"}));
}

TEST_F(WindowsRunTest, NonAsciiFolderAndPrefixGiveTheSameBytes) {
  const std::string folder = "B\xC3\xBCro Z\xC3\xBCrich \xE2\x9C\x93";  // "Büro Zürich ✓"
  const std::string prefix = "T\xC3\xA9l\xC3\xA9phone-\xE6\x97\xA5-";   // "Téléphone-日-"
  fs::create_directory(dir.Path() / Utf8Path(folder));
  fs::create_directory(dir.Path() / "ascii");
  const std::string templatePath = dir.Write(folder + "\\std.cfg", kTemplate);
  dir.Write("ascii\\std.cfg", kTemplate);
  dir.Write("list.txt", kList);
  // The encrypted bytes are not spelled out in this test, so a run in an ASCII folder without a
  // prefix serves as the reference; only the unencrypted file is compared with kDevice.
  for (TEncryptionMethod method : {emNone, emRC4, emDES}) {
    EXPECT_EQ(Run(templatePath, prefix, method), "# Done ! \r\n");
    EXPECT_EQ(Run(dir.File("ascii\\std.cfg"), "", method), "# Done ! \r\n");
    const std::string device = dir.File(folder + "\\" + prefix + "001122AABBCC.dat");
    const std::string reference = dir.File("ascii\\001122AABBCC.dat");
    EXPECT_EQ(ReadFile(device), ReadFile(reference)) << method;
    if (method == emNone) {
      EXPECT_EQ(ReadFile(device), kDevice);
    }
    // The same run again finds its device file in place, reports the list line and still ends
    // normally.
    EXPECT_EQ(Run(templatePath, prefix, method),
              "Line parse error on line:1" + kExistsDetail + "# Done ! \r\n");
    // Both files have to go before the next method, or its runs would stop at the existing names.
    fs::remove(Utf8Path(device));
    fs::remove(Utf8Path(reference));
  }
  // A folder that is not there: the message names the path in UTF-8.
  EXPECT_EQ(Run(templatePath, "n\xC3\xB6\\"),
            "Line parse error on line:1 >>> Cannot create file " +
                dir.File(folder + "\\n\xC3\xB6\\001122AABBCC.dat") + " !!!\r\n# Done ! \r\n");
}

TEST_F(WindowsRunTest, DriveLetterPaths) {
  dir.Write("list.txt", kList);
  dir.Write("std.cfg", kTemplate);
  // The two characters are a letter and a colon. On a UNC scratch folder the root name would be
  // longer, and the path built below would not be relative to a drive.
  const std::string drive = testing::Utf8Text(dir.Path().root_name());  // "C:"
  ASSERT_EQ(drive.size(), 2u);
  // "C:std.cfg": the template in the working folder of drive C, the device file beside it.
  const fs::path cwd = fs::current_path();
  // A path such as "C:std.cfg" is resolved against the working folder, which belongs to the whole
  // process. It is set back right after the run, also because Windows does not remove a folder
  // while it is the working folder of a process.
  fs::current_path(dir.Path());
  const std::string log = Run(drive + "std.cfg", "r-");
  fs::current_path(cwd);
  EXPECT_EQ(log, "# Done ! \r\n");
  EXPECT_EQ(ReadFile(dir.File("r-001122AABBCC.dat")), kDevice);
  // The absolute path with its drive letter, in either divider.
  EXPECT_EQ(Run(dir.File("std.cfg"), "a-"), "# Done ! \r\n");
  EXPECT_EQ(ReadFile(dir.File("a-001122AABBCC.dat")), kDevice);
}

TEST_F(WindowsRunTest, PathsLongerThanMaxPath) {
  // Folders nested beyond MAX_PATH (260), made through the "\\?\" form.
  std::string folder = dir.File("");
  // Each pass adds 41 bytes and one level, because CreateDirectoryW makes only the last folder of
  // a path. From 60 bytes, six passes lead to 306. The divider must be a backslash, as the "\\?\"
  // form does not accept slashes.
  while (folder.size() < 300) {
    folder += std::string(40, 'f') + "\\";
    ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + Wide(folder)).c_str(), nullptr)) << folder;
  }
  const std::string templatePath = folder + "std.cfg";
  // From here on the long path is passed without the "\\?\" prefix, so the called functions have
  // to cope with its length themselves.
  ASSERT_EQ(CreateNewFile(templatePath, kTemplate), 0);
  dir.Write("list.txt", kList);
  EXPECT_EQ(Run(templatePath), "# Done ! \r\n");
  EXPECT_TRUE(PathExists(folder + "001122AABBCC.dat"));
  EXPECT_EQ(Run(templatePath), "Line parse error on line:1" + kExistsDetail + "# Done ! \r\n");
  EXPECT_EQ(ReplaceFileAtomically(folder + "001122AABBCC.dat", "new"), 0);
  EXPECT_EQ(CheckCanCreate(folder + "001122AABBCD.dat"), 0);
  // A single name may have 255 characters at most, so 256 fail because of the name, while the line
  // above shows that the folder's length is no obstacle.
  EXPECT_EQ(CheckCanCreate(folder + std::string(256, 'n')), ENAMETOOLONG);
}

TEST_F(WindowsRunTest, NamesThatDifferInLetterCaseOnlyAreOneName) {
  dir.Write("std.cfg", kTemplate);
  // The list spells the MAC in upper case, so the name on disk differs from the device file's in
  // case only.
  dir.Write("001122aabbcc.dat", "the user's own file");
  dir.Write("list.txt", kList);
  EXPECT_EQ(Run(dir.File("std.cfg")),
            "Line parse error on line:1" + kExistsDetail + "# Done ! \r\n");
  EXPECT_EQ(ReadFile(dir.File("001122aabbcc.dat")), "the user's own file");
}

TEST_F(WindowsRunTest, TheStoreLeavesNoHiddenOrTemporaryFile) {
  dir.Write("std.cfg", kTemplate);
  dir.Write("list.txt", kList + "001122AABBCD,B,3,4,q\n");
  // A folder in the way of the second device is reported like an existing file, and the first
  // device's file is stored all the same.
  fs::create_directory(dir.Path() / "001122AABBCD.dat");  // something stands there
  EXPECT_EQ(Run(dir.File("std.cfg")),
            "Line parse error on line:2" + kExistsDetail + "# Done ! \r\n");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"001122AABBCC.dat", "001122AABBCD.dat",
                                                         "list.txt", "std.cfg"}));
  // If the file were missing, the call would return INVALID_FILE_ATTRIBUTES, which has all bits
  // set, so this check would fail then too.
  const DWORD attributes = ::GetFileAttributesW(Wide(dir.File("001122AABBCC.dat")).c_str());
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
  // Nothing is written where a folder's name is not a folder.
  EXPECT_EQ(CreateNewFile(dir.File("std.cfg\\x.dat"), "x") != 0, true);
  // Still the four names from above: the failed creation left nothing behind.
  EXPECT_EQ(Names(dir.Path()).size(), 4u);
}

TEST_F(WindowsRunTest, ReplacingKeepsTheOldFilesMarksAndNeverAFolder) {
  const std::string path = dir.Write("out.txt", "old");
  ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(ReplaceFileAtomically(path, "new bytes"), 0);
  EXPECT_EQ(ReadFile(path), "new bytes");
  // A file newly made in the old one's place would not be hidden by itself, so the mark must have
  // been carried over.
  EXPECT_NE(::GetFileAttributesW(Wide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  // Nothing to replace: nothing is created.
  EXPECT_EQ(ReplaceFileAtomically(dir.File("fresh.txt"), "fresh"), ENOENT);
  fs::create_directory(dir.Path() / "folder");
  EXPECT_EQ(ReplaceFileAtomically(dir.File("folder"), "x"), EISDIR);
  EXPECT_TRUE(fs::is_directory(dir.Path() / "folder"));
  // Neither "fresh.txt" nor a temporary file remains from the three calls.
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"folder", "out.txt"}));
}

}  // namespace
}  // namespace tollvane
