// Conversion between the run's log (8-bit bytes, lines ending in CR LF) and
// the text of the log box.
//
// Bytes to text: every valid UTF-8 sequence becomes its character, every other
// byte the Latin-1 character of the same value, so no byte is ever lost from
// view. Line breaks: CR LF and a lone CR end a paragraph (U+2029); a lone LF,
// as in a parse error detail that keeps the line's own LF ("detail" LF CR LF),
// becomes a line break inside the paragraph (U+2028), which the box shows as a
// new line as well.
//
// Text to bytes: a paragraph end (U+2029, or '\n' as plain text has it) becomes
// CR LF, U+2028 becomes LF, every other character its UTF-8 form. Text that came from ASCII or
// UTF-8 bytes with CR LF or lone LF breaks comes back byte for byte; a byte shown as Latin-1 comes
// back in UTF-8 and a lone CR as CR LF.
#pragma once

#include <string>
#include <string_view>

#include <QString>
#include <QStringView>

namespace tollvane {

// Bytes as characters: UTF-8 where valid, Latin-1 otherwise. No line mapping.
QString DecodeLogBytes(std::string_view bytes);

// A log message as box text, with its line breaks mapped as above.
QString LogBytesToText(std::string_view bytes);

// Box text (as QTextDocument::toRawText gives it) as log bytes.
std::string TextToLogBytes(QStringView text);

}  // namespace tollvane
