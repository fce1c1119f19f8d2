/*
 * Takes the length and least value from the lead byte, then checks the rest; on failure `c` may
 * hold a partial value.
 */
#include "generator/utf8.h"

#include <cstdint>

namespace tollvane {

std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t at, char32_t& c) {
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  std::size_t extra = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // With E2 as the last byte, 1 <= 2 returns 0 before the loop reads past the end.
  if (bytes.size() - at <= extra) return 0;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<std::uint8_t>(bytes[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  // E0 80 80 passes the loop but gives 0, below 0x800: an overlong form.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return extra + 1;
}

}  // namespace tollvane
