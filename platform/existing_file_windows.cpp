// What stands at a name, on Windows. A symbolic link or a junction (a reparse
// point) is never followed: it counts as something other than a regular file,
// as a link does on POSIX systems; so do folders and devices ("NUL", "CON").
#include "platform/existing_file.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/file_access.h"
#include "platform/windows_files.h"

namespace tollvane {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The file at `path` opened for reading without following a reparse point.
HANDLE OpenNoFollow(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Reads up to `count` bytes; `got` is how many arrived.
DWORD ReadFull(HANDLE file, char* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  while (got < count) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - got, 1u << 30));
    if (!::ReadFile(file, buffer + got, want, &n, nullptr)) return ::GetLastError();
    if (n == 0) break;
    got += n;
  }
  return ERROR_SUCCESS;
}

}  // namespace

TPathKind PathKindOf(const std::string& path) {
  switch (windows::CheckRegularFile(windows::SystemPath(path))) {
    case 0:
      return pkRegularFile;
    case EISDIR:
    case EINVAL:
      return pkOther;
    default:
      return pkNothing;
  }
}

int CheckFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(windows::SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const int error = windows::LastErrno();
    return error == ENOTDIR ? ENOENT : error;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

int PathAccess(const std::string& /*path*/, unsigned& permissions, long& group) {
  permissions = 0;
  group = kAnyGroup;
  return ENOTSUP;
}

int MatchFileBytes(const std::string& path, std::string_view bytes, TFileMatch& match) {
  match = fmMissing;
  const std::wstring name = windows::SystemPath(path);
  const HANDLE file = OpenNoFollow(name);
  if (file == INVALID_HANDLE_VALUE) {
    const int error = windows::LastErrno();
    switch (PathKindOf(path)) {
      case pkNothing:  // creating it will tell why, if it cannot be created
        return 0;
      case pkOther:  // a folder, or a device that may not be opened
        match = fmOther;
        return 0;
      case pkRegularFile:
        break;
    }
    const int owner = windows::CheckOwnFile(name);
    return owner == kOwnedByAnotherUser ? owner : error;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    ::CloseHandle(file);
    match = fmOther;
    return 0;
  }
  if (const int owner = windows::CheckOwnFile(name)) {
    ::CloseHandle(file);
    match = fmMissing;
    return owner;
  }
  match = fmDifferent;
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size != bytes.size()) {
    ::CloseHandle(file);
    return 0;
  }
  // The size can change while we read: one byte more tells a longer file.
  std::string held(bytes.size() + 1, '\0');
  std::size_t got = 0;
  const DWORD error = ReadFull(file, held.data(), held.size(), got);
  ::CloseHandle(file);
  if (error != ERROR_SUCCESS) return windows::ErrnoFromWindowsError(error);
  if (std::string_view(held).substr(0, got) == bytes) match = fmSame;
  return 0;
}

}  // namespace tollvane
