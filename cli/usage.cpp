/*
 * Builds the error texts for unknown commands and options: both quote the given word, and
 * ClosestName scans the known names for a hint, which is left out when it returns an empty string.
 */
#include "cli/usage.h"

#include "generator/edit_distance.h"

namespace tollvane::cli {

namespace {

std::string WithSuggestion(std::string text, std::string_view given,
                           const std::vector<std::string>& names) {
  const std::string closest = ClosestName(given, names);
  if (!closest.empty()) text += " (did you mean '" + closest + "'?)";
  return text;
}

}  // namespace

std::string ClosestName(std::string_view given, const std::vector<std::string>& names) {
  std::string best;
  std::size_t bestDistance = 3;
  for (const std::string& name : names) {
    // "--" alone, or "-x" against "--x...", is no evidence of a prefix.
    const bool prefix = given.size() >= 3 && name.starts_with(given);
    const std::size_t distance = prefix ? 0 : EditDistance(given, name, ekLetters);
    // Starting from 3, the strict comparison admits at most 2 edits, and the first of equally
    // distant names stays. The second test lets a two-letter word differ by 1 edit only, and an
    // empty word match nothing.
    if (distance < bestDistance && distance < given.size()) {
      best = name;
      bestDistance = distance;
    } else if (prefix && distance == bestDistance && best != name) {
      // The distance stays 0, so no later name can fill `best` again.
      best.clear();  // two names start so: neither is meant more than the other
    }
  }
  return best;
}

std::string UnknownCommandText(std::string_view given, const std::vector<std::string>& commands) {
  return WithSuggestion("unknown command '" + std::string(given) + "'", given, commands);
}

std::string UnknownOptionText(std::string_view given, const std::vector<std::string>& options) {
  return WithSuggestion("unknown option '" + std::string(given) + "'", given, options);
}

}  // namespace tollvane::cli
