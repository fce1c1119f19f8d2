// Where the command line takes its key text from: never from its own arguments,
// where other users could read it.
#pragma once

#include <string>

namespace tollvane::cli {

inline constexpr std::size_t kMaxKeyLength = 8;

// The first line of `keyFile` ("-" for standard input) without its line end,
// or the `DefaultKey` setting when `keyFile` is empty. Throws TUsageError when
// the file cannot be read or its key is longer than 8 characters.
std::string ReadKeyText(const std::string& keyFile);

}  // namespace tollvane::cli
