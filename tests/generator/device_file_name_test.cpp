/*
 * Table-driven tests of how a device file gets its path and how such a path is recognised again. A
 * path is a folder, then a prefix, the MAC address and ".dat"; the folder is the output folder, or
 * the template's own where none is set. The first tests build paths and split them into folder and
 * name prefix, and MacAddressOfName reads the address back out of a name. The last ones fill a
 * THandledDeviceFiles with written paths and then ask about others, where the answer depends on
 * how the folder compares names and on the kind of the set.
 */
#include "generator/device_file_name.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/case_insensitive_folder.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

using testing::TScratchDir;

// The template's path is cut behind its last divider and the file name dropped; prefix, MAC
// address and ".dat" are then joined on as plain text. So "cfg/std.cfg" with prefix "cfg" gives
// "cfg/" + "cfg" + the address + ".dat". An empty address is not refused: "std.cfg" gives just
// ".dat".
TEST(BuildOutputPathTest, FolderPrefixMacAndExtension) {
  struct Case {
    const char* templatePath;
    const char* prefix;
    const char* mac;
    const char* expected;
  } cases[] = {
      {"Standardcfg.dat", "", "001122AABBCC", "001122AABBCC.dat"},
      {"/srv/tftp/std.cfg", "", "001122aabbcc", "/srv/tftp/001122aabbcc.dat"},
      {"cfg/std.cfg", "cfg", "001122AABBCC", "cfg/cfg001122AABBCC.dat"},
#ifdef _WIN32
      {"a\\b\\std.cfg", "", "X", "a\\b\\X.dat"},  // "\" divides folders on Windows
#else
      {"a\\b\\std.cfg", "", "X", "X.dat"},      // "\" divides nothing here
#endif
      {"/srv/", "p-", "", "/srv/p-.dat"},
      {"std.cfg", "", "", ".dat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildOutputPath(c.templatePath, c.prefix, c.mac), c.expected) << c.templatePath;
  }
}

// A divider is added only where the output folder does not end in one: "/out" becomes "/out/",
// while "/out/" and "/" stay as they are. The added divider is "/" on Windows too, hence the mixed
// "C:\\rollout/". Only the row with an empty output folder falls back to the template's
// "/srv/tftp/".
TEST(BuildOutputPathTest, OutputFolderTakesThePlaceOfTheTemplatesFolder) {
  struct Case {
    const char* outputFolder;
    const char* prefix;
    const char* expected;
  } cases[] = {
      {"", "", "/srv/tftp/001122AABBCC.dat"},
      {"/out", "", "/out/001122AABBCC.dat"},
      {"/out/", "p-", "/out/p-001122AABBCC.dat"},
      {"out", "p-", "out/p-001122AABBCC.dat"},
      {"/", "", "/001122AABBCC.dat"},
#ifdef _WIN32
      {"C:\\rollout\\missing\\", "", "C:\\rollout\\missing\\001122AABBCC.dat"},
      {"C:\\rollout", "", "C:\\rollout/001122AABBCC.dat"},
#else
      {"out\\", "", "out\\/001122AABBCC.dat"},  // a folder whose name ends in "\"
#endif
  };
  for (const Case& c : cases) {
    TGenerationSettings settings;
    settings.TemplatePath = "/srv/tftp/std.cfg";
    settings.OutputFolder = c.outputFolder;
    settings.FilePrefix = c.prefix;
    EXPECT_EQ(BuildOutputPath(settings, "001122AABBCC"), c.expected) << c.outputFolder;
  }
}

// The prefix may hold folders, so it is split at its last divider: "sub/p-" under "/out" gives the
// folder "/out/sub/" and the name prefix "p-". With "a/b/" nothing is left for the name.
TEST(BuildOutputPathTest, DeviceFilesStandInTheFolderThePrefixNames) {
  struct Case {
    const char* prefix;
    const char* folder;
    const char* namePrefix;
  } cases[] = {
      {"", "/out/", ""},
      {"p-", "/out/", "p-"},
      {"sub/p-", "/out/sub/", "p-"},
      {"a/b/", "/out/a/b/", ""},
#ifdef _WIN32
      {"sub\\p-", "/out/sub\\", "p-"},
#else
      {"sub\\p-", "/out/", "sub\\p-"},
#endif
  };
  for (const Case& c : cases) {
    TGenerationSettings settings;
    settings.OutputFolder = "/out";
    settings.FilePrefix = c.prefix;
    const TDeviceFileFolder where = DeviceFileFolderOf(settings);
    EXPECT_EQ(where.Folder, c.folder) << c.prefix;
    EXPECT_EQ(where.NamePrefix, c.namePrefix) << c.prefix;
    // Ties the two functions together: the split parts, joined again, must give the very path the
    // file is written to. A change to the splitting in only one of them fails here.
    EXPECT_EQ(where.Folder + where.NamePrefix + "001122AABBCC.dat",
              BuildOutputPath(settings, "001122AABBCC"));
  }
}

// The result is either empty or ends in a divider, so a file name can be appended without a check.
// It is empty for a bare template name with no output folder, which leaves the path relative.
// Where "\" is no divider, "cfg\\std.cfg" is such a bare name.
TEST(OutputFolderOfTest, TheOutputFolderWithADividerOrTheTemplatesFolder) {
  struct Case {
    const char* templatePath;
    const char* outputFolder;
    const char* expected;
  } cases[] = {
      {"/srv/tftp/std.cfg", "", "/srv/tftp/"},
      {"std.cfg", "", ""},  // the working directory
      {"/std.cfg", "", "/"},
      {"/srv/tftp/std.cfg", "/out", "/out/"},
      {"/srv/tftp/std.cfg", "/out/", "/out/"},
      {"std.cfg", "out", "out/"},
#ifdef _WIN32
      {"C:\\cfg\\std.cfg", "", "C:\\cfg\\"},
      {"std.cfg", "C:\\out\\", "C:\\out\\"},
#else
      {"cfg\\std.cfg", "", ""},
#endif
  };
  for (const Case& c : cases) {
    TGenerationSettings settings;
    settings.TemplatePath = c.templatePath;
    settings.OutputFolder = c.outputFolder;
    EXPECT_EQ(OutputFolderOf(settings), c.expected) << c.templatePath << " " << c.outputFolder;
  }
}

// Folder and prefix are joined as text and cut at the last divider, with nothing normalised:
// "/cfg/" and "../p-" give "/cfg/../". An absolute prefix does not replace the folder either, as
// joining with std::filesystem::path's operator/ would do.
TEST(DeviceFileFolderOfTest, APrefixNamingAFolderMovesItIntoTheFolder) {
  struct Case {
    const char* templatePath;
    const char* prefix;
    const char* folder;
    const char* namePrefix;
  } cases[] = {
      {"std.cfg", "", "", ""},
      {"std.cfg", "p-", "", "p-"},
      {"std.cfg", "sub/", "sub/", ""},
      {"std.cfg", "sub/p-", "sub/", "p-"},
      {"/cfg/std.cfg", "../p-", "/cfg/../", "p-"},
      {"/cfg/std.cfg", "/abs/p-", "/cfg//abs/", "p-"},  // joined as it stands
  };
  for (const Case& c : cases) {
    TGenerationSettings settings;
    settings.TemplatePath = c.templatePath;
    settings.FilePrefix = c.prefix;
    const TDeviceFileFolder where = DeviceFileFolderOf(settings);
    EXPECT_EQ(where.Folder, c.folder) << c.prefix;
    EXPECT_EQ(where.NamePrefix, c.namePrefix) << c.prefix;
  }
}

// The way back from a name to its address. The digits come back in the case they have in the name,
// and an empty result means the name is not a device file's. Prefix and extension must match byte
// for byte, and nothing may follow the extension.
TEST(MacAddressOfNameTest, ThePrefixTwelveHexDigitsInEitherCaseAndDat) {
  struct Case {
    const char* name;
    const char* prefix;
    const char* mac;  // "" for no device file name
  } cases[] = {
      {"001122AABBCC.dat", "", "001122AABBCC"},
      {"001122aabbcc.dat", "", "001122aabbcc"},
      {"001122aAbBcC.dat", "", "001122aAbBcC"},
      {"p-001122AABBCC.dat", "p-", "001122AABBCC"},
      {"001122AABBCC.dat", "p-", ""},    // no prefix
      {"P-001122AABBCC.dat", "p-", ""},  // the prefix in other case
      {"001122AABBCC.DAT", "", ""},      // the extension in other case
      {"001122AABBC.dat", "", ""},       // eleven digits
      {"001122AABBCCD.dat", "", ""},     // thirteen
      {"001122AABBCG.dat", "", ""},      // not hexadecimal
      {"00:11:22:AA:BB:CC.dat", "", ""},
      {"001122AABBCC.dat.tmp", "", ""},
      {"001122AABBCC", "", ""},
      {".dat", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MacAddressOfName(c.name, c.prefix), c.mac) << c.name << " / " << c.prefix;
  }
}

// Names a run writes in `folder` (ending in a divider).
struct TNames {
  std::string folder;
  std::string Of(std::string_view name) const { return folder + std::string(name); }
};

TEST(HandledDeviceFilesTest, ByNameInAFolderThatComparesBytes) {
  TScratchDir dir;
  const TNames in{testing::Utf8Text(dir.Path()) + "/"};
  // Skipped rather than failed, because the answer depends on the machine: the default file system
  // of macOS, for one, folds case, and the rows below would not hold there.
  if (NameRuleOf(in.folder) != nrExact) GTEST_SKIP() << "the scratch folder folds case";
  THandledDeviceFiles handled;
  // Asked before the first Add: an empty set answers no.
  EXPECT_FALSE(handled.Contains(in.Of("p-001122AABBCC.dat")));
  handled.Add(in.Of("p-001122AABBCC.dat"));
  handled.Add(in.Of("p-0011.dat"));  // a block list's shorter MAC address: kept whole
  struct Case {
    std::string path;
    bool contained;
  } cases[] = {
      {in.Of("p-001122AABBCC.dat"), true},
      {in.Of("p-001122aabbcc.dat"), false},  // another name here
      {in.Of("p-001122AABBCD.dat"), false},
      {in.Of("p-0011.dat"), true},
      {in.Of("p-0012.dat"), false},
      {in.Of("P-001122AABBCC.dat"), false},
      {in.Of("q-001122AABBCC.dat"), false},      // another prefix, the same digits
      {in.Of("sub/p-001122AABBCC.dat"), false},  // another folder
  };
  for (const Case& c : cases) EXPECT_EQ(handled.Contains(c.path), c.contained) << c.path;
}

// A folder that folds case (Windows; vfat, SMB, ext4 casefold on Linux) takes
// every spelling of a handled MAC address and prefix for one name, and a path
// of another form likewise.
TEST(HandledDeviceFilesTest, ByNameInAFolderThatFoldsCase) {
#ifdef _WIN32
  testing::TCaseInsensitiveFolder folder;
#else
  testing::TCaseInsensitiveFolder folder(TOLLVANE_CASEFOLD_FS);
  // Must come before the path is used: with an empty path `in.folder` would be "/", and the file
  // below would be written into the root folder.
  if (folder.Path().empty()) GTEST_SKIP() << "no case-insensitive folder: " << folder.Reason();
#endif
  const TNames in{testing::Utf8Text(folder.Path()) + "/"};
  // The stream is a temporary, so the file is closed and in place at the end of this statement,
  // before NameRuleOf looks.
  std::ofstream(testing::Utf8Path(in.Of("std.cfg"))) << "k=v\n";  // a name to find the rule by
  // An assertion that ends the test, since under another rule the rows below would fail without
  // saying why.
  ASSERT_EQ(NameRuleOf(in.folder), nrFoldsCase);
  THandledDeviceFiles handled;
  handled.Add(in.Of("p-001122aabbcc.dat"));
  // An address shorter than twelve digits is folded as well, and so is the extension: "p-00AA.DAT"
  // below counts as this file.
  handled.Add(in.Of("p-00aa.dat"));
  struct Case {
    std::string path;
    bool contained;
  } cases[] = {
      {in.Of("p-001122aabbcc.dat"), true},  {in.Of("p-001122AABBCC.dat"), true},
      {in.Of("P-001122AaBbCc.dat"), true},  {in.Of("p-001122AABBCD.dat"), false},
      {in.Of("p-00AA.DAT"), true},          {in.Of("p-00AB.dat"), false},
      {in.Of("q-001122AABBCC.dat"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(handled.Contains(c.path), c.contained) << c.path;
}

// On disk a path is handled when the file at it is a handled one, whatever
// its name; by name it is not.
TEST(HandledDeviceFilesTest, OnDiskAnotherNameOfAHandledFileIsHandled) {
  TScratchDir dir;
  const std::string written = dir.Write("001122AABBCC.dat", "x");
  const std::string other = dir.File("001122AABBCD.dat");
  // A hard link is a second name for the same file, so it tells identity apart from both name and
  // content. `other` is only a path until now; creating the link would fail if a file stood there.
  std::filesystem::create_hard_link(testing::Utf8Path(written), testing::Utf8Path(other));
  dir.Write("001122AABBCE.dat", "x");  // the same bytes, another file
  THandledDeviceFiles onDisk(THandledDeviceFiles::hkOnDisk);
  THandledDeviceFiles byName(THandledDeviceFiles::hkByName);
  onDisk.Add(written);
  byName.Add(written);
  EXPECT_TRUE(onDisk.Contains(written));
  EXPECT_TRUE(onDisk.Contains(other));
  EXPECT_FALSE(onDisk.Contains(dir.File("001122AABBCE.dat")));
  EXPECT_FALSE(onDisk.Contains(dir.File("001122AABBCF.dat")));  // nothing there
  EXPECT_TRUE(byName.Contains(written));
  EXPECT_FALSE(byName.Contains(other));
}

}  // namespace
}  // namespace tollvane
