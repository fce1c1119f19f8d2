// The one rule by which key bytes are made from stored text (the DefaultKey
// setting, the first line of a key file), the same by which the window's key
// box makes them from what is typed: each character one Latin-1 byte.
//
// Text that is valid UTF-8 as a whole is taken as characters; text that is
// not (a Latin-1 file, say) is taken as Latin-1 bytes as they stand. ASCII
// reads the same either way. A key has at most 8 characters, and only
// characters that have a Latin-1 byte (up to U+00FF).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tollvane {

inline constexpr std::size_t kMaxKeyLength = 8;

enum TKeyTextError {
  ktOk,
  ktTooLong,    // more than 8 characters
  ktNotLatin1,  // a character beyond U+00FF
};

// The key bytes of `text` into `key`; on an error `key` is empty.
TKeyTextError DecodeKeyText(std::string_view text, std::string& key);

}  // namespace tollvane
