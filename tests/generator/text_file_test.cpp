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

// The first Ctrl-Z ends the text; what follows it is said when it holds
// anything but line ends and further Ctrl-Z bytes (a record's padding).
// Where: the Ctrl-Z's byte in the file, CR bytes before it counted.
TEST(TextFileTest, ACtrlZThatCutsTextIsSaid) {
  const std::string big(200000, 'x');  // past several read chunks
  const struct {
    std::string bytes;
    std::uint64_t at, ignored;
  } cases[] = {
      {"a\r\nb\n", 0, 0},
      {"a\r\nb\n\x1a", 0, 0},
      {"a\r\nb\r\n\x1a\r\n\n\x1a\x1a", 0, 0},
      {"a\r\nb\r\n\x1a"
       "c\r\n",
       7, 3},
      {"\x1a"
       "a",
       1, 1},
      {"a\n\x1a" + big, 3, big.size()},
      {big + "\n\x1a\n" + big, big.size() + 2, big.size() + 1},
      {big + "\x1a" + std::string(100000, '\x1a') + "!", big.size() + 1, 100001},
  };
  TScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    const std::string path = dir.Write("t.txt", c.bytes);
    std::string text;
    TCtrlZCut cut{99, 99};
    ASSERT_EQ(ReadTextFile(path, text, 1 << 20, &cut), 0);
    EXPECT_EQ(cut.At, c.at);
    EXPECT_EQ(cut.Ignored, c.ignored);
    TTextLineReader reader;
    ASSERT_TRUE(reader.Open(path));
    std::string line, lines;
    while (reader.Next(line) != TTextLineReader::lrEnd) lines += line;
    EXPECT_EQ(lines, text);
    EXPECT_EQ(reader.CtrlZCut().At, c.at);
    EXPECT_EQ(reader.CtrlZCut().Ignored, c.ignored);
  }
}

// A CR that ends no line is dropped all the same, but the line says so; CRs
// before an LF (CR CR LF too) or at the end of the text are line ends.
TEST(TextFileTest, ACarriageReturnInsideALineIsMarked) {
  TScratchDir dir;
  const std::string chunk(64 * 1024 - 2, 'c');  // a CR at the end of a read chunk
  const struct {
    std::string bytes;
    std::vector<std::string> marked;  // the lines read, "*" in front where a CR was dropped
  } cases[] = {
      {"a\r\nb\r\r\nc\r", {"a\n", "b\n", "c"}},
      {"a\rb\nc\r\rd\r\n\re\n", {"*ab\n", "*cd\n", "*e\n"}},
      {"a\r\rb\rc\n\r\n", {"*abc\n", "\n"}},
      {"a\r\x1a"
       "b\rc",
       {"a"}},
      {"x" + chunk + "\r\ny\n", {"x" + chunk + "\n", "y\n"}},
      {"x" + chunk + "\rz\ny\n", {"*x" + chunk + "z\n", "y\n"}},
      {"x" + chunk + "\r\r\r\n", {"x" + chunk + "\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    TTextLineReader reader;
    ASSERT_TRUE(reader.Open(dir.Write("t.txt", c.bytes)));
    std::vector<std::string> lines;
    std::string line;
    while (reader.Next(line) == TTextLineReader::lrLine) {
      lines.push_back((reader.LineHeldCR() ? "*" : "") + line);
    }
    EXPECT_EQ(lines, c.marked);
  }
  // A line too long to hold: its CRs are not carried to the next line.
  TTextLineReader reader(10);
  ASSERT_TRUE(reader.Open(dir.Write("t.txt", "a\rb" + std::string(200000, 'y') + "\nok\n")));
  std::string line;
  EXPECT_EQ(reader.Next(line), TTextLineReader::lrTooLong);
  EXPECT_EQ(reader.Next(line), TTextLineReader::lrLine);
  EXPECT_EQ(line, "ok\n");
  EXPECT_FALSE(reader.LineHeldCR());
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
