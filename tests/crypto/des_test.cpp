// The DES block cipher: the subkey layout, and a cross-check of both forms
// (single blocks and runs of blocks) and of the vector file against OpenSSL's DES.
#include "crypto/des.h"

#include <gtest/gtest.h>
#include <openssl/des.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tests/crypto/known_answers.h"
#include "tests/crypto/openssl_oracle.h"

namespace tollvane {
namespace {

using TBytes = std::vector<std::uint8_t>;

using testing::BlockByBlock;
using testing::FromHex;
using testing::KeyFromBytes;
using testing::OpenSSLECB;  // the oracle

// The known answers themselves run everywhere (known_answer_test.cpp); here
// the vector file is held against OpenSSL, so a slip in it shows as one.
TEST(DESTest, VectorFileAgreesWithOpenSSL) {
  const auto vectors = testing::ReadDESVectors(TOLLVANE_TEST_DATA_DIR "/des.vec");
  ASSERT_FALSE(vectors.empty());
  for (const testing::TDESVector& v : vectors) {
    SCOPED_TRACE(v.Where);
    EXPECT_EQ(OpenSSLECB(v.Key, v.Plain, true), v.Cipher);
  }
}

// The FIPS 46-3 key schedule, bit by bit: subkey bit j (1..48) of iteration n.
std::vector<int> ReferenceSubkey(const TKey64& key, int n) {
  static constexpr int kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                   10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                   63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                   14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
  static constexpr int kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                   26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                   51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
  static constexpr int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
  auto keyBit = [&](int i) { return (key[(i - 1) / 8] >> (7 - (i - 1) % 8)) & 1; };
  std::vector<int> c(28), d(28);
  for (int i = 0; i < 28; ++i) {
    c[i] = keyBit(kPC1[i]);
    d[i] = keyBit(kPC1[28 + i]);
  }
  for (int round = 0; round < n; ++round) {
    for (int s = 0; s < kShifts[round]; ++s) {
      std::rotate(c.begin(), c.begin() + 1, c.end());
      std::rotate(d.begin(), d.begin() + 1, d.end());
    }
  }
  std::vector<int> cd = c;
  cd.insert(cd.end(), d.begin(), d.end());
  std::vector<int> subkey;
  for (int bit : kPC2) subkey.push_back(cd[bit - 1]);
  return subkey;
}

// Group g (1..8) of a subkey: six bits, the first of them worth 32.
std::uint32_t Group(const std::vector<int>& subkey, int g) {
  std::uint32_t value = 0;
  for (int i = 0; i < 6; ++i)
    value = value << 1 | static_cast<std::uint32_t>(subkey[6 * (g - 1) + i]);
  return value;
}

TEST(DESTest, SubKeyLayout) {
  std::mt19937 rng(46);
  std::vector<TKey64> keys = {KeyFromBytes(FromHex("133457799BBCDFF1")), TKey64{}};
  for (int i = 0; i < 8; ++i) {
    TKey64 key;
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    keys.push_back(key);
  }
  for (const TKey64& key : keys) {
    for (bool encrypt : {true, false}) {
      TDESContext context;
      InitEncryptDES(key, context, encrypt);
      EXPECT_EQ(context.Encrypt, encrypt ? 1 : 0);
      for (int n = 1; n <= 16; ++n) {
        const auto subkey = ReferenceSubkey(key, n);
        const int pair = encrypt ? n : 17 - n;
        SCOPED_TRACE("iteration " + std::to_string(n) + (encrypt ? " encrypt" : " decrypt"));
        EXPECT_EQ(context.SubKeys[2 * (pair - 1)], Group(subkey, 1) << 24 | Group(subkey, 3) << 16 |
                                                       Group(subkey, 5) << 8 | Group(subkey, 7));
        EXPECT_EQ(context.SubKeys[2 * (pair - 1) + 1],
                  Group(subkey, 2) << 24 | Group(subkey, 4) << 16 | Group(subkey, 6) << 8 |
                      Group(subkey, 8));
      }
    }
  }
}

TEST(DESTest, ParityBitsAreNotRead) {
  const TKey64 key = KeyFromBytes(FromHex("0123456789ABCDEF"));
  TKey64 flipped = key;
  for (auto& b : flipped) b ^= 1;
  TDESContext a, b;
  InitEncryptDES(key, a, true);
  InitEncryptDES(flipped, b, true);
  EXPECT_TRUE(std::equal(std::begin(a.SubKeys), std::end(a.SubKeys), std::begin(b.SubKeys)));
}

// The weak and semi-weak keys, against OpenSSL's list: every key made of the
// bytes those keys are made of (6^8 of them), with parity bits at random.
TEST(DESTest, WeakKeysAreThoseOfTheStandardParityAside) {
  constexpr std::uint8_t kBytes[] = {0x01, 0x0E, 0x1F, 0xE0, 0xF1, 0xFE};
  std::mt19937 random(74);
  int weak = 0;
  for (std::uint32_t n = 0; n < 1679616; ++n) {  // 6^8
    TKey64 key;
    for (std::uint32_t i = 0, rest = n; i < 8; ++i, rest /= 6) {
      key[i] = kBytes[rest % 6] ^ static_cast<std::uint8_t>(random() & 1);
    }
    DES_cblock odd;
    std::copy(key.begin(), key.end(), odd);
    DES_set_odd_parity(&odd);
    const bool expected = DES_is_weak_key(&odd) == 1;
    ASSERT_EQ(IsWeakDESKey(key), expected) << n;
    weak += expected;
  }
  EXPECT_EQ(weak, 16);
  EXPECT_FALSE(IsWeakDESKey(DESKeyFromText("Fjord572")));
  EXPECT_TRUE(IsWeakDESKey(DESKeyFromText("")));  // all zero: 0101010101010101 without parity
}

TEST(DESTest, KeyFromText) {
  EXPECT_EQ(DESKeyFromText(""), TKey64{});
  EXPECT_EQ(DESKeyFromText("abc"), (TKey64{'a', 'b', 'c', 0, 0, 0, 0, 0}));
  EXPECT_EQ(DESKeyFromText("1234567"), (TKey64{'1', '2', '3', '4', '5', '6', '7', 0}));
  EXPECT_EQ(DESKeyFromText("12345678"), (TKey64{'1', '2', '3', '4', '5', '6', '7', '8'}));
  EXPECT_EQ(DESKeyFromText("123456789"), (TKey64{'1', '2', '3', '4', '5', '6', '7', '8'}));
  EXPECT_EQ(DESKeyFromText(std::string_view("\xFF\x80z", 3)),
            (TKey64{0xFF, 0x80, 'z', 0, 0, 0, 0, 0}));
}

// Random keys and blocks, both directions, both forms; runs of many lengths so
// that every way of cutting a run into groups is met, at an odd address too.
TEST(DESTest, MatchesOpenSSLOnRandomKeysAndBlocks) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 150; ++round) {
    TKey64 key;
    for (auto& b : key) b = static_cast<std::uint8_t>(rng());
    const std::size_t blocks = round < 12 ? std::size_t{1} << round : 1 + 2 * (rng() % 700);
    TBytes plain(8 * blocks + 1);
    for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
    const TBytes data(plain.begin() + 1, plain.end());
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(blocks) + " blocks");

    TDESContext encrypt, decrypt;
    InitEncryptDES(key, encrypt, true);
    InitEncryptDES(key, decrypt, false);
    const TBytes cipher = OpenSSLECB(key, data, true);
    ASSERT_EQ(OpenSSLECB(key, cipher, false), data);

    EXPECT_EQ(BlockByBlock(encrypt, data), cipher);
    EXPECT_EQ(BlockByBlock(decrypt, cipher), data);
    EncryptDESBlocks(encrypt, std::span(plain.data() + 1, 8 * blocks));  // unaligned
    EXPECT_EQ(TBytes(plain.begin() + 1, plain.end()), cipher);
    EncryptDESBlocks(decrypt, std::span(plain.data() + 1, 8 * blocks));
    EXPECT_EQ(TBytes(plain.begin() + 1, plain.end()), data);
  }
}

TEST(DESTest, EmptyRunChangesNothing) {
  TDESContext context;
  InitEncryptDES(TKey64{}, context, true);
  TBytes none;
  EncryptDESBlocks(context, none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace tollvane
