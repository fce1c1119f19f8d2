// Whether an open descriptor is a terminal (a console on Windows), for output
// that a person reads differently from a file or a pipe.
#pragma once

#include <cstdio>

namespace tollvane {

bool IsTerminal(std::FILE* stream);

}  // namespace tollvane
