// The seed of a test that kills runs at random moments: TOLLVANE_TEST_SEED
// when set, so that a failure seen once can be run again, else a fresh one.
// The test prints it with every failure (SCOPED_TRACE).
#pragma once

#include <cstdlib>
#include <random>
#include <string>

namespace tollvane::testing {

inline unsigned TestSeed() {
  if (const char* given = std::getenv("TOLLVANE_TEST_SEED"); given != nullptr && *given != '\0') {
    return static_cast<unsigned>(std::stoul(given));
  }
  return std::random_device()();
}

}  // namespace tollvane::testing
