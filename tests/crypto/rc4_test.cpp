/*
 * Holds the RC4 cipher and the writer of "$EN4" files against OpenSSL's RC4, which serves as the
 * independent oracle. The first tests compare keystreams and the cipher's inner state:
 * InitEncryptRC4 sets up a context, and EncryptRC4 then changes a buffer in place and moves that
 * context on. The file tests stage an input in a folder of their own, run RC4EncryptFile on it and
 * compare the output byte for byte with what ExpectedFile builds through the oracle. The failure
 * tests look at the returned flag and at what is left on disk. Random data comes from generators
 * with fixed seeds, so a failing case comes back on the next run.
 */
#include "crypto/rc4.h"
#include "crypto/rc4_file.h"

#include <gtest/gtest.h>
#include <openssl/rc4.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/crypto/known_answers.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using namespace testing;  // the vector files and the plain RC4 runs

TBytes Bytes(std::string_view text) { return TBytes(text.begin(), text.end()); }

// Takes the low byte of each draw and moves the caller's generator on, so the order of the calls
// in a test decides its data.
TBytes RandomBytes(std::mt19937& rng, std::size_t count) {
  TBytes bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

// `data` under `key`, by OpenSSL's RC4 (the oracle).
TBytes OpenSSLCrypt(const TBytes& key, const TBytes& data) {
  // The state is set up afresh on each call, so the keystream starts at its first byte. RC4 only
  // XORs, which is why the same call would also decrypt, and why data of zeros returns the bare
  // keystream.
  RC4_KEY state;
  RC4_set_key(&state, static_cast<int>(key.size()), key.data());
  TBytes out(data.size());
  RC4(&state, data.size(), data.data(), out.data());
  return out;
}

// ---- Known answers -------------------------------------------------------

// The known answers themselves run everywhere (known_answer_test.cpp); here
// the vector file is held against OpenSSL, so a slip in it shows as one.
TEST(RC4KnownAnswers, VectorFileAgreesWithOpenSSL) {
  // The group list must not be empty, or the loop below would pass without comparing anything.
  const auto groups = LoadKeystreamVectors(std::string(TOLLVANE_TEST_DATA_DIR) + "/rc4.vec");
  ASSERT_FALSE(groups.empty());
  for (const TKeystreamVectors& group : groups) {
    SCOPED_TRACE("key " + Hex(group.key));
    // Zeros XORed with the keystream leave the keystream itself, so a block can be cut out of it
    // at its offset.
    const TBytes oracle = OpenSSLCrypt(group.key, TBytes(KeystreamLength(group), 0));
    for (const auto& [offset, stream] : group.blocks) {
      EXPECT_EQ(Hex(Slice(oracle, offset, stream.size())), Hex(stream)) << "offset " << offset;
    }
  }
}

// ---- Against OpenSSL -----------------------------------------------------

void ExpectSameState(const TRC4Context& context, const RC4_KEY& oracle) {
  // Compares by value over the length of the context's own S, since the two tables need not have
  // the same element type.
  EXPECT_EQ(context.I, oracle.x);
  EXPECT_EQ(context.J, oracle.y);
  EXPECT_TRUE(std::equal(std::begin(context.S), std::end(context.S), std::begin(oracle.data)));
}

// Runs 16 key lengths with 12 trials each. The oracle crypts the text in one call and the context
// crypts it in random pieces, so an error in carrying I, J or S from one call to the next shows.
TEST(EncryptRC4, MatchesOpenSSLWhenTheBufferIsFedInPieces) {
  std::mt19937 rng(6229);
  for (std::size_t keyLength = 1; keyLength <= 16; ++keyLength) {
    for (int trial = 0; trial < 12; ++trial) {
      const TBytes key = RandomBytes(rng, keyLength);
      // The first four trials stay below 20 bytes, and may be empty; the other eight go up to
      // 2999.
      const std::size_t length = trial < 4 ? rng() % 20 : rng() % 3000;
      const TBytes plain = RandomBytes(rng, length);
      SCOPED_TRACE("key " + Hex(key) + ", " + std::to_string(length) + " bytes");

      RC4_KEY oracle;
      RC4_set_key(&oracle, static_cast<int>(key.size()), key.data());
      TRC4Context context;
      InitEncryptRC4(context, key);
      // Compared before any data flows, so that a slip in the key setup is not taken for one in
      // the encryption.
      ExpectSameState(context, oracle);

      TBytes expected(length);
      RC4(&oracle, length, plain.data(), expected.data());
      // Pieces of every size class: empty, shorter than a word, long.
      TBytes actual = plain;
      // One draw in three gives a piece of 0 to 8 bytes, the others 0 to 199, cut to what is left:
      // with 10 bytes in all and 7 done, a draw of 150 becomes 3. An empty piece leaves `done`
      // where it was and the loop draws again.
      for (std::size_t done = 0; done < length;) {
        const std::size_t piece =
            std::min<std::size_t>(length - done, rng() % 3 == 0 ? rng() % 9 : rng() % 200);
        // The span is a view into `actual`, so each piece is encrypted where it lies.
        EncryptRC4(context, std::span(actual).subspan(done, piece));
        done += piece;
      }
      EXPECT_EQ(Hex(actual), Hex(expected));
      // Equal bytes alone would not show a context that has run past the last one; equal I, J and
      // S do.
      ExpectSameState(context, oracle);
    }
  }
}

TEST(InitEncryptRC4, EmptyKeyActsAsTheZeroByteAndStartsAfresh) {
  TRC4Context zero;
  InitEncryptRC4(zero, TBytes{0x00});

  TRC4Context empty;
  // Starts from another key and a used context, so that anything InitEncryptRC4 failed to reset
  // would show below.
  InitEncryptRC4(empty, TBytes{0x11, 0x22});
  TBytes scratch(37);
  EncryptRC4(empty, scratch);  // leaves I and J somewhere in the stream
  InitEncryptRC4(empty, {});

  EXPECT_EQ(empty.I, 0u);
  EXPECT_EQ(empty.J, 0u);
  EXPECT_TRUE(std::equal(std::begin(empty.S), std::end(empty.S), std::begin(zero.S)));
  TBytes stream(64);
  EncryptRC4(empty, stream);
  EXPECT_EQ(Hex(stream), Hex(OpenSSLCrypt(TBytes{0x00}, TBytes(64, 0))));
}

// ---- The "$EN4" file -----------------------------------------------------

class RC4EncryptFileTest : public ::testing::Test {
 protected:
  // The test's name and the process number keep runs side by side apart; the first removal clears
  // what an earlier process of the same number may have left.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           ("tollvane_rc4_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper: the
  // calling test goes on.
  static void WriteFile(const std::string& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  }
  // A file that cannot be opened comes back as no bytes, just like an empty one.
  static TBytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The file "$EN4" + ciphertext of the first 3000 bytes of `input`, by OpenSSL.
  static TBytes ExpectedFile(const TBytes& key, const TBytes& input) {
    // The header stays in the clear and uses up no keystream: the first input byte meets the first
    // keystream byte. An input of 20008 bytes gives a file of 4 + 3000 bytes.
    TBytes file = Bytes("$EN4");
    const TBytes head(input.begin(), input.begin() + std::min<std::size_t>(input.size(), 3000));
    const TBytes cipher = OpenSSLCrypt(key, head);
    file.insert(file.end(), cipher.begin(), cipher.end());
    return file;
  }

  fs::path dir_;
};

TEST_F(RC4EncryptFileTest, WritesHeaderAndCiphertextOfAtMost3000Bytes) {
  std::mt19937 rng(4);
  for (const std::string keyText : {"Fjord", "Fjord572", "x"}) {
    for (const std::size_t size : {0, 1, 16, 2999, 3000, 3001, 20008}) {
      SCOPED_TRACE("key \"" + keyText + "\", " + std::to_string(size) + " input bytes");
      TBytes input = Bytes("$TXT\r\r\n");
      // Sizes 0 and 1 cut the seven header bytes short; larger ones keep them and get random bytes
      // from index 7 on, so size 16 has nine of those.
      input.resize(size);
      for (std::size_t k = std::min<std::size_t>(size, 7); k < size; ++k)
        input[k] = static_cast<std::uint8_t>(rng());
      WriteFile(Path("temp.dat"), input);

      ASSERT_TRUE(RC4EncryptFile(Path("temp.dat"), Path("out.dat"), keyText));
      const TBytes file = ReadFile(Path("out.dat"));
      // Each character is one key byte, with no completion to 8 bytes.
      EXPECT_EQ(Hex(file), Hex(ExpectedFile(Bytes(keyText), input)));
      // Fatal on a wrong size, because the next lines step over four header bytes and compare the
      // rest with the input.
      ASSERT_EQ(file.size(), 4 + std::min<std::size_t>(size, 3000));
      const TBytes plain = Crypt(Bytes(keyText), TBytes(file.begin() + 4, file.end()));
      EXPECT_TRUE(std::equal(plain.begin(), plain.end(), input.begin()));
      EXPECT_EQ(ReadFile(Path("temp.dat")), input) << "the input is left as it was";
    }
  }
}

TEST_F(RC4EncryptFileTest, EmptyInputGivesTheBareHeader) {
  WriteFile(Path("temp.dat"), {});
  ASSERT_TRUE(RC4EncryptFile(Path("temp.dat"), Path("out.dat"), "Fjord572"));
  EXPECT_EQ(ReadFile(Path("out.dat")), (TBytes{0x24, 0x45, 0x4E, 0x34}));
}

TEST_F(RC4EncryptFileTest, EmptyKeyTextWritesTheFileOfTheZeroByteKey) {
  const TBytes input = Bytes("$TXT\r\r\nnet.ip = 10.0.0.7\r\n      \r\n");
  WriteFile(Path("temp.dat"), input);
  ASSERT_TRUE(RC4EncryptFile(Path("temp.dat"), Path("empty.dat"), ""));
  // The length is given because a view made from the bare literal would end at its NUL and be the
  // empty key again.
  ASSERT_TRUE(RC4EncryptFile(Path("temp.dat"), Path("zero.dat"), std::string_view("\0", 1)));
  EXPECT_EQ(ReadFile(Path("empty.dat")), ReadFile(Path("zero.dat")));
  EXPECT_EQ(ReadFile(Path("empty.dat")), ExpectedFile(TBytes{0x00}, input));
}

// The old file's 5000 bytes outnumber the 20 new ones, so any remainder of it would show.
TEST_F(RC4EncryptFileTest, ReplacesAnExistingOutputFile) {
  WriteFile(Path("out.dat"), TBytes(5000, 'x'));
  WriteFile(Path("temp.dat"), Bytes("$TXT\r\r\n       \r\n"));
  ASSERT_TRUE(RC4EncryptFile(Path("temp.dat"), Path("out.dat"), "Fjord572"));
  EXPECT_EQ(ReadFile(Path("out.dat")),
            ExpectedFile(Bytes("Fjord572"), Bytes("$TXT\r\r\n       \r\n")));
}

TEST_F(RC4EncryptFileTest, UnreadableInputWritesNothing) {
  EXPECT_FALSE(RC4EncryptFile(Path("missing.dat"), Path("out.dat"), "Fjord572"));
  EXPECT_FALSE(fs::exists(Path("out.dat")));

  // An existing output is not even emptied; nor when the input is a folder,
  // which opens but cannot be read.
  WriteFile(Path("out.dat"), Bytes("older file"));
  EXPECT_FALSE(RC4EncryptFile(Path("missing.dat"), Path("out.dat"), "Fjord572"));
  EXPECT_FALSE(RC4EncryptFile(dir_.string(), Path("out.dat"), "Fjord572"));
  EXPECT_EQ(ReadFile(Path("out.dat")), Bytes("older file"));
}

TEST_F(RC4EncryptFileTest, UncreatableOutputCreatesNothing) {
  WriteFile(Path("temp.dat"), Bytes("$TXT\r\r\n       \r\n"));
  EXPECT_FALSE(RC4EncryptFile(Path("temp.dat"), Path("no-such-folder/out.dat"), "Fjord572"));
  EXPECT_FALSE(fs::exists(Path("no-such-folder")));
  EXPECT_EQ(ReadFile(Path("temp.dat")), Bytes("$TXT\r\r\n       \r\n"));
}

// /dev/full can be opened but refuses the data for lack of space. So short an output may sit in a
// buffer until it is flushed, and a failure that comes that late must still turn the result to
// false.
TEST_F(RC4EncryptFileTest, FailedWriteIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  WriteFile(Path("temp.dat"), Bytes("$TXT\r\r\n       \r\n"));
  EXPECT_FALSE(RC4EncryptFile(Path("temp.dat"), "/dev/full", "Fjord572"));
}

TEST_F(RC4EncryptFileTest, KeepsReadingAfterShortReads) {
  // A pipe hands over what its writer has written so far: 400 bytes at a
  // time here, with pauses, 3200 bytes in all, of which 3000 count.
  const std::string fifo = Path("temp.dat");
  // Opening a pipe waits for its other end, so the writer needs a thread of its own.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::mt19937 rng(3);
  const TBytes input = RandomBytes(rng, 3200);
  // The 3000th byte lies in the eighth and last portion (2800 to 3199). A reader that closes early
  // makes a later write raise SIGPIPE; ignored, it only fails the stream, which ends the writer's
  // loop.
  const auto oldPipeHandler = std::signal(SIGPIPE, SIG_IGN);  // a failure must not kill the run
  std::thread writer([&] {
    std::ofstream out(fifo, std::ios::binary);
    for (std::size_t done = 0; done < input.size() && out; done += 400) {
      out.write(reinterpret_cast<const char*>(input.data() + done), 400);
      out.flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  const bool written = RC4EncryptFile(fifo, Path("out.dat"), "Fjord572");
  // Joined before the old handler returns, as the writer may still be writing, and before the
  // ASSERT below, since leaving with a joinable thread would end the whole program.
  writer.join();
  std::signal(SIGPIPE, oldPipeHandler);

  ASSERT_TRUE(written);
  EXPECT_EQ(Hex(ReadFile(Path("out.dat"))), Hex(ExpectedFile(Bytes("Fjord572"), input)));
}

}  // namespace
}  // namespace tollvane
