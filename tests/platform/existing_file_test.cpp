// What stands at a name, looked at without changing it or following a link,
// and whether a regular file holds given bytes.
#include "platform/existing_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file_access.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using testing::TScratchDir;

// Gives the checks readable words when they fail. The switch has no default, so compilers can warn
// when an enumerator is added without a case here.
const char* MatchName(TFileMatch match) {
  switch (match) {
    case fmMissing:
      return "missing";
    case fmSame:
      return "same";
    case fmDifferent:
      return "different";
    case fmOther:
      return "other";
  }
  return "?";
}

// The return value tells only whether the look succeeded; the answer is in match. A missing file,
// a missing parent folder and a folder at the name are therefore answers with code 0, not errors.
TEST(ExistingFileTest, MatchesOnlyARegularFileWithExactlyTheBytes) {
  const TScratchDir dir;
  // The length is given because of the NUL inside: without it the string would end after the first
  // 5 bytes.
  const std::string bytes("a=1\r\n\0b=2\r\n", 11);
  dir.Write("same", bytes);
  // Differs only behind the NUL and has the same size, so a comparison that stops at the NUL would
  // call it the same.
  dir.Write("other bytes", std::string("a=1\r\n\0b=3\r\n", 11));
  // This file and the next agree with the 11 bytes as far as both reach, with 10 and 12 bytes, so
  // the size has to count too.
  dir.Write("shorter", bytes.substr(0, 10));
  dir.Write("longer", bytes + "\n");
  dir.Write("empty", "");
  fs::create_directory(dir.Path() / "folder");
  const struct {
    std::string name, bytes;
    TFileMatch match;
    TPathKind kind;
  } cases[] = {
      {"same", bytes, fmSame, pkRegularFile},
      {"other bytes", bytes, fmDifferent, pkRegularFile},
      {"shorter", bytes, fmDifferent, pkRegularFile},
      {"longer", bytes, fmDifferent, pkRegularFile},
      {"empty", "", fmSame, pkRegularFile},
      {"empty", "x", fmDifferent, pkRegularFile},
      {"same", "", fmDifferent, pkRegularFile},
      {"nothing", bytes, fmMissing, pkNothing},
      {"nothing/below", bytes, fmMissing, pkNothing},
      {"folder", bytes, fmOther, pkOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " against " + std::to_string(c.bytes.size()) + " bytes");
    TFileMatch match = fmSame;
    EXPECT_EQ(MatchFileBytes(dir.File(c.name), c.bytes, match), 0);
    EXPECT_STREQ(MatchName(match), MatchName(c.match));
    EXPECT_EQ(PathKindOf(dir.File(c.name)), c.kind);
  }
}

#ifndef _WIN32
// A link is something else, even to a file with the very bytes; a FIFO is
// answered at once, never opened and waited on.
TEST(ExistingFileTest, LinksAndPipesAreNeverFollowedOrOpened) {
  const TScratchDir dir;
  dir.Write("target", "bytes");
  fs::create_symlink(dir.File("target"), dir.Path() / "link");
  fs::create_symlink(dir.File("nothing"), dir.Path() / "dangling");
  // Nothing ever writes to this pipe, so a plain open for reading would block the test.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  for (const char* name : {"link", "dangling", "fifo"}) {
    SCOPED_TRACE(name);
    // Starts as the wrong answer, so a call that does not set it is noticed.
    TFileMatch match = fmSame;
    EXPECT_EQ(MatchFileBytes(dir.File(name), "bytes", match), 0);
    EXPECT_STREQ(MatchName(match), "other");
    EXPECT_EQ(PathKindOf(dir.File(name)), pkOther);
  }
}

// Another user's file is left alone, not even compared.
TEST(ExistingFileTest, AnotherUsersFileIsNotCompared) {
  // Only a privileged process may give a file away with chown.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const TScratchDir dir;
  const std::string path = dir.Write("theirs", "bytes");
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  TFileMatch match = fmSame;
  // The refusal comes as the return code, although the bytes are equal; the kind of the path can
  // still be asked for.
  EXPECT_EQ(MatchFileBytes(path, "bytes", match), kOwnedByAnotherUser);
  EXPECT_EQ(PathKindOf(path), pkRegularFile);
}
#else
TEST(ExistingFileTest, DevicesAreSomethingElse) {
  TFileMatch match = fmSame;
  // Reading NUL yields no bytes, so by content it would equal the empty text; the answer has to
  // come from what the name is.
  EXPECT_EQ(MatchFileBytes("NUL", "", match), 0);
  EXPECT_STREQ(MatchName(match), "other");
  EXPECT_EQ(PathKindOf("NUL"), pkOther);
}
#endif

}  // namespace
}  // namespace tollvane
