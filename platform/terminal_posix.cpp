#include "platform/terminal.h"

#include <unistd.h>

#include <cerrno>

namespace tollvane {

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

int WriteToTerminal(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? 0 : errno;
}

}  // namespace tollvane
