/*
 * Carries UTF-8 paths and errno values across to the wide-character Win32 calls. SystemPath widens
 * a path and, when its full form is long, puts the `\\?\` prefix before it; ErrnoFromWindowsError
 * turns the code of a failed call into an errno. WriteTemporaryFile uses both to create a file,
 * fill it and set its attributes, and deletes it again when a step after its creation fails.
 */
#include "platform/windows_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include <bcrypt.h>

#include "platform/file_names.h"

namespace tollvane::windows {

namespace {

// Paths shorter than this go to the system as they are: the limit of
// CreateDirectoryW (MAX_PATH less room for an 8.3 name), below MAX_PATH itself.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(std::max<std::size_t>(path.size() + MAX_PATH, MAX_PATH), L'\0');
  for (;;) {
    const DWORD n =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return path;  // the system call will tell what is wrong with it
    // When the path fits, n is its length without the closing null; when it does not, n is the
    // size needed with the null. So n at or above the buffer's size means another round with a
    // buffer of n.
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  // The conversion call treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  // Called without a buffer it only returns the length needed. As the input's size is given, no
  // closing null is counted.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::wstring SystemPath(std::string_view path) {
  std::wstring wide = WideFromUtf8(path);
  // Already in verbatim or device form, which a second prefix would spoil.
  if (wide.starts_with(LR"(\\?\)") || wide.starts_with(LR"(\\.\)")) return wide;
  const std::wstring full = FullPath(wide);
  // The full form is measured, since a short relative path may stand in a deep folder; when that
  // is short too, the path goes on as it was given.
  if (full.size() < kShortPathLimit) return wide;
  if (full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)")) return full;
  // `\\server\share` loses its two leading backslashes and becomes `\\?\UNC\server\share`, while
  // `C:\x` becomes `\\?\C:\x`. Behind the prefix Windows no longer resolves `.`, `..` or `/`,
  // which is why the full form is used.
  if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);
  return LR"(\\?\)" + full;
}

// Several Windows codes share one errno, so the way back is not unique. A code without an errno
// here comes back added to kWindowsErrorBase, or as EINVAL when the sum would not fit an int.
int ErrnoFromWindowsError(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_NO_MORE_FILES:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_DELETE_PENDING:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return EIO;
    default:
      // Invalid names ("a?b", "x:y"), unsupported operations and the rest:
      // Windows' own reason.
      return error <= static_cast<DWORD>(INT_MAX - kWindowsErrorBase)
                 ? kWindowsErrorBase + static_cast<int>(error)
                 : EINVAL;
  }
}

// Measures only the part after the folder, in UTF-16 units: a character beyond U+FFFF counts as
// two.
bool NameTooLong(std::string_view path) {
  const std::string_view name = path.substr(FolderOf(path).size());
  return WideFromUtf8(name).size() > kMaxNameLength;
}

int CheckRegularFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  // Asked before the folder bit, because a link to a folder carries both: it gives EINVAL, not
  // EISDIR.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EINVAL;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  // A device name ("NUL", "COM1") has attributes too; only a disk file is regular.
  const HANDLE file =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrno();
  const bool disk = ::GetFileType(file) == FILE_TYPE_DISK;
  ::CloseHandle(file);
  return disk ? 0 : EINVAL;
}

int WriteTemporaryFile(std::string_view folder, std::string_view bytes, DWORD attributes,
                       bool flush, std::wstring& temp) {
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    // 64 bits from the system's random source.
    unsigned long long bits = 0;
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&bits), sizeof bits,
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return EIO;
    }
    char name[40];
    std::snprintf(name, sizeof name, ".tollvane-%016llx.tmp", bits);
    temp = SystemPath(std::string(folder) + name);
    // Share mode 0 keeps others from opening the file for reading, writing or deletion while it is
    // being filled. CREATE_NEW fails on a taken name, which sends the loop round with new bits.
    file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                         nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        return ErrnoFromWindowsError(error);
      }
    }
  }
  if (file == INVALID_HANDLE_VALUE) return EEXIST;

  DWORD error = ERROR_SUCCESS;
  while (!bytes.empty() && error == ERROR_SUCCESS) {
    // WriteFile takes its length as a DWORD, so the bytes go in pieces of at most 1 GiB: 2.5 GiB
    // needs at least three.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
      error = ::GetLastError();
    } else if (written == 0) {
      // Without this a call that succeeds but writes nothing would repeat for ever.
      error = ERROR_WRITE_FAULT;
    }
    bytes.remove_prefix(written);
  }
  if (error == ERROR_SUCCESS) {
    // The times left at zero tell Windows to keep the file's own; only the attributes change.
    FILE_BASIC_INFO info{};
    info.FileAttributes = attributes;
    if (!::SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info)) {
      error = ::GetLastError();
    }
  }
  if (error == ERROR_SUCCESS && flush && !::FlushFileBuffers(file)) error = ::GetLastError();
  // Closed before the deletion below, which the handle's share mode would refuse. An earlier error
  // is kept over one from closing.
  if (!::CloseHandle(file) && error == ERROR_SUCCESS) error = ::GetLastError();
  if (error != ERROR_SUCCESS) {
    ::DeleteFileW(temp.c_str());
    return ErrnoFromWindowsError(error);
  }
  return 0;
}

}  // namespace tollvane::windows
