/*
 * Checks EditDistance against a table of word pairs, each in both directions and in both modes:
 * with a swap of two neighbouring letters counted as two edits or as one.
 */
#include "generator/edit_distance.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tollvane {
namespace {

struct TDistanceCase {
  std::string_view From;
  std::string_view To;
  std::size_t Letters;    // ekLetters
  std::size_t WithSwaps;  // ekLettersAndSwaps
};

// In "ca" to "abc", swapping and then putting "b" between the pair would take 2 edits; the
// expected 3 rules that out. "abcdef" to "badcfe" is three separate swaps.
constexpr TDistanceCase kDistanceCases[] = {
    {"", "", 0, 0},
    {"", "abc", 3, 3},
    {"abc", "", 3, 3},
    {"generate", "generate", 0, 0},
    {"gen", "generate", 5, 5},
    {"kitten", "sitting", 3, 3},
    {"--jbos", "--jobs", 2, 1},  // one swap
    {"DefualtKye", "DefaultKey", 4, 2},
    {"ca", "abc", 3, 3},   // a swapped pair is not edited further
    {"Key", "key", 1, 1},  // letter case counts
    {"abcdef", "badcfe", 4, 3},
};

TEST(EditDistanceTest, CountsTheFewestEdits) {
  for (const TDistanceCase& c : kDistanceCases) {
    EXPECT_EQ(EditDistance(c.From, c.To, ekLetters), c.Letters) << c.From << " -> " << c.To;
    EXPECT_EQ(EditDistance(c.From, c.To, ekLettersAndSwaps), c.WithSwaps)
        << c.From << " -> " << c.To;
    // The same both ways.
    EXPECT_EQ(EditDistance(c.To, c.From, ekLetters), c.Letters) << c.To << " -> " << c.From;
    EXPECT_EQ(EditDistance(c.To, c.From, ekLettersAndSwaps), c.WithSwaps)
        << c.To << " -> " << c.From;
  }
}

}  // namespace
}  // namespace tollvane
