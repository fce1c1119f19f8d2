// Bitsliced DES for runs of independent ECB blocks. Private to the DES
// implementation; EncryptDESBlocks hands it whole batches.
//
// A batch of kBitsliceBatch blocks is transposed so that one machine word
// holds the same bit of 64 blocks; every step of DES then becomes a handful of
// bitwise operations that act on all blocks of the batch at once, and the
// permutations (IP, E, P, IP^-1) cost nothing: they only choose which word to
// use. The S-boxes are evaluated as logic circuits derived from their tables
// at compile time. No table is indexed by secret data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/des.h"

namespace tollvane::des_bitslice {

// The words of one slice; each carries one bit of 64 blocks.
inline constexpr std::size_t kSliceWords = 4;
inline constexpr std::size_t kBitsliceBatch = 64 * kSliceWords;

// Encrypts (or decrypts, by the context's order) `batches` consecutive batches
// of kBitsliceBatch blocks at `blocks`, in place, each block as EncryptDES would.
void EncryptBatches(const TDESContext& context, std::uint8_t* blocks, std::size_t batches);

}  // namespace tollvane::des_bitslice
