#include "generator/mac_table.h"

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
    if (key != 0) Place(key);
  }
}

}  // namespace tollvane
