// What tollvane-cli writes to a terminal. Text that comes from the inputs (a
// rejected line of the list, a file name) may hold control bytes, and a
// terminal obeys those: an escape sequence can retitle or erase it. So on a
// terminal every control byte other than CR, LF and TAB, and DEL (0x7F), is
// shown as \xHH (lower-case hex: "\x1b"). To a pipe or a file the bytes go
// out exactly as they are.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tollvane::cli {

// `text` with every control byte but CR, LF and TAB, and DEL, as \xHH.
std::string EscapeControlBytes(std::string_view text);

// True when `stream` is a terminal.
bool IsTerminal(std::FILE* stream);

// Writes `text` to `stream`: escaped on a terminal, as it is otherwise.
void WriteText(std::FILE* stream, std::string_view text);

// "tollvane-cli: " message LF on standard error.
void PrintError(std::string_view message);

// "tollvane-cli: warning: " message LF on standard error.
void PrintWarning(std::string_view message);

}  // namespace tollvane::cli
