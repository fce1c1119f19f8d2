#include "crypto/rc4.h"

#include <bit>
#include <cstring>

namespace tollvane {

namespace {

// The keystream generator of one pass, with the indices held in registers
// rather than in the context. A step reads S three times and writes it twice;
// every read is issued before the two writes, and a value read is patched
// when one of the writes hits its entry. Reading S[I + 1] for the next step
// only after the writes would make it wait for, or be undone by, the write to
// S[J] whenever the processor guesses that the two do not meet.
class TKeystream {
 public:
  explicit TKeystream(TRC4Context& context)
      : S_(context.S), i_((context.I + 1) & 0xFF), j_(context.J), a_(S_[i_]) {}

  // Puts the indices back where the generator stopped.
  void Save(TRC4Context& context) const {
    context.I = (i_ - 1) & 0xFF;
    context.J = j_;
  }

  std::uint32_t Next() {
    const std::uint32_t a = a_;  // S[I]
    j_ = (j_ + a) & 0xFF;
    const std::uint32_t b = S_[j_];
    const std::uint32_t t = (a + b) & 0xFF;
    const std::uint32_t iNext = (i_ + 1) & 0xFF;
    std::uint32_t out = S_[t];
    std::uint32_t aNext = S_[iNext];
    S_[i_] = b;
    S_[j_] = a;
    if (t == i_) out = b;
    if (t == j_) out = a;  // also right when I = J, where a = b
    if (iNext == j_) aNext = a;
    i_ = iNext;
    a_ = aNext;
    return out;
  }

 private:
  std::uint32_t* const S_;
  std::uint32_t i_;  // I of the step to come
  std::uint32_t j_;  // J of the last step
  std::uint32_t a_;  // S[i_], read ahead
};

}  // namespace

void InitEncryptRC4(TRC4Context& context, std::span<const std::uint8_t> key) {
  // The empty key behaves as the key text's terminating zero byte alone.
  static constexpr std::uint8_t kEmptyKey[1] = {0x00};
  if (key.empty()) key = kEmptyKey;

  context.I = 0;
  context.J = 0;
  std::uint32_t* const S = context.S;
  for (std::uint32_t k = 0; k < 256; ++k) S[k] = k;

  std::uint32_t j = 0;
  std::size_t p = 0;
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t a = S[i];
    j = (j + a + key[p]) & 0xFF;
    S[i] = S[j];
    S[j] = a;
    if (++p == key.size()) p = 0;
  }
}

void EncryptRC4(TRC4Context& context, std::span<std::uint8_t> buffer) {
  TKeystream keystream(context);
  std::uint8_t* p = buffer.data();
  std::size_t n = buffer.size();

  if constexpr (std::endian::native == std::endian::little) {
    // Eight keystream bytes gathered into one word, XORed with eight buffer
    // bytes at once: one load and one store per eight bytes.
    for (; n >= 8; n -= 8, p += 8) {
      std::uint64_t k = keystream.Next();
      for (int shift = 8; shift < 64; shift += 8) k |= std::uint64_t{keystream.Next()} << shift;
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      word ^= k;
      std::memcpy(p, &word, 8);
    }
  }
  for (; n > 0; --n, ++p) *p ^= static_cast<std::uint8_t>(keystream.Next());

  keystream.Save(context);
}

}  // namespace tollvane
