/*
 * Packs up to 7 trailing bytes with their count, and checks that layout again after decryption.
 */
#include "crypto/des_closing_block.h"

#include <algorithm>

namespace tollvane {

TDESBlock DESClosingBlock(std::span<const std::uint8_t> rest) {
  TDESBlock block{};
  std::copy(rest.begin(), rest.end(), block.begin());
  block[7] = static_cast<std::uint8_t>(rest.size());
  return block;
}

int DESClosingCount(const TDESBlock& block) {
  const int count = block[7];
  if (count > 7) return -1;
  // With a count of 5, bytes 5 and 6 must be zero; 7 leaves none to check.
  for (int i = count; i < 7; ++i) {
    if (block[i] != 0) return -1;
  }
  return count;
}

}  // namespace tollvane
