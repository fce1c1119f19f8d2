// Shared by the fuzz targets: a check that stops the fuzzer with a message,
// so that libFuzzer keeps the input that broke an invariant.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tollvane::fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tollvane::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::tollvane::fuzz::Fail(__FILE__, __LINE__, #condition))
