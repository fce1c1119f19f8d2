#include "app/log_text.h"

#include <cstdint>

namespace tollvane {

namespace {

constexpr char16_t kParagraphEnd = 0x2029;  // QChar::ParagraphSeparator
constexpr char16_t kLineBreak = 0x2028;     // QChar::LineSeparator

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at `at`, or 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[at + i]); };
  const std::size_t left = bytes.size() - at;
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80;  // range of the second byte, narrower after some leads
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (left < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
  }
  return length;
}

char32_t DecodeSequence(std::string_view sequence) {
  if (sequence.size() == 1) return static_cast<std::uint8_t>(sequence[0]);
  static constexpr std::uint8_t kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t code = static_cast<std::uint8_t>(sequence[0]) & kLeadMask[sequence.size()];
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    code = (code << 6) | (static_cast<std::uint8_t>(sequence[i]) & 0x3F);
  }
  return code;
}

// Characters the text box takes for structure rather than text: line and
// paragraph separators and its frame markers. Their bytes are shown as Latin-1.
bool IsStructureCharacter(char32_t code) {
  return code == kLineBreak || code == kParagraphEnd || code == 0xFDD0 || code == 0xFDD1;
}

}  // namespace

QString DecodeLogBytes(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = Utf8SequenceLength(bytes, at);
    const char32_t code = length == 0 ? 0 : DecodeSequence(bytes.substr(at, length));
    if (length == 0 || IsStructureCharacter(code)) {
      text.append(QChar(static_cast<std::uint8_t>(bytes[at])));
      ++at;
      continue;
    }
    const char32_t codes[] = {code};
    text.append(QString::fromUcs4(codes, 1));
    at += length;
  }
  return text;
}

QString LogBytesToText(std::string_view bytes) {
  QString text = DecodeLogBytes(bytes);
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out.append(QChar(kParagraphEnd));
    } else if (c == u'\n') {
      out.append(QChar(kLineBreak));
    } else {
      out.append(c);
    }
  }
  return out;
}

std::string TextToLogBytes(QStringView text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  qsizetype plainFrom = 0;  // start of the run of characters not yet converted
  const auto flush = [&](qsizetype to) {
    bytes.append(text.mid(plainFrom, to - plainFrom).toUtf8().toStdString());
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c != kParagraphEnd && c != u'\n' && c != kLineBreak) continue;
    flush(i);
    bytes.append(c == kLineBreak ? "\n" : "\r\n");
    plainFrom = i + 1;
  }
  flush(text.size());
  return bytes;
}

}  // namespace tollvane
