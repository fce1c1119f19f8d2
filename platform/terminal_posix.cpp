#include "platform/terminal.h"

#include <unistd.h>

namespace tollvane {

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

}  // namespace tollvane
