#include "generator/text_file.h"

#include <cerrno>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

using testing::TScratchDir;

std::vector<std::string> ReadLines(const std::string& path, std::size_t maxLength) {
  TTextLineReader reader(maxLength);
  EXPECT_TRUE(reader.Open(path));
  std::vector<std::string> lines;
  std::string line;
  for (;;) {
    const TTextLineReader::TResult r = reader.Next(line);
    if (r == TTextLineReader::lrEnd) return lines;
    if (r == TTextLineReader::lrError) return {"<error>"};
    lines.push_back(r == TTextLineReader::lrTooLong ? "<too long>" : line);
  }
}

TEST(TextFileTest, ReadingDropsCarriageReturnsAndStopsAtCtrlZ) {
  TScratchDir dir;
  const std::string path = dir.Write("t.txt",
                                     "a\r\nb\rc\r\r\n\x1a"
                                     "after\n");
  std::string text;
  ASSERT_EQ(ReadTextFile(path, text, 1000), 0);
  EXPECT_EQ(text, "a\nbc\n");
  EXPECT_EQ(ReadLines(path, 100), (std::vector<std::string>{"a\n", "bc\n"}));
}

TEST(TextFileTest, MissingFileOrFolderCannotBeRead) {
  TScratchDir dir;
  std::string text = "old";
  EXPECT_EQ(ReadTextFile(dir.File("missing"), text, 1000), ENOENT);
  EXPECT_EQ(text, "");
  EXPECT_EQ(ReadTextFile(dir.Path().string(), text, 1000), EISDIR);
  TTextLineReader reader;
  EXPECT_FALSE(reader.Open(dir.File("missing")));
  EXPECT_EQ(reader.Error(), ENOENT);
  // A folder: POSIX systems open it and fail the read, Windows fails the
  // open; EISDIR either way.
  TTextLineReader folder;
  std::string line;
  if (folder.Open(dir.Path().string())) {
    EXPECT_EQ(folder.Next(line), TTextLineReader::lrError);
  }
  EXPECT_EQ(folder.Error(), EISDIR);
}

TEST(TextFileTest, LinesAreWholeWhateverTheirLength) {
  TScratchDir dir;
  const std::string longLine(200000, 'x');
  const std::string path = dir.Write("l.txt", "1\n" + longLine + "\n\nlast");
  EXPECT_EQ(ReadLines(path, 1 << 20),
            (std::vector<std::string>{"1\n", longLine + "\n", "\n", "last"}));
}

TEST(TextFileTest, OverlongLinesAreReportedAndSkipped) {
  TScratchDir dir;
  // Limits of 10 bytes: a 10-byte line passes, 11 bytes do not; the reader
  // must also skip lines much longer than its read chunk.
  const std::string huge(300000, 'y');
  const std::string path =
      dir.Write("l.txt", "0123456789\n0123456789A\nok\n" + huge + "\nend\n" + huge);
  EXPECT_EQ(ReadLines(path, 10), (std::vector<std::string>{"0123456789\n", "<too long>", "ok\n",
                                                           "<too long>", "end\n", "<too long>"}));
}

TEST(TextFileTest, WritingStoresLineFeedsAsCrLf) {
  std::string out = "x";
  AppendAsCrLf(out, "a\nb\r\n\nc");
  EXPECT_EQ(out, "xa\r\nb\r\r\n\r\nc");
}

}  // namespace
}  // namespace tollvane
