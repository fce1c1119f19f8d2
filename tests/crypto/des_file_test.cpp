// DES file encryption: the encrypted file format (checked against OpenSSL's
// DES), decryption, the failures, and the progress hook.
#include "crypto/des_file.h"

#include <gtest/gtest.h>
#include <openssl/des.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "crypto/device_file.h"
#include "crypto/exceptions.h"
#include "tests/crypto/crypto_test_support.h"
#include "tests/crypto/openssl_oracle.h"
#include "tests/support/scratch_dir.h"

namespace tollvane {
namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;

const TKey64 kKey = {'S', 'e', 'c', 'r', 'e', 't', '4', '2'};

TBytes OpenSSLEncryptECB(const TKey64& key, TBytes data) {
  return testing::OpenSSLECB(key, std::move(data), true);
}

// The encrypted file for `plain`, built by OpenSSL: the whole blocks, then a
// block of the remaining bytes, zeros, and their count in byte 7.
TBytes ExpectedEncryption(const TKey64& key, const TBytes& plain) {
  const std::size_t whole = plain.size() / 8 * 8;
  TBytes blocks(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(whole));
  TBytes last(8, 0);
  std::copy(plain.begin() + static_cast<std::ptrdiff_t>(whole), plain.end(), last.begin());
  last[7] = static_cast<std::uint8_t>(plain.size() % 8);
  blocks.insert(blocks.end(), last.begin(), last.end());
  return OpenSSLEncryptECB(key, blocks);
}

TBytes RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  TBytes bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

void WriteFile(const std::string& path, const TBytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TBytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

using testing::MessageOf;

// A scratch folder per test; the progress hook is put back as it was at start.
class DESFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    OnCipherProgress = nullptr;
    CipherProgressStep = 64;
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }

  testing::TScratchDir dir_;
};

struct TPlainCase {
  std::size_t length;
  std::size_t trailingZeros;  // the plain text ends in this many zero bytes
};

void PrintTo(const TPlainCase& c, std::ostream* os) {
  *os << c.length << " bytes, " << c.trailingZeros << " zero bytes at the end";
}

class DESFileFormatTest : public DESFileTest, public ::testing::WithParamInterface<TPlainCase> {};

TEST_P(DESFileFormatTest, EncryptsToTheFormatAndDecryptsBack) {
  TBytes plain = RandomBytes(GetParam().length, static_cast<unsigned>(GetParam().length));
  std::fill(plain.end() - static_cast<std::ptrdiff_t>(GetParam().trailingZeros), plain.end(), 0);
  WriteFile(Path("plain"), plain);

  DESEncryptFile(Path("plain"), Path("cipher"), kKey, true);
  const TBytes cipher = ReadFile(Path("cipher"));
  EXPECT_EQ(cipher.size(), 8 * (plain.size() / 8 + 1));
  EXPECT_EQ(cipher, ExpectedEncryption(kKey, plain));

  DESEncryptFile(Path("cipher"), Path("back"), kKey, false);
  EXPECT_EQ(ReadFile(Path("back")), plain);
}

// Every remainder 0..7; runs of blocks that end in and across the chunks the
// stream layer reads at once; a padded device file of the largest size.
INSTANTIATE_TEST_SUITE_P(Lengths, DESFileFormatTest,
                         ::testing::Values(TPlainCase{0, 0}, TPlainCase{1, 0}, TPlainCase{2, 0},
                                           TPlainCase{3, 3}, TPlainCase{4, 0}, TPlainCase{5, 2},
                                           TPlainCase{6, 0}, TPlainCase{7, 7}, TPlainCase{8, 0},
                                           TPlainCase{8, 8}, TPlainCase{9, 1}, TPlainCase{15, 0},
                                           TPlainCase{16, 3}, TPlainCase{200, 0},
                                           TPlainCase{8 * 1023 + 7, 4}, TPlainCase{8 * 1024, 0},
                                           TPlainCase{8 * 1024 + 1, 0}, TPlainCase{8 * 2600 + 3, 0},
                                           TPlainCase{20000, 9}));

TEST_F(DESFileTest, DecryptingFewerThanEightBytesLeavesAnEmptyOutput) {
  for (std::size_t length = 0; length < 8; ++length) {
    SCOPED_TRACE(length);
    WriteFile(Path("short"), RandomBytes(length, 7));
    WriteFile(Path("out"), {1, 2, 3});
    EXPECT_EQ(MessageOf<ECipherException>(
                  [&] { DESEncryptFile(Path("short"), Path("out"), kKey, false); }),
              "Invalid file format");
    EXPECT_TRUE(fs::exists(Path("out")));
    EXPECT_EQ(fs::file_size(Path("out")), 0u);
  }
}

TEST_F(DESFileTest, DecryptingIgnoresBytesBehindTheLastWholeBlock) {
  const TBytes plain = RandomBytes(21, 21);
  for (std::size_t extra = 1; extra < 8; ++extra) {
    TBytes cipher = ExpectedEncryption(kKey, plain);
    cipher.insert(cipher.end(), extra, 0xA5);
    WriteFile(Path("cipher"), cipher);
    DESEncryptFile(Path("cipher"), Path("back"), kKey, false);
    EXPECT_EQ(ReadFile(Path("back")), plain) << extra << " extra bytes";
  }
}

TEST_F(DESFileTest, CountByteAboveSevenIsInvalidAndWritesNothingOfTheLastBlock) {
  const TBytes first = RandomBytes(8, 1);
  for (std::uint8_t count : {8, 9, 0x80, 0xFF}) {
    TBytes plain = first;
    const TBytes last = {1, 2, 3, 4, 5, 6, 7, count};
    plain.insert(plain.end(), last.begin(), last.end());
    WriteFile(Path("cipher"), OpenSSLEncryptECB(kKey, plain));
    EXPECT_EQ(MessageOf<ECipherException>(
                  [&] { DESEncryptFile(Path("cipher"), Path("back"), kKey, false); }),
              "Invalid file format")
        << int{count};
    EXPECT_EQ(ReadFile(Path("back")), first) << int{count};
  }
}

// A wrong key turns the closing block into noise. About one wrong key in 32
// leaves a count of 0 to 7 in its byte 7; then only the zero filler between
// the data and the count tells it from a closing block. Such a key is found
// by search, and both the file layer and the device file format refuse it.
TEST_F(DESFileTest, WrongKeyWithAValidCountByteIsCaughtByTheZeroFiller) {
  std::string device = "# a device text\r\nph1Realm1RegisterPass=secret\r\n";
  ASSERT_TRUE(TDeviceFile::Encode(emDES, device, "Secret42"));
  const TBytes file(device.begin(), device.end());
  const TBytes closing(file.end() - 8, file.end());
  std::string wrong;
  for (int i = 0; i < 1000 && wrong.empty(); ++i) {
    const std::string candidate = "Wrong" + std::to_string(100 + i);
    const TBytes block = testing::OpenSSLECB(DESKeyFromText(candidate), closing, false);
    const int count = block[7];
    if (count <= 7 &&
        std::any_of(block.begin() + count, block.begin() + 7, [](auto b) { return b != 0; })) {
      wrong = candidate;
    }
  }
  ASSERT_FALSE(wrong.empty()) << "no key in the search left a count of 0 to 7";
  SCOPED_TRACE("wrong key " + wrong);

  std::string bytes = device;
  EXPECT_EQ(TDeviceFile::Decode(emDES, bytes, wrong), dfWrongKey);
  WriteFile(Path("cipher"), file);
  EXPECT_EQ(MessageOf<ECipherException>([&] {
              DESEncryptFile(Path("cipher"), Path("back"), DESKeyFromText(wrong), false);
            }),
            "Invalid file format");
  bytes = device;
  EXPECT_EQ(TDeviceFile::Decode(emDES, bytes, "Secret42"), dfOk);  // the right key still works
}

// An input that delivers fewer bytes than its size promised, as a file cut
// short while it is read.
class TShortStream : public TMemoryStream {
 public:
  TShortStream(TBytes bytes, std::int64_t claimedSize)
      : TMemoryStream(std::move(bytes)), claimedSize_(claimedSize) {}
  std::int64_t Size() const override { return claimedSize_; }

 private:
  std::int64_t claimedSize_;
};

TEST(DESStreamTest, ShortReadRaisesAfterTheWholeBlocksBeforeIt) {
  const TBytes plain = RandomBytes(8 * 1500 + 5, 15);
  for (bool encrypt : {true, false}) {
    SCOPED_TRACE(encrypt ? "encrypting" : "decrypting");
    TShortStream in(plain, 8 * 3000);
    TMemoryStream out;
    EXPECT_EQ(MessageOf<ECipherException>([&] { DESEncryptStream(in, out, kKey, encrypt); }),
              "Invalid file format");
    // The 1500 whole blocks that arrived are written; nothing of the rest.
    ASSERT_EQ(out.Bytes().size(), 8u * 1500);
    if (encrypt) {
      EXPECT_EQ(out.Bytes(), OpenSSLEncryptECB(kKey, TBytes(plain.begin(), plain.end() - 5)));
    }
  }
}

TEST_F(DESFileTest, ParityBitsOfTheKeyAreIgnored) {
  WriteFile(Path("plain"), RandomBytes(30, 30));
  TKey64 flipped = kKey;
  for (auto& b : flipped) b ^= 1;
  DESEncryptFile(Path("plain"), Path("a"), kKey, true);
  DESEncryptFile(Path("plain"), Path("b"), flipped, true);
  EXPECT_EQ(ReadFile(Path("a")), ReadFile(Path("b")));
}

TEST_F(DESFileTest, ExistingOutputIsEmptiedAndOverwritten) {
  WriteFile(Path("plain"), {'a', 'b', 'c'});
  WriteFile(Path("out"), RandomBytes(100, 100));
  DESEncryptFile(Path("plain"), Path("out"), kKey, true);
  EXPECT_EQ(ReadFile(Path("out")), ExpectedEncryption(kKey, {'a', 'b', 'c'}));
}

TEST_F(DESFileTest, MissingInputRaisesAndLeavesTheOutputAlone) {
  WriteFile(Path("kept"), {'k', 'e', 'p', 't'});
  EXPECT_EQ(
      MessageOf<EFOpenError>([&] { DESEncryptFile(Path("missing"), Path("kept"), kKey, true); }),
      "Cannot open file " + Path("missing"));
  EXPECT_EQ(ReadFile(Path("kept")), (TBytes{'k', 'e', 'p', 't'}));

  EXPECT_EQ(
      MessageOf<EFOpenError>([&] { DESEncryptFile(Path("missing"), Path("new"), kKey, true); }),
      "Cannot open file " + Path("missing"));
  EXPECT_FALSE(fs::exists(Path("new")));
}

TEST_F(DESFileTest, UncreatableOutputRaises) {
  WriteFile(Path("plain"), {'x'});
  const std::string out = Path("no-such-folder/out.dat");
  EXPECT_EQ(MessageOf<EFCreateError>([&] { DESEncryptFile(Path("plain"), out, kKey, true); }),
            "Cannot create file " + out);
}

TEST_F(DESFileTest, FailedWriteRaises) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  WriteFile(Path("plain"), RandomBytes(40, 40));
  EXPECT_EQ(
      MessageOf<EStreamError>([&] { DESEncryptFile(Path("plain"), "/dev/full", kKey, true); }),
      "Cannot write file /dev/full: No space left on device");
}

// What the hook saw: position, size, and the output's size at that moment.
struct TProgressCall {
  std::int32_t position, size;
  std::uintmax_t written;
  bool operator==(const TProgressCall&) const = default;
};
std::vector<TProgressCall> gCalls;
std::string gOutput;

void RecordProgress(std::int32_t position, std::int32_t size) {
  gCalls.push_back({position, size, fs::file_size(gOutput)});
}

void PrintTo(const TProgressCall& c, std::ostream* os) {
  *os << "{" << c.position << ", " << c.size << ", " << c.written << "}";
}

// The hook is called after each block whose end falls on the step, when that
// block has been written and no later one, and once more at the end.
TEST_F(DESFileTest, ProgressHookIsCalledAtEachStepAndAtTheEnd) {
  struct TCase {
    bool encrypt;
    std::size_t length;
    std::int32_t step;
    std::vector<TProgressCall> calls;
  };
  const TBytes cipher208 = ExpectedEncryption(kKey, RandomBytes(203, 3));
  const TCase cases[] = {
      {true, 200, 64, {{64, 200, 64}, {128, 200, 128}, {192, 200, 192}, {200, 200, 208}}},
      {true,
       12003,
       4000,
       {{4000, 12003, 4000}, {8000, 12003, 8000}, {12000, 12003, 12000}, {12003, 12003, 12008}}},
      {true, 5, 64, {{5, 5, 8}}},
      {false,
       208,
       48,
       {{48, 208, 48}, {96, 208, 96}, {144, 208, 144}, {192, 208, 192}, {208, 208, 203}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.encrypt ? " bytes encrypted" : " bytes decrypted"));
    WriteFile(Path("in"), c.encrypt ? RandomBytes(c.length, 5) : cipher208);
    gOutput = Path("out");
    gCalls.clear();
    OnCipherProgress = RecordProgress;
    CipherProgressStep = c.step;
    DESEncryptFile(Path("in"), gOutput, kKey, c.encrypt);
    EXPECT_EQ(gCalls, c.calls);
  }
}

}  // namespace
}  // namespace tollvane
