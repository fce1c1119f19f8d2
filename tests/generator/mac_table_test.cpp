/*
 * Checks the 64-bit keys that stand for MAC addresses and the two containers built on them. A key
 * holds the address in its upper 48 bits, marks for upper-case letters below them and a set lowest
 * bit. TMacTable compares whole keys, or addresses alone when given kMacAddressBits; TMacTally
 * counts entries per address and is compared with a std::map fed the same keys.
 */
#include "generator/mac_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tollvane {
namespace {

TEST(MacKeyTest, PacksTwelveHexDigitsWithTheirCaseAndGivesThemBack) {
  for (const std::string mac : {"000000000000", "FFFFFFFFFFFF", "ffffffffffff", "0004f2A1b2C3",
                                "aAbBcCdDeEfF", "123456789abc"}) {
    std::uint64_t key = 0;
    ASSERT_TRUE(PackMacAddress(mac, key)) << mac;
    // Even 000000000000 must give a key other than 0.
    EXPECT_NE(key, 0u) << mac;
    EXPECT_EQ(MacOfKey(key), mac);
  }
  std::uint64_t upper = 0, lower = 0, mixed = 0;
  ASSERT_TRUE(PackMacAddress("0004F2A1B2C3", upper));
  ASSERT_TRUE(PackMacAddress("0004f2a1b2c3", lower));
  ASSERT_TRUE(PackMacAddress("0004f2A1b2C3", mixed));
  // Spellings of one address have different keys; FoldedKey clears the upper-case marks, so they
  // meet at the key of the lower-case spelling.
  EXPECT_NE(upper, lower);
  EXPECT_EQ(FoldedKey(upper), FoldedKey(lower));
  EXPECT_EQ(FoldedKey(mixed), FoldedKey(lower));
  EXPECT_EQ(FoldedKey(lower), lower);  // no upper-case letter to clear

  std::uint64_t key = 0;
  for (const std::string other :
       {"", "0004F2A1B2C", "0004F2A1B2C34", "0004F2A1B2CG", "0004F2A1B2C "}) {
    EXPECT_FALSE(PackMacAddress(other, key)) << other;
  }
}

TEST(MacTableTest, HoldsEveryKeyOnceThroughItsGrowth) {
  TMacTable set;
  // The products stay below 2^48 for i up to 100,000, so the mask cuts nothing and the keys are
  // distinct. The final 1 keeps the key for i = 0 from being 0.
  const auto key = [](std::uint64_t i) {
    return (i * 0x9E3779B1ULL & 0xFFFFFFFFFFFFULL) << 16 | 1;
  };
  constexpr std::uint64_t kKeys = 100'000;
  for (std::uint64_t i = 0; i < kKeys; ++i) EXPECT_EQ(set.Insert(key(i)), nullptr) << i;
  EXPECT_EQ(set.Size(), kKeys);
  for (std::uint64_t i = 0; i < kKeys; ++i) {
    const std::uint64_t* found = set.Insert(key(i));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(*found, key(i));
    // Bit 4 is the lowest upper-case mark and is clear in all inserted keys.
    EXPECT_EQ(set.Find(key(i) | 0x10), nullptr) << i;  // another spelling: another key
  }
  EXPECT_EQ(set.Size(), kKeys);
  EXPECT_EQ(set.Find(key(kKeys)), nullptr);
}

TEST(MacTableTest, ATableOfAddressesKeepsTheFirstSpelling) {
  // With this mask the second spelling finds the first one's key and is not added.
  TMacTable addresses(kMacAddressBits);
  std::uint64_t first = 0, second = 0;
  ASSERT_TRUE(PackMacAddress("0004f2A1b2C3", first));
  ASSERT_TRUE(PackMacAddress("0004F2A1B2C3", second));
  EXPECT_EQ(addresses.Insert(first), nullptr);
  const std::uint64_t* found = addresses.Insert(second);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(MacOfKey(*found), "0004f2A1b2C3");
  EXPECT_EQ(addresses.Find(FoldedKey(second)), found);
  EXPECT_EQ(addresses.Size(), 1u);
}

// Against a map of every address: entries over several blocks, spelled in
// up to three ways, the address 0 among them, asked twice with entries
// added in between.
TEST(MacTallyTest, FindsEveryRepeatedAddressWithItsSpellingsInTheOrderOfTheList) {
  std::mt19937_64 random(7);
  const auto keyOf = [&](std::uint64_t address) {
    const std::uint64_t spelling[] = {0, 0xFFF, 0x0A5};  // upper-case marks
    return address << 16 | spelling[random() % 3] << 4 | 1;
  };
  TMacTally tally;
  std::map<std::uint64_t, TMacTally::TRepeat> model;
  // The map is ordered by address, so check also demands that Repeats returns ascending addresses,
  // with spellings in order of first appearance.
  const auto add = [&](std::uint64_t key) {
    tally.Add(key);
    TMacTally::TRepeat& entry = model[key & kMacAddressBits];
    ++entry.Entries;
    if (std::find(entry.Spellings.begin(), entry.Spellings.end(), key) == entry.Spellings.end())
      entry.Spellings.push_back(key);
  };
  const auto check = [&] {
    std::vector<TMacTally::TRepeat> expected;
    for (const auto& [address, entry] : model) {
      if (entry.Entries > 1) expected.push_back(entry);
    }
    const std::vector<TMacTally::TRepeat> found = tally.Repeats();
    // ASSERT leaves the lambda alone, not the test, but keeps the loop from indexing past the
    // shorter vector.
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].Entries, expected[i].Entries) << MacOfKey(expected[i].Spellings[0]);
      EXPECT_EQ(found[i].Spellings, expected[i].Spellings) << MacOfKey(expected[i].Spellings[0]);
    }
  };
  for (int i = 0; i < 20'000; ++i) add(keyOf(random() % 15'000));  // about 8,000 repeat
  add(keyOf(0));
  add(keyOf(0));
  add(keyOf(0xFFFFFFFFFFFF));
  check();
  // Addresses 10,000 to 24,999 overlap the first range by 5,000, so old entries can become repeats
  // after the first check.
  for (int i = 0; i < 9'000; ++i) add(keyOf(random() % 15'000 + 10'000));
  add(keyOf(0));
  check();
  // 20,000 + 3 + 9,000 + 1 entries, repeats included.
  EXPECT_EQ(tally.Size(), 29'004u);
  EXPECT_TRUE(TMacTally().Repeats().empty());
}

}  // namespace
}  // namespace tollvane
