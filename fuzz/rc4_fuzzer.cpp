// RC4 over arbitrary bytes.
//
// Input: byte 0 sets the key length (0 to 16), byte 1 where the data is cut
// in two; the key bytes follow, then the data. Checks:
//   - the keystream is that of a plain textbook RC4 (the empty key acting as
//     the single byte 0x00), and the context ends in the same state;
//   - encrypting in two calls gives what one call gives;
//   - decrypting (the same operation under a fresh context) restores the data.
#include <algorithm>
#include <cstring>
#include <vector>

#include "crypto/rc4.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace tollvane;
using TBytes = std::vector<std::uint8_t>;

struct TReference {
  std::uint8_t S[256];
  std::uint8_t i = 0;
  std::uint8_t j = 0;
};

TReference ReferenceRC4(TBytes key, TBytes& data) {
  if (key.empty()) key.push_back(0);
  TReference r;
  for (int k = 0; k < 256; ++k) r.S[k] = static_cast<std::uint8_t>(k);
  std::uint8_t j = 0;
  for (int k = 0; k < 256; ++k) {
    j = static_cast<std::uint8_t>(j + r.S[k] + key[k % key.size()]);
    std::swap(r.S[k], r.S[j]);
  }
  for (std::uint8_t& b : data) {
    ++r.i;
    r.j = static_cast<std::uint8_t>(r.j + r.S[r.i]);
    std::swap(r.S[r.i], r.S[r.j]);
    b ^= r.S[static_cast<std::uint8_t>(r.S[r.i] + r.S[r.j])];
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t keyLength = std::min<std::size_t>(data[0] % 17, size - 2);
  const TBytes key(data + 2, data + 2 + keyLength);
  const TBytes plain(data + 2 + keyLength, data + size);
  const std::size_t cut = plain.empty() ? 0 : data[1] * 37 % (plain.size() + 1);

  TBytes expected = plain;
  const TReference reference = ReferenceRC4(key, expected);

  TRC4Context context;
  InitEncryptRC4(context, key);
  TBytes whole = plain;
  EncryptRC4(context, whole);
  FUZZ_CHECK(whole == expected);
  FUZZ_CHECK(context.I == reference.i && context.J == reference.j);
  for (int k = 0; k < 256; ++k) FUZZ_CHECK(context.S[k] == reference.S[k]);

  TRC4Context split;
  InitEncryptRC4(split, key);
  TBytes pieces = plain;
  EncryptRC4(split, std::span(pieces).first(cut));
  EncryptRC4(split, std::span(pieces).subspan(cut));
  FUZZ_CHECK(pieces == expected);

  TRC4Context fresh;
  InitEncryptRC4(fresh, key);
  EncryptRC4(fresh, whole);
  FUZZ_CHECK(whole == plain);
  return 0;
}
