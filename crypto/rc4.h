// The RC4 stream cipher, and the file routine that writes the "$EN4" format
// (device_file.h): the four bytes "$EN4" followed by the RC4 ciphertext of the
// plain bytes; nothing else (no length, no checksum).
// The key is the key text's bytes; the empty key acts as the one-byte key 0x00.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "crypto/device_file.h"

namespace tollvane {

struct TRC4Context {
  std::uint32_t I;
  std::uint32_t J;
  std::uint32_t S[256];
};

// Runs the key schedule; an empty key is taken as the single byte 0x00.
void InitEncryptRC4(TRC4Context& Context, std::span<const std::uint8_t> Key);

// XORs every byte of `buffer` with the next keystream byte; also decrypts.
void EncryptRC4(TRC4Context& Context, std::span<std::uint8_t> buffer);

// Reads at most the first 3000 bytes of `InFile`, encrypts them under
// `KeyText`, and writes "$EN4" and the ciphertext to `OutFile`. Returns false,
// writing nothing, when `InFile` cannot be read or `OutFile` cannot be created.
bool RC4EncryptFile(const std::string& InFile, const std::string& OutFile,
                    std::string_view KeyText);

}  // namespace tollvane
