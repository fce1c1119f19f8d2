#include "generator/text_diff.h"

#include <algorithm>
#include <vector>

#include <dtl/dtl.hpp>

namespace tollvane {

namespace {

constexpr std::string_view kMask = "********";
constexpr std::size_t kContext = 3;

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

bool HoldsWord(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) {
      char c = text[at + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == word[i];
    }
    if (same) return true;
  }
  return false;
}

// `line` as shown: without its line end, its secret masked.
std::string Shown(std::string_view line, bool maskSecrets) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  while (line.ends_with('\r')) line.remove_suffix(1);
  if (maskSecrets && SetsSecret(line)) {
    return std::string(line.substr(0, line.find('=') + 1)) + std::string(kMask);
  }
  return std::string(line);
}

// "a,b" of a hunk header as GNU diff writes it: the count left out when it
// is 1, and for no lines the line before them.
std::string Range(long long start, long long count) {
  if (count == 0) return std::to_string(start > 0 ? start - 1 : 0) + ",0";
  if (count == 1) return std::to_string(start);
  return std::to_string(start) + "," + std::to_string(count);
}

}  // namespace

bool SetsSecret(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view key = line.substr(0, equals);
  return HoldsWord(key, "pass") || HoldsWord(key, "key");
}

std::string UnifiedDiff(std::string_view before, std::string_view after,
                        std::string_view beforeName, std::string_view afterName, bool maskSecrets,
                        const TDiffStyle& style) {
  if (before == after) return {};
  const std::vector<std::string> a = LinesOf(before);
  const std::vector<std::string> b = LinesOf(after);
  dtl::Diff<std::string, std::vector<std::string>> diff(a, b);
  diff.onHuge();  // memory in proportion to the texts, not to their product
  diff.compose();
  // The edit script, cut into hunks here: each change with up to three
  // lines of context either side, changes closer than that in one hunk.
  const auto& script = diff.getSes().getSequence();
  const std::size_t size = script.size();
  const auto changed = [&](std::size_t i) { return script[i].second.type != dtl::SES_COMMON; };

  const std::string end(style.End);
  std::string out = std::string(style.FileStart) + "--- " + std::string(beforeName) + end + "\n" +
                    std::string(style.FileStart) + "+++ " + std::string(afterName) + end + "\n";
  long long oldLine = 1;  // the line of each text at `at`
  long long newLine = 1;
  std::size_t at = 0;
  while (at < size) {
    std::size_t first = at;
    while (first < size && !changed(first)) ++first;
    if (first == size) break;
    // The last change of the hunk: the next one within twice the context.
    std::size_t last = first;
    for (std::size_t next = first + 1; next < size && next <= last + 2 * kContext + 1; ++next) {
      if (changed(next)) last = next;
    }
    const std::size_t start = first > at + kContext ? first - kContext : at;
    const std::size_t stop = std::min(size, last + 1 + kContext);
    for (; at < start; ++at) {
      ++oldLine;
      ++newLine;
    }
    long long removed = 0;
    long long added = 0;
    std::string lines;
    for (std::size_t i = start; i < stop; ++i) {
      const std::string shown = Shown(script[i].first, maskSecrets);
      switch (script[i].second.type) {
        case dtl::SES_ADD:
          ++added;
          lines += std::string(style.AddedStart) + "+" + shown + end + "\n";
          break;
        case dtl::SES_DELETE:
          ++removed;
          lines += std::string(style.RemovedStart) + "-" + shown + end + "\n";
          break;
        default:
          ++removed;
          ++added;
          lines += " " + shown + "\n";
      }
    }
    out += std::string(style.HunkStart) + "@@ -" + Range(oldLine, removed) + " +" +
           Range(newLine, added) + " @@" + end + "\n" + lines;
    oldLine += removed;
    newLine += added;
    at = stop;
  }
  return out;
}

}  // namespace tollvane
