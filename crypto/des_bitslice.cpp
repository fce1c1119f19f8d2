// Bitsliced DES: see des_bitslice.h.
//
// S-box circuits. An output bit of an S-box is a Boolean function f of its six
// input bits. Split on one input v, f = A ^ (v & D) with A = f(v = 0) and
// D = f(v = 0) ^ f(v = 1), or f = B ^ (~v & D) with B = f(v = 1); A, B and D
// are functions of the remaining inputs, split the same way down to a single
// input. Each function is a template instantiated for its truth table, so equal
// sub-functions of the four outputs are one computation after inlining. The
// order in which the inputs are split is chosen per S-box to keep the circuits
// small (about 90 operations); any order computes the same function.
#include "crypto/des_bitslice.h"

#include <array>
#include <utility>

#include "crypto/des_tables.h"

namespace tollvane::des_bitslice {

namespace {

using des_tables::kE;
using des_tables::kIP;
using des_tables::kP;
using des_tables::SBoxLookup;

// One bit of kBitsliceBatch blocks; bit (63 - b) of word g belongs to block 64g + b.
struct Slice {
  std::uint64_t w[kSliceWords];
};

[[gnu::always_inline]] inline Slice operator^(Slice a, const Slice& b) {
  for (std::size_t i = 0; i < kSliceWords; ++i) a.w[i] ^= b.w[i];
  return a;
}
[[gnu::always_inline]] inline Slice operator&(Slice a, const Slice& b) {
  for (std::size_t i = 0; i < kSliceWords; ++i) a.w[i] &= b.w[i];
  return a;
}
[[gnu::always_inline]] inline Slice operator~(Slice a) {
  for (std::size_t i = 0; i < kSliceWords; ++i) a.w[i] = ~a.w[i];
  return a;
}
// ~a & b
[[gnu::always_inline]] inline Slice AndNot(const Slice& a, Slice b) {
  for (std::size_t i = 0; i < kSliceWords; ++i) b.w[i] &= ~a.w[i];
  return b;
}
[[gnu::always_inline]] inline Slice Filled(bool bit) {
  Slice s;
  for (std::size_t i = 0; i < kSliceWords; ++i) s.w[i] = bit ? ~std::uint64_t{0} : 0;
  return s;
}

// For each S-box, the input bit (0 = the first, from the leftmost E bit) that
// is variable j of its circuits, innermost first.
inline constexpr int kVariableOrder[8][6] = {
    {1, 5, 4, 2, 0, 3}, {5, 1, 0, 3, 4, 2}, {3, 5, 2, 0, 4, 1}, {2, 4, 0, 3, 1, 5},
    {1, 4, 5, 2, 3, 0}, {1, 0, 3, 5, 4, 2}, {0, 2, 4, 1, 5, 3}, {0, 3, 2, 1, 4, 5}};

// Truth table of output bit `bit` (0 = most significant) of S-box `box`: bit
// `index` of the result is the output for variable j = bit j of `index`.
constexpr std::uint64_t OutputTable(int box, int bit) {
  std::uint64_t table = 0;
  for (unsigned index = 0; index < 64; ++index) {
    unsigned input = 0;
    for (int j = 0; j < 6; ++j) {
      if ((index >> j) & 1) input |= 32u >> kVariableOrder[box][j];
    }
    if ((SBoxLookup(box, input) >> (3 - bit)) & 1) table |= std::uint64_t{1} << index;
  }
  return table;
}

// All-ones truth table of a function of m variables.
constexpr std::uint64_t Full(int m) {
  return m == 6 ? ~std::uint64_t{0} : (std::uint64_t{1} << (1 << m)) - 1;
}

// Operations of the circuit for `table` over m variables, without sharing;
// used only to choose between the two forms of a split.
constexpr int Cost(int m, std::uint64_t table) {
  if (table == 0 || table == Full(m) || m <= 1) return 0;
  const std::uint64_t a = table & Full(m - 1), b = table >> (1 << (m - 1)), d = a ^ b;
  if (d == 0) return Cost(m - 1, a);
  if (d == Full(m - 1) || b == 0) return 1 + Cost(m - 1, a);
  if (a == 0) return 1 + Cost(m - 1, d);
  return 2 + Cost(m - 1, d) + (Cost(m - 1, a) <= Cost(m - 1, b) ? Cost(m - 1, a) : Cost(m - 1, b));
}

// The function with truth table `Table` of the variables x[0..M-1].
template <int M, std::uint64_t Table>
[[gnu::always_inline]] inline Slice Circuit(const Slice (&x)[6]) {
  if constexpr (Table == 0) {
    return Filled(false);
  } else if constexpr (Table == Full(M)) {
    return Filled(true);
  } else if constexpr (M == 1) {
    return Table == 2 ? x[0] : ~x[0];
  } else {
    constexpr std::uint64_t a = Table & Full(M - 1), b = Table >> (1 << (M - 1)), d = a ^ b;
    const Slice& v = x[M - 1];
    if constexpr (d == 0) {
      return Circuit<M - 1, a>(x);
    } else if constexpr (d == Full(M - 1)) {
      return Circuit<M - 1, a>(x) ^ v;
    } else if constexpr (a == 0) {
      return v & Circuit<M - 1, d>(x);
    } else if constexpr (b == 0) {
      return AndNot(v, Circuit<M - 1, a>(x));
    } else if constexpr (Cost(M - 1, a) <= Cost(M - 1, b)) {
      return Circuit<M - 1, a>(x) ^ (v & Circuit<M - 1, d>(x));
    } else {
      return Circuit<M - 1, b>(x) ^ AndNot(v, Circuit<M - 1, d>(x));
    }
  }
}

// kPInverse[q]: the bit of f's output (0-based) that P fills from bit q.
constexpr auto MakePInverse() {
  std::array<int, 32> inverse{};
  for (int i = 0; i < 32; ++i) inverse[kP[i] - 1] = i;
  return inverse;
}
inline constexpr auto kPInverse = MakePInverse();

// S-box `Box` of one iteration: reads its six bits of `in` through E, adds the
// subkey bits, and adds its four outputs, placed by P, into `out`. One copy per
// S-box, called for all blocks of a batch at once: inlining it gains nothing
// and makes the code four times larger.
template <int Box, int... J>
[[gnu::noinline]] void SBoxStep(const Slice* in, Slice* out, const Slice* key,
                                std::integer_sequence<int, J...>) {
  const Slice x[6] = {
      (in[kE[6 * Box + kVariableOrder[Box][J]] - 1] ^ key[6 * Box + kVariableOrder[Box][J]])...};
  out[kPInverse[4 * Box + 0]] = out[kPInverse[4 * Box + 0]] ^ Circuit<6, OutputTable(Box, 0)>(x);
  out[kPInverse[4 * Box + 1]] = out[kPInverse[4 * Box + 1]] ^ Circuit<6, OutputTable(Box, 1)>(x);
  out[kPInverse[4 * Box + 2]] = out[kPInverse[4 * Box + 2]] ^ Circuit<6, OutputTable(Box, 2)>(x);
  out[kPInverse[4 * Box + 3]] = out[kPInverse[4 * Box + 3]] ^ Circuit<6, OutputTable(Box, 3)>(x);
}

// One iteration: out ^= f(in, subkey).
template <int... Box>
inline void Iterate(const Slice* in, Slice* out, const Slice* key,
                    std::integer_sequence<int, Box...>) {
  (SBoxStep<Box>(in, out, key, std::make_integer_sequence<int, 6>{}), ...);
}

// Transposes each word column of a 64 x 64 bit matrix: afterwards bit (63 - c)
// of a[r] is what bit (63 - r) of a[c] was.
void Transpose(Slice (&a)[64]) {
  std::uint64_t m = 0x00000000FFFFFFFF;
  for (int j = 32; j != 0; j >>= 1, m ^= m << j) {
    for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
      for (std::size_t i = 0; i < kSliceWords; ++i) {
        const std::uint64_t t = (a[k].w[i] ^ (a[k | j].w[i] >> j)) & m;
        a[k].w[i] ^= t;
        a[k | j].w[i] ^= t << j;
      }
    }
  }
}

std::uint64_t LoadBigEndian64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}

void StoreBigEndian64(std::uint64_t v, std::uint8_t* p) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}

}  // namespace

void EncryptBatches(const TDESContext& context, std::uint8_t* blocks, std::size_t batches) {
  if (batches == 0) return;
  // Subkey bits as slices, iteration by iteration in the context's order.
  Slice key[16][48];
  for (int n = 0; n < 16; ++n) {
    for (int box = 0; box < 8; ++box) {
      const std::uint32_t word = context.SubKeys[2 * n + box % 2];
      const unsigned group = (word >> (24 - 8 * (box / 2))) & 63;
      for (int i = 0; i < 6; ++i) key[n][6 * box + i] = Filled((group >> (5 - i)) & 1);
    }
  }
  constexpr auto kBoxes = std::make_integer_sequence<int, 8>{};

  for (; batches > 0; --batches, blocks += 8 * kBitsliceBatch) {
    Slice t[64];
    for (std::size_t b = 0; b < 64; ++b) {
      for (std::size_t g = 0; g < kSliceWords; ++g) {
        t[b].w[g] = LoadBigEndian64(blocks + 8 * (64 * g + b));
      }
    }
    Transpose(t);  // t[p]: bit p (0-based) of the standard's numbering

    Slice l[32], r[32];  // the halves after IP
    for (int i = 0; i < 32; ++i) {
      l[i] = t[kIP[i] - 1];
      r[i] = t[kIP[32 + i] - 1];
    }
    for (int pass = 0; pass < 8; ++pass) {
      Iterate(r, l, key[2 * pass], kBoxes);
      Iterate(l, r, key[2 * pass + 1], kBoxes);
    }
    // IP^-1 of R16 L16: output bit kIP[q] is bit q of that block.
    for (int i = 0; i < 32; ++i) {
      t[kIP[i] - 1] = r[i];
      t[kIP[32 + i] - 1] = l[i];
    }

    Transpose(t);
    for (std::size_t b = 0; b < 64; ++b) {
      for (std::size_t g = 0; g < kSliceWords; ++g) {
        StoreBigEndian64(t[b].w[g], blocks + 8 * (64 * g + b));
      }
    }
  }
}

}  // namespace tollvane::des_bitslice
