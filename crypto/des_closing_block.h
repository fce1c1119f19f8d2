// The closing block of the DES file format (des_file.h, device_file.h): the
// last 8 bytes before encryption, which carry the input's last 0 to 7 bytes
// and their count, so that any length encrypts to whole blocks and decrypts
// back exactly.
#pragma once

#include <cstdint>
#include <span>

#include "crypto/des.h"

namespace tollvane {

// The closing block before encryption: the `rest` (0 to 7 bytes), zeros, and
// the count of the rest in byte 7.
TDESBlock DESClosingBlock(std::span<const std::uint8_t> rest);

// The count of a decrypted closing block, or -1 when it is none (a count
// above 7, or a non-zero byte between the data and the count): the sign of a
// wrong key or a damaged file.
int DESClosingCount(const TDESBlock& block);

}  // namespace tollvane
