// File and memory streams: sizes, positions, short reads at the end, and the
// messages of the failures.
#include "crypto/stream.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "crypto/exceptions.h"
#include "tests/crypto/crypto_test_support.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;

using testing::MessageOf;

class FileStreamTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.File(name); }

  testing::TScratchDir dir_;
};

TEST_F(FileStreamTest, WritesThenReadsBackWithShortReadAtTheEnd) {
  // Longer than the new text, so that a file not emptied by fmCreate would show in the size and in
  // the bytes read back.
  std::ofstream(Path("f")) << "old contents, longer than the new";
  {
    TFileStream out(Path("f"), TFileStream::fmCreate);  // empties the file
    EXPECT_EQ(out.Size(), 0);
    out.Write("hello ", 6);
    out.Write("world", 5);
    // An empty write is allowed and moves neither size nor position.
    out.Write("", 0);
    EXPECT_EQ(out.Size(), 11);
    EXPECT_EQ(out.Position(), 11);
  }
  // The writing stream has gone out of scope by now, so this one reads a finished file.
  TFileStream in(Path("f"), TFileStream::fmOpenRead);
  EXPECT_EQ(in.Size(), 11);
  char buffer[16] = {};
  // Of the 11 bytes, the first read gets 8, the second the remaining 3 and the third none. A short
  // count is how the end is told; nothing is thrown. The zeroed buffer of 16 leaves a NUL behind
  // the text for the string comparison.
  EXPECT_EQ(in.Read(buffer, 8), 8u);
  EXPECT_EQ(in.Position(), 8);
  EXPECT_EQ(in.Read(buffer + 8, 8), 3u);
  EXPECT_EQ(std::string(buffer), "hello world");
  EXPECT_EQ(in.Read(buffer, 8), 0u);
  EXPECT_EQ(in.Position(), 11);
}

TEST_F(FileStreamTest, OpenAndCreateFailuresNameThePath) {
  EXPECT_EQ(
      MessageOf<EFOpenError>([&] { TFileStream s(Path("missing"), TFileStream::fmOpenRead); }),
      "Cannot open file " + Path("missing"));
  EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream s(Path(""), TFileStream::fmOpenRead); }),
            "Cannot open file " + Path(""));  // the folder itself
  EXPECT_EQ(MessageOf<EFCreateError>([&] { TFileStream s(Path("no/f"), TFileStream::fmCreate); }),
            "Cannot create file " + Path("no/f"));
  EXPECT_EQ(MessageOf<EFCreateError>([&] { TFileStream s(Path(""), TFileStream::fmCreate); }),
            "Cannot create file " + Path(""));
  // A failed open for reading must not leave a new, empty file behind.
  EXPECT_FALSE(fs::exists(Path("missing")));
}

TEST_F(FileStreamTest, FailedWriteRaisesWithTheReason) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TFileStream out("/dev/full", TFileStream::fmCreate);
  // The reason is the system's own text for a full device, put behind the path.
  EXPECT_EQ(MessageOf<EStreamError>([&] { out.Write("x", 1); }),
            "Cannot write file /dev/full: No space left on device");
}

TEST(MemoryStreamTest, ReadsWritesAndSeeks) {
  TMemoryStream stream({'a', 'b', 'c'});
  EXPECT_EQ(stream.Size(), 3);
  char buffer[4] = {};
  EXPECT_EQ(stream.Read(buffer, 2), 2u);
  EXPECT_EQ(stream.Read(buffer + 2, 2), 1u);
  EXPECT_EQ(stream.Read(buffer, 2), 0u);
  EXPECT_EQ(std::string(buffer), "abc");
  EXPECT_EQ(stream.Position(), 3);

  // Back at position 1, the three bytes replace 'b' and 'c' and add one past the old end, so the
  // size grows from 3 to 4 and the position ends there too.
  stream.Seek(1);
  stream.Write("XYZ", 3);  // overwrites one byte, appends two
  EXPECT_EQ(stream.Bytes(), (std::vector<std::uint8_t>{'a', 'X', 'Y', 'Z'}));
  EXPECT_EQ(stream.Position(), 4);
  EXPECT_EQ(stream.Size(), 4);
}

}  // namespace
}  // namespace tollvane
