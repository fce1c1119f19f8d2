#include "platform/file_names.h"

#include <algorithm>
#include <cerrno>

#include "platform/windows_files.h"

namespace tollvane {

bool IsFolderDivider(char c) { return c == '/' || c == '\\'; }

std::string_view FolderOf(std::string_view path) {
  const std::size_t divider = path.find_last_of("\\/");
  if (divider != std::string_view::npos) return path.substr(0, divider + 1);
  // "C:name": the name in the working folder of drive C.
  const bool driveLetter =
      path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return driveLetter ? path.substr(0, 2) : std::string_view();
}

bool PathExists(const std::string& path) {
  return ::GetFileAttributesW(windows::SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TNameRule NameRuleOf(const std::string&) { return nrFoldsCase; }

std::string FileNameKey(std::string_view path, TNameRule rule) {
  std::wstring wide = windows::WideFromUtf8(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  // Upper case without a language's rules, as the file systems fold names.
  if (rule == nrFoldsCase && !wide.empty()) {
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                    static_cast<int>(wide.size()), wide.data(), static_cast<int>(wide.size()),
                    nullptr, nullptr, 0);
  }
  return windows::Utf8FromWide(wide);
}

int IdentifyFile(const std::string& path, TFileIdentity& identity) {
  // No access asked for: only what the system knows of the file itself; a
  // reparse point (a link, a junction) is not followed.
  const HANDLE file = ::CreateFileW(
      windows::SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return windows::LastErrno();
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  const int error = known ? 0 : windows::LastErrno();
  ::CloseHandle(file);
  if (!known) return error;
  identity = {info.dwVolumeSerialNumber,
              (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return 0;
}

}  // namespace tollvane
