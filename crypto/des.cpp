// DES: the FIPS 46-3 key schedule, the table-driven block operation on two
// 32-bit halves, and runs of blocks, which go a batch at a time through the
// bitsliced form (des_bitslice.h).
#include "crypto/des.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "crypto/des_bitslice.h"
#include "crypto/des_tables.h"

namespace tollvane {

namespace {

using des_tables::kSP;

std::uint32_t LoadBigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
         std::uint32_t{p[3]};
}

void StoreBigEndian(std::uint32_t v, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Swaps the bits of X selected by m << s with the bits of Y selected by m.
constexpr void Exchange(std::uint32_t& x, std::uint32_t& y, int s, std::uint32_t m) {
  const std::uint32_t w = ((x >> s) ^ y) & m;
  y ^= w;
  x ^= w << s;
}

// IP, leaving both halves rotated left by one bit.
constexpr void InitialPermutation(std::uint32_t& l, std::uint32_t& r) {
  Exchange(l, r, 4, 0x0F0F0F0F);
  Exchange(l, r, 16, 0x0000FFFF);
  Exchange(r, l, 2, 0x33333333);
  Exchange(r, l, 8, 0x00FF00FF);
  r = std::rotl(r, 1);
  const std::uint32_t w = (l ^ r) & 0xAAAAAAAA;
  l ^= w;
  r ^= w;
  l = std::rotl(l, 1);
}

// IP^-1 on halves held rotated left by one bit.
constexpr void FinalPermutation(std::uint32_t& l, std::uint32_t& r) {
  r = std::rotr(r, 1);
  const std::uint32_t w = (l ^ r) & 0xAAAAAAAA;
  l ^= w;
  r ^= w;
  l = std::rotr(l, 1);
  Exchange(l, r, 8, 0x00FF00FF);
  Exchange(l, r, 2, 0x33333333);
  Exchange(r, l, 16, 0x0000FFFF);
  Exchange(r, l, 4, 0x0F0F0F0F);
}

// One iteration: the cipher function f of `in` under the subkey pair (k1, k2),
// added into `out`.
inline void Iterate(std::uint32_t& out, std::uint32_t in, std::uint32_t k1, std::uint32_t k2) {
  std::uint32_t t = std::rotr(in, 4) ^ k1;
  out ^= kSP[6][t & 63] ^ kSP[4][(t >> 8) & 63] ^ kSP[2][(t >> 16) & 63] ^ kSP[0][(t >> 24) & 63];
  t = in ^ k2;
  out ^= kSP[7][t & 63] ^ kSP[5][(t >> 8) & 63] ^ kSP[3][(t >> 16) & 63] ^ kSP[1][(t >> 24) & 63];
}

// The exchange steps above are IP of the standard: each input bit lands where
// the standard's table puts it (held rotated left by one bit).
constexpr bool ExchangeStepsMatchIP() {
  for (int i = 0; i < 64; ++i) {
    const int from = des_tables::kIP[i] - 1;  // 0 = most significant bit of byte 0
    std::uint32_t l = from < 32 ? std::uint32_t{1} << (31 - from) : 0;
    std::uint32_t r = from < 32 ? 0 : std::uint32_t{1} << (63 - from);
    InitialPermutation(l, r);
    const std::uint32_t want = std::rotl(std::uint32_t{1} << (31 - i % 32), 1);
    if ((i < 32 ? l : r) != want || (i < 32 ? r : l) != 0) return false;
    std::swap(l, r);         // as the iterations leave the halves
    FinalPermutation(l, r);  // IP^-1 undoes IP; R then goes to bytes 0-3
    const std::uint32_t back = std::uint32_t{1} << (31 - from % 32);
    if ((from < 32 ? r : l) != back || (from < 32 ? l : r) != 0) return false;
  }
  return true;
}
static_assert(ExchangeStepsMatchIP());

// Below this many blocks a part batch costs less block by block than padded to
// a whole bitsliced batch (one batch takes about the time of 80 single blocks).
constexpr std::size_t kBitsliceThreshold = des_bitslice::kBitsliceBatch / 3;

// FIPS 74, section 3.6: the weak keys, then the semi-weak keys in pairs.
constexpr std::uint64_t kWeakKeys[] = {
    0x0101010101010101, 0xFEFEFEFEFEFEFEFE, 0xE0E0E0E0F1F1F1F1, 0x1F1F1F1F0E0E0E0E,
    0x01FE01FE01FE01FE, 0xFE01FE01FE01FE01, 0x1FE01FE00EF10EF1, 0xE01FE01FF10EF10E,
    0x01E001E001F101F1, 0xE001E001F101F101, 0x1FFE1FFE0EFE0EFE, 0xFE1FFE1FFE0EFE0E,
    0x011F011F010E010E, 0x1F011F010E010E01, 0xE0FEE0FEF1FEF1FE, 0xFEE0FEE0FEF1FEF1,
};
constexpr std::uint64_t kWithoutParity = 0xFEFEFEFEFEFEFEFE;

}  // namespace

bool IsWeakDESKey(const TKey64& key) {
  std::uint64_t bits = 0;
  for (std::uint8_t byte : key) bits = bits << 8 | byte;
  return std::ranges::any_of(
      kWeakKeys, [bits](std::uint64_t weak) { return ((bits ^ weak) & kWithoutParity) == 0; });
}

TKey64 DESKeyFromText(std::string_view keyText) {
  TKey64 key{};
  std::copy_n(keyText.begin(), std::min(keyText.size(), key.size()), key.begin());
  return key;
}

void InitEncryptDES(const TKey64& key, TDESContext& context, bool encrypt) {
  using namespace des_tables;
  std::uint64_t bits = 0;
  for (std::uint8_t byte : key) bits = bits << 8 | byte;
  // PC-1 into a 56-bit value: C in bits 55..28, D in bits 27..0.
  std::uint64_t cd = 0;
  for (std::uint8_t bit : kPC1) cd = cd << 1 | ((bits >> (64 - bit)) & 1);
  constexpr std::uint64_t kHalf = (std::uint64_t{1} << 28) - 1;
  std::uint64_t c = cd >> 28, d = cd & kHalf;

  for (int n = 0; n < 16; ++n) {
    c = ((c << kShifts[n]) | (c >> (28 - kShifts[n]))) & kHalf;
    d = ((d << kShifts[n]) | (d >> (28 - kShifts[n]))) & kHalf;
    const std::uint64_t rotated = c << 28 | d;
    std::uint64_t subkey = 0;  // 48 bits, subkey bit 1 most significant
    for (std::uint8_t bit : kPC2) subkey = subkey << 1 | ((rotated >> (56 - bit)) & 1);
    // Groups G1..G8 (6 bits each): odd groups in the first word, even in the second.
    std::uint32_t odd = 0, even = 0;
    for (int g = 0; g < 8; g += 2) {
      odd = odd << 8 | static_cast<std::uint32_t>((subkey >> (42 - 6 * g)) & 63);
      even = even << 8 | static_cast<std::uint32_t>((subkey >> (36 - 6 * g)) & 63);
    }
    const int pair = encrypt ? n : 15 - n;
    context.SubKeys[2 * pair] = odd;
    context.SubKeys[2 * pair + 1] = even;
  }
  context.Encrypt = encrypt ? 1 : 0;
}

void EncryptDES(const TDESContext& context, TDESBlock& block) {
  std::uint32_t l = LoadBigEndian(block.data());
  std::uint32_t r = LoadBigEndian(block.data() + 4);
  InitialPermutation(l, r);
  const std::uint32_t* k = context.SubKeys;
  for (int pass = 0; pass < 8; ++pass, k += 4) {
    Iterate(l, r, k[0], k[1]);
    Iterate(r, l, k[2], k[3]);
  }
  FinalPermutation(l, r);
  StoreBigEndian(r, block.data());
  StoreBigEndian(l, block.data() + 4);
}

void EncryptDESBlocks(const TDESContext& context, std::span<std::uint8_t> blocks) {
  using des_bitslice::kBitsliceBatch;
  std::uint8_t* p = blocks.data();
  std::size_t count = blocks.size() / 8;
  const std::size_t batches = count / kBitsliceBatch;
  des_bitslice::EncryptBatches(context, p, batches);
  p += 8 * kBitsliceBatch * batches;
  count -= kBitsliceBatch * batches;
  if (count >= kBitsliceThreshold) {
    // A part batch still goes faster through the bitsliced form, padded.
    std::array<std::uint8_t, 8 * kBitsliceBatch> batch{};
    std::copy_n(p, 8 * count, batch.begin());
    des_bitslice::EncryptBatches(context, batch.data(), 1);
    std::copy_n(batch.begin(), 8 * count, p);
    return;
  }
  for (; count > 0; --count, p += 8) {
    TDESBlock block;
    std::copy_n(p, 8, block.begin());
    EncryptDES(context, block);
    std::copy_n(block.begin(), 8, p);
  }
}

}  // namespace tollvane
