#include "crypto/padding.h"

namespace tollvane {

std::size_t PaddingLength(std::size_t length) {
  const std::size_t r = length % 8;
  if (r == 0) return 0;
  // Smallest multiple of 8 that holds the text and a CR LF behind it.
  const std::size_t padded = (length + 2 + 7) / 8 * 8;
  return padded - length;
}

void AppendPadding(std::string& text) {
  const std::size_t added = PaddingLength(text.size());
  if (added == 0) return;
  text.append(added - 2, ' ');
  text.append("\r\n");
}

std::string PadPlainText(std::string_view staged) {
  std::string padded;
  padded.reserve(staged.size() + 9);
  padded.append(staged);
  AppendPadding(padded);
  return padded;
}

}  // namespace tollvane
