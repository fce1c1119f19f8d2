// The ciphers' known-answer vector files (tests/data/des.vec, rc4.vec) read
// into tables, and the ciphers run the plain way the vectors describe. The
// vector runners use them on every system; where OpenSSL is at hand, the
// cipher tests check the files against it as well.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crypto/des.h"
#include "crypto/rc4.h"

namespace tollvane::testing {

using TBytes = std::vector<std::uint8_t>;

inline TBytes FromHex(const std::string& hex) {
  TBytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

inline std::string Hex(const TBytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

inline TKey64 KeyFromBytes(const TBytes& bytes) {
  TKey64 key{};
  std::copy_n(bytes.begin(), 8, key.begin());
  return key;
}

// ---- DES -------------------------------------------------------------------

struct TDESVector {
  std::string Where;  // group and line, for messages
  TKey64 Key;
  TBytes Plain, Cipher;
};

// "[group]" lines, then "<key> <plaintext> <ciphertext>" in hexadecimal.
inline std::vector<TDESVector> ReadDESVectors(const std::string& path) {
  std::ifstream in(path);
  std::vector<TDESVector> vectors;
  std::string line, group;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      group = line;
      continue;
    }
    std::istringstream fields(line);
    std::string key, plain, cipher;
    fields >> key >> plain >> cipher;
    vectors.push_back({group + " line " + std::to_string(number), KeyFromBytes(FromHex(key)),
                       FromHex(plain), FromHex(cipher)});
  }
  return vectors;
}

// The blocks of `data` one by one through EncryptDES.
inline TBytes BlockByBlock(const TDESContext& context, TBytes data) {
  for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
    TDESBlock block;
    std::copy_n(data.begin() + i, 8, block.begin());
    EncryptDES(context, block);
    std::copy_n(block.begin(), 8, data.begin() + i);
  }
  return data;
}

// ---- RC4 -------------------------------------------------------------------

// One key of the vector file and the keystream blocks listed for it.
struct TKeystreamVectors {
  TBytes key;
  std::vector<std::pair<std::size_t, TBytes>> blocks;  // offset, keystream bytes
};

// Hex digits to bytes; blanks between the digits are skipped.
inline bool ParseHex(std::string_view text, TBytes& bytes) {
  bytes.clear();
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  if (digits.empty() || digits.size() % 2 != 0) return false;
  for (std::size_t k = 0; k < digits.size(); k += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(k, 2), nullptr, 16)));
  return true;
}

// "Key = <hex>" lines, then "<offset> = <keystream bytes in hex>".
inline std::vector<TKeystreamVectors> LoadKeystreamVectors(const std::string& path) {
  std::vector<TKeystreamVectors> groups;
  std::ifstream in(path);
  if (!in) {
    ADD_FAILURE() << "cannot open " << path;
    return groups;
  }
  std::string line;
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    std::string name = line.substr(0, eq);
    name.erase(name.find_last_not_of(' ') + 1);
    TBytes value;
    if (eq == std::string::npos || !ParseHex(line.substr(eq + 1), value)) {
      ADD_FAILURE() << path << ":" << lineNumber << ": malformed line";
      continue;
    }
    if (name == "Key") {
      groups.push_back({value, {}});
    } else if (!groups.empty() && !name.empty() &&
               name.find_first_not_of("0123456789") == std::string::npos) {
      groups.back().blocks.emplace_back(std::stoul(name), value);
    } else {
      ADD_FAILURE() << path << ":" << lineNumber << ": unexpected '" << name << "'";
    }
  }
  return groups;
}

// `data` under `key`, by this system's RC4 in one call.
inline TBytes Crypt(const TBytes& key, TBytes data) {
  TRC4Context context;
  InitEncryptRC4(context, key);
  EncryptRC4(context, data);
  return data;
}

inline TBytes Slice(const TBytes& bytes, std::size_t offset, std::size_t count) {
  return TBytes(bytes.begin() + offset, bytes.begin() + offset + count);
}

// The length of keystream that covers every block of `group`.
inline std::size_t KeystreamLength(const TKeystreamVectors& group) {
  std::size_t length = 0;
  for (const auto& [offset, stream] : group.blocks)
    length = std::max(length, offset + stream.size());
  return length;
}

}  // namespace tollvane::testing
