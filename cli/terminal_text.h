// What tollvane-cli writes to a terminal. Text that comes from the inputs (a
// rejected line of the list, a file name) may hold control characters, and a
// terminal obeys those: an escape sequence can retitle or erase it. So on a
// terminal these are shown as \xHH for each of their bytes (lower-case hex:
// "\x1b"):
//   - every C0 control byte other than CR, LF and TAB, and DEL (0x7F);
//   - the C1 controls, U+0080 to U+009F, in UTF-8 ("\xc2\x9b" for CSI) and
//     as bytes 0x80 to 0x9F outside a valid UTF-8 sequence (8-bit CSI "\x9b").
// Every other byte, valid UTF-8 or not, goes out as it is. To a pipe or a file
// the bytes go out exactly as they are.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tollvane::cli {

// `text` with its control characters as above, as \xHH.
std::string EscapeControlBytes(std::string_view text);

// True when `stream` is a terminal.
bool IsTerminal(std::FILE* stream);

// Writes `text` to `stream`: escaped on a terminal, as it is otherwise.
void WriteText(std::FILE* stream, std::string_view text);

// A line that stands at the foot of standard error only until other text
// comes (the progress line of a run, progress_line.h). Every text written to
// standard error, or to standard output where both are one terminal, is
// written between the line's MakeWay (which erases it) and TextWritten:
// WriteText and the functions below do so themselves; a writer of its own
// (the log, the diff) calls BeforeText and AfterText around each write.
class TPassingLine {
 public:
  virtual void MakeWay() = 0;
  // The text ended with a line feed: the cursor stands at a line's start.
  virtual void TextWritten(bool endsLine) = 0;

 protected:
  ~TPassingLine() = default;
};

// The passing line of standard error, or nullptr for none. One at a time.
void SetPassingLine(TPassingLine* line);

// Whether text written to `stream` shows where the passing line stands.
bool SharesPassingLine(std::FILE* stream);

void BeforeText(std::FILE* stream);
void AfterText(std::FILE* stream, std::string_view text);

// "tollvane-cli: " message LF on standard error.
void PrintError(std::string_view message);

// "tollvane-cli: warning: " message LF on standard error.
void PrintWarning(std::string_view message);

}  // namespace tollvane::cli
