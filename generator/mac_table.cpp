/*
 * Packs a MAC address with the letter case of its digits into one 64-bit key, and stores such keys
 * in two ways. TMacTable is a hash table with linear probing for looking up a key at once; mask_
 * selects the key bits that count as equal. TMacTally just collects keys in blocks and later sorts
 * and merges them to find addresses that occur more than once. In the table 0 marks a free slot,
 * which works because PackMacAddress sets the lowest bit.
 */
#include "generator/mac_table.h"

#include <algorithm>

namespace tollvane {

namespace {

constexpr std::size_t kDigits = 12;

// Spreads the bits of a key over the table (the finaliser of SplitMix64).
std::uint64_t Mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Looks at the characters and not at their number, and an empty text passes; a caller that needs
// 12 digits has to check the length itself.
bool IsHexMac(std::string_view text) {
  for (char c : text) {
    if (HexDigitValue(c) < 0) return false;
  }
  return true;
}

bool PackMacAddress(std::string_view mac, std::uint64_t& key) {
  if (mac.size() != kDigits) return false;
  std::uint64_t address = 0;
  std::uint64_t upper = 0;
  for (const char c : mac) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return false;
    address = address << 4 | static_cast<std::uint64_t>(digit);
    upper = upper << 1 | (c >= 'A' && c <= 'F' ? 1 : 0);
  }
  // The address takes bits 16 to 63, one flag per digit for a capital letter bits 4 to 15.
  // 0004F2A1B2C3 has the flags 0AA and gives 0x0004F2A1B2C30AA1; in small letters the same address
  // ends in 0001.
  key = address << 16 | upper << 4 | 1;
  return true;
}

std::string MacOfKey(std::uint64_t key) {
  std::string mac(kDigits, '0');
  for (std::size_t i = 0; i < kDigits; ++i) {
    const int digit = static_cast<int>(key >> (16 + 4 * (kDigits - 1 - i)) & 0xF);
    const bool upper = (key >> (4 + kDigits - 1 - i) & 1) != 0;
    mac[i] = static_cast<char>(digit < 10 ? '0' + digit : (upper ? 'A' : 'a') + digit - 10);
  }
  return mac;
}

std::size_t TMacTable::SlotOf(std::uint64_t key) const {
  // The high 32 bits of the mix, scaled to the table (fewer than 2^32 slots).
  return static_cast<std::size_t>((Mix(key & mask_) >> 32) * slots_.size() >> 32);
}

const std::uint64_t* TMacTable::Find(std::uint64_t key) const {
  if (slots_.empty()) return nullptr;
  // Ends without a count because Insert leaves free slots in the table.
  for (std::size_t i = SlotOf(key);; i = i + 1 == slots_.size() ? 0 : i + 1) {
    if (slots_[i] == 0) return nullptr;
    if (((slots_[i] ^ key) & mask_) == 0) return &slots_[i];
  }
}

const std::uint64_t* TMacTable::Insert(std::uint64_t key) {
  if (const std::uint64_t* found = Find(key)) return found;
  // At most four fifths full; grown by half, so that a table is never much
  // larger than its keys need.
  if ((size_ + 1) * 5 > slots_.size() * 4) Grow();
  Place(key);
  ++size_;
  return nullptr;
}

void TMacTable::Place(std::uint64_t key) {
  std::size_t i = SlotOf(key);
  while (slots_[i] != 0) i = i + 1 == slots_.size() ? 0 : i + 1;
  slots_[i] = key;
}

void TMacTable::Grow() {
  std::vector<std::uint64_t> old(slots_.size() < 16 ? 32 : slots_.size() + slots_.size() / 2);
  old.swap(slots_);
  for (const std::uint64_t key : old) {
    // A slot depends on the table's size, so the keys are placed anew. They are known to differ,
    // so no search is needed.
    if (key != 0) Place(key);
  }
}

void TMacTally::Add(std::uint64_t key) {
  // The last condition holds after Repeats has sorted the blocks: a key appended to a sorted block
  // would break its order, so a new one is begun.
  if (blocks_.empty() || blocks_.back().size() == kBlockKeys || sorted_ == blocks_.size()) {
    blocks_.emplace_back().reserve(kBlockKeys);
  }
  blocks_.back().push_back(key);
  ++size_;
}

std::vector<TMacTally::TRepeat> TMacTally::Repeats() {
  for (; sorted_ < blocks_.size(); ++sorted_) {
    std::stable_sort(blocks_[sorted_].begin(), blocks_[sorted_].end(),
                     [](std::uint64_t a, std::uint64_t b) { return FoldedKey(a) < FoldedKey(b); });
  }
  // Merged block by block, the earlier block first among equal addresses:
  // the keys of each address come in the order of the list.
  struct TCursor {
    std::uint64_t Address;  // FoldedKey
    std::size_t Block;
    std::size_t At;
  };
  const auto later = [](const TCursor& a, const TCursor& b) {
    // The comparison is reversed because the standard heap keeps its largest element in front;
    // this way the smallest address comes out first.
    return a.Address != b.Address ? a.Address > b.Address : a.Block > b.Block;
  };
  std::vector<TCursor> heap;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (!blocks_[i].empty()) heap.push_back({FoldedKey(blocks_[i][0]), i, 0});
  }
  std::make_heap(heap.begin(), heap.end(), later);
  std::vector<TRepeat> repeats;
  TRepeat group;
  std::uint64_t current = 0;
  const auto close = [&] {
    if (group.Entries > 1) repeats.push_back(group);
    group.Entries = 0;
    group.Spellings.clear();
  };
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    TCursor& next = heap.back();
    const std::uint64_t key = blocks_[next.Block][next.At];
    // The count is tested too, since `current` means nothing before the first key.
    if (group.Entries == 0 || next.Address != current) {
      close();
      current = next.Address;
    }
    ++group.Entries;
    // A key includes the letter case, so an address listed twice in capitals and once in small
    // letters has 3 entries and 2 spellings.
    if (std::find(group.Spellings.begin(), group.Spellings.end(), key) == group.Spellings.end()) {
      group.Spellings.push_back(key);
    }
    if (++next.At < blocks_[next.Block].size()) {
      next.Address = FoldedKey(blocks_[next.Block][next.At]);
      std::push_heap(heap.begin(), heap.end(), later);
    } else {
      heap.pop_back();
    }
  }
  // The loop closes a group when the next address begins, which leaves the last one to be closed
  // here.
  close();
  return repeats;
}

}  // namespace tollvane
