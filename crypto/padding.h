// Block padding of a staged device text before encryption.
//
// A text whose length is a multiple of 8 stays as it is. Otherwise it gains
// spaces and a final CR LF up to the smallest multiple of 8 that leaves room
// for the CR LF:
//   length mod 8:  0  1  2  3  4  5  6  7
//   bytes added:   0  7  6  5  4  3  2  9
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tollvane {

// Number of bytes that padding adds to a text of `length` bytes.
std::size_t PaddingLength(std::size_t length);

// Appends the padding to `text` in place.
void AppendPadding(std::string& text);

// The staged bytes followed by their padding.
std::string PadPlainText(std::string_view staged);

}  // namespace tollvane
