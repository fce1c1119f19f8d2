// The ciphers' known answers, both directions: DES (FIPS 81, NBS SP 500-20)
// and the RC4 keystreams of RFC 6229, from the vector files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/crypto/known_answers.h"

namespace tollvane {
namespace {

using namespace testing;

TEST(DESKnownAnswers, BothDirectionsBlockByBlockAndInRuns) {
  const auto vectors = ReadDESVectors(TOLLVANE_TEST_DATA_DIR "/des.vec");
  ASSERT_FALSE(vectors.empty());
  for (const TDESVector& v : vectors) {
    SCOPED_TRACE(v.Where);
    // An empty vector would pass every comparison below, and BlockByBlock leaves a tail shorter
    // than 8 bytes as it was.
    ASSERT_TRUE(!v.Plain.empty() && v.Plain.size() % 8 == 0 && v.Cipher.size() == v.Plain.size());
    TDESContext encrypt, decrypt;
    InitEncryptDES(v.Key, encrypt, true);
    InitEncryptDES(v.Key, decrypt, false);
    EXPECT_EQ(BlockByBlock(encrypt, v.Plain), v.Cipher);
    EXPECT_EQ(BlockByBlock(decrypt, v.Cipher), v.Plain);
    // Both calls work in place on one buffer, so the decryption starts from what the run
    // encryption produced.
    TBytes run = v.Plain;
    EncryptDESBlocks(encrypt, run);
    EXPECT_EQ(run, v.Cipher);
    EncryptDESBlocks(decrypt, run);
    EXPECT_EQ(run, v.Plain);
  }
}

TEST(RC4KnownAnswers, KeystreamsOfRFC6229BothDirections) {
  const auto groups = LoadKeystreamVectors(std::string(TOLLVANE_TEST_DATA_DIR) + "/rc4.vec");
  ASSERT_FALSE(groups.empty());
  // Hex writes lower-case digits, so a key given here must be lower case to match.
  const auto hasKey = [&](const std::string& hex) {
    return std::any_of(groups.begin(), groups.end(),
                       [&](const auto& g) { return Hex(g.key) == hex; });
  };
  EXPECT_TRUE(hasKey("0102030405"));
  EXPECT_TRUE(hasKey("0102030405060708"));

  for (const TKeystreamVectors& group : groups) {
    SCOPED_TRACE("key " + Hex(group.key));
    ASSERT_FALSE(group.blocks.empty());
    // Slice does not check its bounds; this length reaches the furthest block's end: 16 bytes at
    // offset 4096 need 4112.
    const std::size_t length = KeystreamLength(group);
    // RC4 XORs its keystream into the data, so zeros come out as the keystream itself.
    const TBytes keystream = Crypt(group.key, TBytes(length, 0));
    TBytes plain(length);
    // The cast wraps modulo 256: k = 36 gives 255, k = 37 gives 6.
    for (std::size_t k = 0; k < length; ++k) plain[k] = static_cast<std::uint8_t>(k * 7 + 3);
    const TBytes cipher = Crypt(group.key, plain);

    for (const auto& [offset, stream] : group.blocks) {
      SCOPED_TRACE("offset " + std::to_string(offset));
      EXPECT_EQ(Hex(Slice(keystream, offset, stream.size())), Hex(stream));
      TBytes expected = Slice(plain, offset, stream.size());
      for (std::size_t k = 0; k < stream.size(); ++k) expected[k] ^= stream[k];
      EXPECT_EQ(Hex(Slice(cipher, offset, stream.size())), Hex(expected));
    }
    // Crypt sets up a new context on each call, so the keystream restarts at offset 0 and the
    // second XOR cancels the first.
    EXPECT_EQ(Crypt(group.key, cipher), plain);
  }
}

}  // namespace
}  // namespace tollvane
