// UTF-8 as RFC 3629 defines it: one to four bytes a character, no overlong
// forms, no surrogates (U+D800 to U+DFFF), nothing above U+10FFFF. Text from
// the inputs may be UTF-8 or another 8-bit code (Latin-1, say); whoever reads
// it looks for valid sequences and decides what the other bytes are.
#pragma once

#include <cstddef>
#include <string_view>

namespace tollvane {

// The length (1 to 4) of the valid UTF-8 sequence that begins at `at` in
// `bytes`, with its character in `c`; 0 when none begins there. REQUIRES:
// at < bytes.size().
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at, char32_t& c);

}  // namespace tollvane
