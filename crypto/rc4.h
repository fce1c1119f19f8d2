// The RC4 stream cipher. The key is the key text's bytes; the empty key acts
// as the one-byte key 0x00. Its file routine, RC4EncryptFile (rc4_file.h),
// is not used by the programs.
#pragma once

#include <cstdint>
#include <span>

namespace tollvane {

struct TRC4Context {
  std::uint32_t I;
  std::uint32_t J;
  std::uint32_t S[256];
};

// Runs the key schedule; an empty key is taken as the single byte 0x00.
void InitEncryptRC4(TRC4Context& context, std::span<const std::uint8_t> key);

// XORs every byte of `buffer` with the next keystream byte; also decrypts.
void EncryptRC4(TRC4Context& context, std::span<std::uint8_t> buffer);

}  // namespace tollvane
