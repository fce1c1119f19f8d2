#include "platform/terminal.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/windows_files.h"

namespace tollvane {

bool IsTerminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

int WriteToTerminal(std::FILE* stream, std::string_view text) {
  std::fflush(stream);  // what was written before stays before
  const auto console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  const std::wstring wide = windows::WideFromUtf8(text);
  std::wstring_view rest = wide;
  DWORD mode = 0;
  if (console != INVALID_HANDLE_VALUE && ::GetConsoleMode(console, &mode)) {
    while (!rest.empty()) {
      DWORD written = 0;
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 14));
      if (!::WriteConsoleW(console, rest.data(), chunk, &written, nullptr) || written == 0) break;
      rest.remove_prefix(written);
    }
    if (rest.empty()) return 0;
  }
  // No console after all (a serial port, say): the bytes as they are.
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() ? 0 : errno;
}

int TerminalColumns(std::FILE* stream) {
  const auto console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(console, &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

// A process has one console: two streams that are consoles both show on it.
bool SameTerminal(std::FILE* first, std::FILE* second) {
  return IsTerminal(first) && IsTerminal(second);
}

}  // namespace tollvane
