// The DefaultKey settings file as the reader takes it: the forms of an INI
// file the window toolkit writes, and everything else refused with the line
// it stands on, so that a slip of the pen never quietly means the preset.
#include "generator/default_key.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"
#include "tests/support/settings_folder.h"

namespace tollvane {
namespace {

using testing::TScratchDir;

// Each case writes its text to the same file and loads it afresh. Line numbers in the messages
// start at 1 and count blank and comment lines too. A hint is given for a name up to two letters
// short, as DefaltKy; with three missing, as DefltKy, the message names the only setting instead.
TEST(DefaultKeyTest, ReadsTheKeyOrSaysWhyTheFileCannotBeUsed) {
  const struct {
    const char* name;
    // A std::string rather than a pointer, so that a text can hold NUL bytes; the case of the
    // program gives its length, 14, for that reason.
    std::string text;
    // One byte for each character, in Latin-1. The UTF-8 form of the "passw" value takes nine
    // bytes in the file but makes eight characters, so it passes the limit of 8. The lone byte F6
    // is not valid UTF-8 and is taken as Latin-1, giving the same key.
    std::string key;    // when usable
    // The first thing wrong, word for word. In a quoted value a backslash takes the next character
    // with it: two before the last quote make one backslash and leave the quote to close the
    // value, while a single one uses the quote up and leaves the value open.
    std::string error;  // else
  } cases[] = {
      {"plain", "[General]\nDefaultKey=Tr33top\n", "Tr33top", ""},
      {"no line end", "[General]\nDefaultKey=Tr33top", "Tr33top", ""},
      {"BOM, CR LF, spaces around", "\xEF\xBB\xBF[General]\r\n  DefaultKey = Tr33top \r\n",
       "Tr33top", ""},
      {"before any section", "# mine\nDefaultKey=Tr33top\n[General]\n", "Tr33top", ""},
      {"comment lines", "; mine\n[General]\n  # also mine\nDefaultKey=Tr33top\n; DefaultKey=x\n",
       "Tr33top", ""},
      {"an equals sign in the value", "[General]\nDefaultKey=a=b\n", "a=b", ""},
      {"empty value", "[General]\nDefaultKey=\n", "", ""},
      {"quoted", "[General]\nDefaultKey=\" a\\\"b \"\n", " a\"b ", ""},
      {"quoted, empty", "[General]\nDefaultKey=\"\"\n", "", ""},
      {"quoted, ending in a backslash", "[General]\nDefaultKey=\"Tr33to\\\\\"\n", "Tr33to\\", ""},
      {"quoted, the last quote escaped", "[General]\nDefaultKey=\"Tr33to\\\"\n", "",
       "line 2: the quoted value of DefaultKey does not end with its closing quote"},
      {"quoted, text after the quote", "[General]\nDefaultKey=\"Tr33\"top\n", "",
       "line 2: the quoted value of DefaultKey does not end with its closing quote"},
      {"UTF-8 value", "[General]\nDefaultKey=passw\xC3\xB6rd\n", "passw\xF6rd", ""},
      {"Latin-1 value", "[General]\nDefaultKey=passw\xF6rd\n", "passw\xF6rd", ""},
      // No DefaultKey: the preset.
      {"only comments", "; mine\n# also mine\n[General]\n", "Fjord572", ""},
      {"empty file", "", "Fjord572", ""},
      // Only DefaultKey in [General], once.
      {"name in lower case", "[General]\ndefaultkey=Tr33top\n", "",
       "line 2: unknown setting defaultkey (did you mean DefaultKey?)"},
      {"name misspelt", "; mine\n[General]\nDefautlKey=Tr33top\n", "",
       "line 3: unknown setting DefautlKey (did you mean DefaultKey?)"},
      {"name a letter short", "[General]\nDefaultKy=Tr33top\nDefaultKey=x\n", "",
       "line 2: unknown setting DefaultKy (did you mean DefaultKey?)"},
      {"name two letters short", "[General]\nDefaltKy=Tr33top\n", "",
       "line 2: unknown setting DefaltKy (did you mean DefaultKey?)"},
      {"name three letters short", "[General]\nDefltKy=Tr33top\n", "",
       "line 2: unknown setting DefltKy (the only setting is DefaultKey)"},
      {"another name", "[General]\nDefaultKey=Tr33top\nColour=red\n", "",
       "line 3: unknown setting Colour (the only setting is DefaultKey)"},
      {"section in lower case", "[general]\nDefaultKey=Tr33top\n", "",
       "line 1: unknown section [general] (did you mean [General]?)"},
      {"section misspelt", "DefaultKey=Tr33top\n[Genreal]\n", "",
       "line 2: unknown section [Genreal] (did you mean [General]?)"},
      {"another section", "DefaultKey=Tr33top\n[Keys]\n", "",
       "line 2: unknown section [Keys] (the only section is [General])"},
      {"DefaultKey twice", "[General]\nDefaultKey=Tr33top\n\nDefaultKey=Tr33top\n", "",
       "line 4: DefaultKey is set a second time (first on line 2)"},
      {"DefaultKey twice, one before the section",
       "DefaultKey=Tr33top\n[General]\nDefaultKey=Other1\n", "",
       "line 3: DefaultKey is set a second time (first on line 1)"},
      // Not an INI text at all.
      {"a command", "[General]\nDefaultKey=Tr33top\nrm -rf /\n", "",
       "line 3 is neither a section, a setting nor a comment"},
      {"no name", "[General]\n=Tr33top\n", "",
       "line 2 is neither a section, a setting nor a comment"},
      {"section without its bracket", "[General\nDefaultKey=Tr33top\n", "",
       "line 1 is neither a section, a setting nor a comment"},
      {"a program",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0\x03\0>\0",
                   14),
       "", "not a text file (it holds a NUL byte)"},
      // The key rule.
      {"9 characters", "[General]\nDefaultKey=Tr33top99\n", "",
       "DefaultKey is longer than 8 characters"},
      {"300 characters", "[General]\nDefaultKey=" + std::string(300, 'k') + "\n", "",
       "DefaultKey is longer than 8 characters"},
      {"beyond Latin-1", "[General]\nDefaultKey=k\xE2\x82\xACy\n", "",
       "DefaultKey holds a character beyond Latin-1"},
  };
  const TScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TDefaultKey result = LoadDefaultKey(dir.Write("tollvane.conf", c.text));
    // A refused file gives an empty key, never the preset, so a caller that overlooks the error
    // does not get a key that looks valid.
    EXPECT_EQ(result.Key, c.key);
    EXPECT_EQ(result.Error, c.error);
    // An empty key alone is no error: "DefaultKey=" is usable, and only the error text tells it
    // from a refused file.
    EXPECT_EQ(result.Ok(), c.error.empty());
  }
}

// The preset when there is no file, and a limit of 64 KiB on what is read.
TEST(DefaultKeyTest, NoFileMeansThePresetAndLargeFilesAreRefused) {
  const TScratchDir dir;
  // In the second path the folder is missing as well, which must count as no file and not as a
  // failure.
  for (const std::string& path : {dir.File("tollvane.conf"), dir.File("tollvane/tollvane.conf")}) {
    const TDefaultKey absent = LoadDefaultKey(path);
    EXPECT_EQ(absent.Key, "Fjord572") << path;
    EXPECT_TRUE(absent.Ok()) << path;
  }
  const std::string setting = "[General]\nDefaultKey=Tr33top\n";
  // Leaves room for the ";" and the line end, so that the file has exactly the permitted size:
  // 65536 - 29 - 2 = 65505 characters of padding. They stand in a comment line, so they do not
  // affect the setting.
  const std::string padding(kMaxSettingsFileBytes - setting.size() - 2, 'x');
  const TDefaultKey full = LoadDefaultKey(dir.Write("full.conf", setting + ";" + padding + "\n"));
  EXPECT_EQ(full.Key, "Tr33top");
  EXPECT_EQ(full.Error, "");
  // One byte over the limit. The setting stands at the front and would be found in a shortened
  // text, so this shows that a large file is refused as a whole and not cut off.
  const TDefaultKey over = LoadDefaultKey(dir.Write("over.conf", setting + ";" + padding + "x\n"));
  EXPECT_EQ(over.Key, "");
  EXPECT_EQ(over.Error, "larger than 64 KiB");
}

// The file is "tollvane/tollvane.conf" in the settings folder that the
// platform's variable names.
TEST(DefaultKeyTest, TheFileLiesInTheSettingsFolder) {
  const TScratchDir dir;
  const testing::TSettingsFolder config(dir.File("config"));
  // Both paths are brought to their normal form before the comparison, so that only the place
  // counts and not the way it is spelt.
  const std::filesystem::path expected =
      testing::Utf8Path(dir.File("config/tollvane/tollvane.conf"));
  EXPECT_EQ(testing::Utf8Path(DefaultKeySettingsPath()).lexically_normal(),
            expected.lexically_normal());
  // Nothing has been written yet, so the preset comes back. The same call after the write gives
  // the new key, which shows that the file is read on each call and not remembered.
  EXPECT_EQ(LoadDefaultKey().Key, "Fjord572");
  // The folder is made first, so that the write below finds a place for its file.
  std::filesystem::create_directories(expected.parent_path());
  dir.Write("config/tollvane/tollvane.conf", "[General]\nDefaultKey=Tr33top\n");
  EXPECT_EQ(LoadDefaultKey().Key, "Tr33top");
}

}  // namespace
}  // namespace tollvane
