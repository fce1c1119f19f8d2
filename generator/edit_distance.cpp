#include "generator/edit_distance.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace tollvane {

std::size_t EditDistance(std::string_view from, std::string_view to, TEditKinds kinds) {
  // Three rows of the table: the edits from the first i - 2, i - 1 and i
  // letters of `from` to the first j of `to`.
  std::vector<std::size_t> beforeLast(to.size() + 1), last(to.size() + 1), row(to.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= from.size(); ++i) {
    beforeLast.swap(last);
    last.swap(row);
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t change = from[i - 1] == to[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
      if (kinds == ekLettersAndSwaps && i > 1 && j > 1 && from[i - 1] == to[j - 2] &&
          from[i - 2] == to[j - 1]) {
        row[j] = std::min(row[j], beforeLast[j - 2] + 1);
      }
    }
  }
  return row[to.size()];
}

}  // namespace tollvane
