// The DES block cipher (FIPS 46-3) on single 8-byte blocks.
//
// Bit order: the most significant bit of byte 0 is bit 1 of the standard's
// 64-bit key or block, the least significant bit of byte 7 is bit 64. The
// least significant bit of each key byte (the parity bits) is never read.
//
// `TDESContext::SubKeys` holds two words per iteration, in the order in which
// `EncryptDES` uses them (iteration 1 first when encrypting, iteration 16
// first when decrypting). Of a 48-bit subkey cut into 6-bit groups G1..G8,
// the first word holds G1, G3, G5, G7 and the second G2, G4, G6, G8, one group
// in the low 6 bits of each byte, from the most significant byte down.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tollvane {

using TKey64 = std::array<std::uint8_t, 8>;
using TDESBlock = std::array<std::uint8_t, 8>;

// The key schedule of one key and direction. `Encrypt` records the direction
// (1 = prepared for encryption, 0 = for decryption); EncryptDES never reads
// it: the order of the subkeys alone decides.
struct TDESContext {
  std::uint32_t SubKeys[32];
  std::uint8_t Encrypt;
};

// The key bytes of a key text: its first 8 bytes, completed with zero bytes.
TKey64 DESKeyFromText(std::string_view keyText);

// True for the 4 weak and the 12 semi-weak keys of FIPS 74, parity bits
// aside: under a weak key encryption is its own inverse, and encryption under
// a semi-weak key undoes encryption under its partner.
bool IsWeakDESKey(const TKey64& key);

// Prepares `context` for one key and direction.
void InitEncryptDES(const TKey64& key, TDESContext& context, bool encrypt);

// Replaces `block` by its encryption (or decryption, by the context's order).
void EncryptDES(const TDESContext& context, TDESBlock& block);

// Transforms `blocks` in place as consecutive independent ECB blocks; the
// result of every block is exactly that of `EncryptDES`. REQUIRES: the size is
// a multiple of 8.
void EncryptDESBlocks(const TDESContext& context, std::span<std::uint8_t> blocks);

}  // namespace tollvane
