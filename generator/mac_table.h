// MAC addresses in 8 bytes each, for a run that remembers a million of them.
//
// A key packs a MAC address of 12 hexadecimal digits: its 48 bits, then 12
// bits that mark which of its digits are upper-case letters (the first digit
// the highest bit), then 4 bits of which the lowest is always set, so that no
// key is 0:
//
//   bits 63..16  the address      bits 15..4  upper-case letters      bit 0  1
//
// Two spellings of one address differ in the middle bits only; `FoldedKey`
// clears them. `MacOfKey` gives back the spelling. Bits 3..1 are 0 in a key:
// a table whose mask leaves them out may keep marks of its own there.
//
// TMacTable holds keys in one array (open addressing, linear probing),
// compared on the bits of its key mask: all of them for a set of spellings,
// fewer for a table that keeps marks of its own in the bits left out (or,
// with kMacAddressBits, the first spelling of each address). TMacTally
// keeps keys in the order they come, in 8 bytes each and nothing more, for a
// report at the end of the addresses that came more than once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane {

inline constexpr std::uint64_t kMacAddressBits = ~std::uint64_t{0xFFFF};

// The value of the hexadecimal digit `c` (0-9, a-f, A-F), or -1: the one
// rule for hexadecimal digits of the MAC list, its device file names and
// imports.
int HexDigitValue(char c);

// True when every character of `text` is a hexadecimal digit (an empty text passes).
bool IsHexMac(std::string_view text);

// The key of `mac`; false (and no key) unless it is 12 hexadecimal digits.
bool PackMacAddress(std::string_view mac, std::uint64_t& key);

// The key of the same address with no upper-case letter marked.
inline std::uint64_t FoldedKey(std::uint64_t key) { return key & (kMacAddressBits | 1); }

// The spelling that `key` packs.
std::string MacOfKey(std::uint64_t key);

class TMacTable {
 public:
  explicit TMacTable(std::uint64_t keyMask = ~std::uint64_t{0}) : mask_(keyMask) {}

  // Adds `key` unless a key equal on the mask's bits stands: then that one
  // is returned, and the table is left as it was.
  const std::uint64_t* Insert(std::uint64_t key);
  // The key equal to `key` on the mask's bits, or nullptr.
  const std::uint64_t* Find(std::uint64_t key) const;
  // The same, for its bits outside the mask to be changed.
  std::uint64_t* Find(std::uint64_t key) {
    return const_cast<std::uint64_t*>(static_cast<const TMacTable&>(*this).Find(key));
  }
  std::size_t Size() const { return size_; }

 private:
  std::size_t SlotOf(std::uint64_t key) const;
  void Place(std::uint64_t key);  // into the first empty slot from its own
  void Grow();

  std::uint64_t mask_;
  std::vector<std::uint64_t> slots_;  // 0: empty
  std::size_t size_ = 0;
};

// The keys of a list's entries in the order of the list: 8 bytes an entry,
// in blocks of 64 KiB that are never moved, so that a million entries take
// 8 MB and not the room a table keeps free for growth (twice that while it
// grows). Which addresses repeat is found at the end, by sorting the blocks.
class TMacTally {
 public:
  struct TRepeat {
    int Entries = 0;
    std::vector<std::uint64_t> Spellings;  // keys, in the order of their first entries
  };

  void Add(std::uint64_t key);
  std::size_t Size() const { return size_; }
  // Every address (kMacAddressBits) added more than once, in the order of
  // the addresses. Keys may be added afterwards and this asked again.
  std::vector<TRepeat> Repeats();

 private:
  static constexpr std::size_t kBlockKeys = 8192;

  std::vector<std::vector<std::uint64_t>> blocks_;
  std::size_t sorted_ = 0;  // blocks_[0, sorted_): sorted by address, stably
  std::size_t size_ = 0;
};

}  // namespace tollvane
