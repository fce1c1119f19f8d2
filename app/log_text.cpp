/*
 * Turns log bytes into box text and back. LogBytesToText first decodes through DecodeLogBytes,
 * then maps the line breaks; TextToLogBytes undoes both steps in one pass. Since decoding shows
 * structure characters byte by byte, each U+2028 or U+2029 in the mapped text stands for a line
 * break of the log.
 */
#include "app/log_text.h"

#include <cstdint>

#include "generator/utf8.h"

namespace tollvane {

namespace {

constexpr char16_t kParagraphEnd = 0x2029;  // QChar::ParagraphSeparator
constexpr char16_t kLineBreak = 0x2028;     // QChar::LineSeparator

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
    char32_t code = 0;
    const std::size_t length = Utf8SequenceAt(bytes, at, code);
    if (length == 0 || IsStructureCharacter(code)) {
      // Only one byte is passed over, so a U+2029 in the log (E2 80 A9) shows as three Latin-1
      // characters: its other two bytes cannot start a sequence either.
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
      // Takes the LF along with its CR: "a" LF CR LF gives 'a', U+2028, U+2029, without a third
      // break.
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
    // Whole runs are converted at once, as a surrogate pair split between two calls would lose its
    // character.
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
