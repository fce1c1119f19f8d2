// Error texts on Windows: the C runtime's for errno values; Windows' own for
// the Windows errors that have no errno counterpart. The errors a run meets
// most often have their text here, in the words of Windows' English message
// table, so that a log reads the same on every Windows; any other is asked
// of the system.
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/file_access.h"
#include "platform/windows_files.h"

namespace tollvane {

namespace {

constexpr std::array<std::pair<DWORD, std::string_view>, 7> kWindowsTexts = {{
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {225 /* ERROR_VIRUS_INFECTED */,
     "Operation did not complete successfully because the file contains a virus or "
     "potentially unwanted software."},
    {ERROR_FILE_CORRUPT, "The file or directory is corrupted and unreadable."},
    {ERROR_CANT_ACCESS_FILE, "The file cannot be accessed by the system."},
}};

std::string SystemText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = n == 0 ? "" : windows::Utf8FromWide({buffer, n});
  ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text.empty() ? "Windows error " + std::to_string(error) : text;
}

}  // namespace

std::string ErrorText(int error) {
  if (error < windows::kWindowsErrorBase) return std::strerror(error);
  const DWORD code = static_cast<DWORD>(error - windows::kWindowsErrorBase);
  for (const auto& [known, text] : kWindowsTexts) {
    if (known == code) return std::string(text);
  }
  return SystemText(code);
}

}  // namespace tollvane
