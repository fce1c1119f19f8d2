/*
 * Answers from the descriptor under a stream, by isatty, ioctl and fstat; text goes out through
 * the stream's own buffer.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tollvane {

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

int WriteToTerminal(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? 0 : errno;
}

int TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool SameTerminal(std::FILE* first, std::FILE* second) {
  struct stat a {
  }, b{};
  if (::fstat(::fileno(first), &a) != 0 || ::fstat(::fileno(second), &b) != 0) return false;
  // Compares the device that each node stands for (st_rdev), not the node itself; files and pipes
  // fail S_ISCHR.
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

}  // namespace tollvane
