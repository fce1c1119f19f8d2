// How far apart two words are: the one measure behind every "did you mean"
// of the programs, the command line's unknown names and the settings file's
// misspelt ones.
#pragma once

#include <cstddef>
#include <string_view>

namespace tollvane {

enum TEditKinds {
  ekLetters,          // a letter added, dropped or changed
  ekLettersAndSwaps,  // those, and two neighbouring letters swapped
};

// The fewest edits of `kinds` that turn `from` into `to`, byte for byte (no
// letter case folded); with ekLettersAndSwaps no letter is edited twice (a
// swapped pair is not changed further).
std::size_t EditDistance(std::string_view from, std::string_view to, TEditKinds kinds);

}  // namespace tollvane
