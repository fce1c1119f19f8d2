#include "generator/key_text.h"

#include <cstdint>
#include <vector>

namespace tollvane {

namespace {

// The characters of `text` if it is valid UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF); false otherwise.
bool DecodeUtf8(std::string_view text, std::vector<char32_t>& characters) {
  characters.clear();
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    int extra = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead < 0x80) {
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (text.size() - i <= static_cast<std::size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    characters.push_back(c);
    i += 1 + static_cast<std::size_t>(extra);
  }
  return true;
}

}  // namespace

TKeyTextError DecodeKeyText(std::string_view text, std::string& key) {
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
  if (characters.size() > kMaxKeyLength) return ktTooLong;
  for (const char32_t c : characters) key.push_back(static_cast<char>(c));
  return ktOk;
}

}  // namespace tollvane
