/*
 * Turns key text into key bytes: valid UTF-8 gives one byte per character, anything else is taken
 * byte for byte.
 */
#include "generator/key_text.h"

#include <vector>

#include "generator/utf8.h"

namespace tollvane {

namespace {

// The characters of `text` if it is valid UTF-8; false otherwise.
bool DecodeUtf8(std::string_view text, std::vector<char32_t>& characters) {
  characters.clear();
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t length = Utf8SequenceAt(text, i, c);
    if (length == 0) return false;
    characters.push_back(c);
    i += length;
  }
  return true;
}

}  // namespace

TKeyTextError DecodeKeyText(std::string_view text, std::string& key) {
  // Stays empty on every error return.
  key.clear();
  std::vector<char32_t> characters;
  if (!DecodeUtf8(text, characters)) {
    if (text.size() > kMaxKeyLength) return ktTooLong;
    key.assign(text);
    return ktOk;
  }
  for (const char32_t c : characters) {
    if (c > 0xFF) return ktNotLatin1;
  }
  // Counted in characters, not UTF-8 bytes: "é" arrives as C3 A9 but counts once and becomes E9. A
  // character above 0xFF is reported before excess length.
  if (characters.size() > kMaxKeyLength) return ktTooLong;
  for (const char32_t c : characters) key.push_back(static_cast<char>(c));
  return ktOk;
}

}  // namespace tollvane
