// Whether an open descriptor is a terminal (a console on Windows), for output
// that a person reads differently from a file or a pipe.
#pragma once

#include <cstdio>
#include <string_view>

namespace tollvane {

bool IsTerminal(std::FILE* stream);

// Writes the UTF-8 `text` to `stream`, a terminal. On Windows it reaches the
// console as UTF-16 in one WriteConsoleW call, so that every character shows
// as itself, whatever the console's code page, and none is split between two
// writes (which a console shows as two wrong characters); elsewhere its bytes
// go out as they are. 0, or the errno of a write that failed.
int WriteToTerminal(std::FILE* stream, std::string_view text);

// The columns of the terminal `stream` is, or 0 where it cannot be told.
int TerminalColumns(std::FILE* stream);

// Whether the terminals `first` and `second` are one (standard output and
// standard error on the same screen).
bool SameTerminal(std::FILE* first, std::FILE* second);

}  // namespace tollvane
