/*
 * Walks a folder with a wildcard search and hands each name to the visitor as UTF-8.
 */
#include "platform/list_folder.h"

#include <cerrno>

#include "platform/windows_files.h"

namespace tollvane {

int ForEachName(const std::string& folder, const std::function<void(std::string_view)>& visit) {
  std::string pattern = folder;
  // "logs" becomes "logs\*", but "C:" becomes "C:*", the drive's working folder, where "C:\*"
  // would list its root. An empty folder gives "*".
  if (!pattern.empty() && pattern.back() != '/' && pattern.back() != '\\' &&
      pattern.back() != ':') {
    pattern += '\\';
  }
  pattern += '*';
  WIN32_FIND_DATAW entry;
  const HANDLE find = ::FindFirstFileExW(windows::SystemPath(pattern).c_str(), FindExInfoBasic,
                                         &entry, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A drive's root folder may hold nothing at all, not even "." and "..".
    return error == ERROR_FILE_NOT_FOUND ? 0 : windows::ErrnoFromWindowsError(error);
  }
  DWORD error = ERROR_SUCCESS;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") visit(windows::Utf8FromWide(name));
  } while (::FindNextFileW(find, &entry));
  // Read before FindClose, which could overwrite it; running out of entries is the normal end.
  error = ::GetLastError();
  ::FindClose(find);
  return error == ERROR_NO_MORE_FILES ? 0 : windows::ErrnoFromWindowsError(error);
}

}  // namespace tollvane
