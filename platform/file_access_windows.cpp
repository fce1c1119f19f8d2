// Raw file access on Windows. A TFileHandle holds a C runtime descriptor over
// a handle from CreateFileW; reads and writes go to the handle itself
// (ReadFile, WriteFile), so nothing ever passes through the C runtime's text
// mode. Every file is opened binary and shared for reading, writing and
// deleting, as files are on POSIX systems.
#include "platform/file_access.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/windows_files.h"

namespace tollvane {

namespace {

using windows::ErrnoFromWindowsError;
using windows::SystemPath;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A descriptor for `handle`, or errno; the handle is closed on failure.
TFileHandle AdoptHandle(HANDLE handle, int flags, int& error) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(handle);
    error = EMFILE;
    return {};
  }
  error = 0;
  return TFileHandle(fd);
}

// The errno of a failed open of `path`: a folder, which Windows will not open
// as a file, is EISDIR as on POSIX systems.
int OpenError(const std::wstring& path) {
  const DWORD error = ::GetLastError();
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return EISDIR;
    }
  }
  return ErrnoFromWindowsError(error);
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

TFileHandle::~TFileHandle() {
  if (fd_ >= 0) ::_close(fd_);
}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

int TFileHandle::Release() { return std::exchange(fd_, -1); }

int TFileHandle::Close() {
  if (fd_ < 0) return 0;
  return ::_close(Release()) == 0 ? 0 : errno;
}

TFileHandle OpenForReading(const std::string& path, int& error) {
  const std::wstring name = SystemPath(path);
  const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = OpenError(name);
    return {};
  }
  return AdoptHandle(handle, _O_RDONLY, error);
}

TFileHandle OpenRegularFileForReading(const std::string& path, int& error) {
  TFileHandle file = OpenForReading(path, error);
  if (file.IsOpen() && ::GetFileType(HandleOf(file.Get())) != FILE_TYPE_DISK) {
    error = EINVAL;  // a device ("CON", "NUL") or a pipe
    return {};
  }
  return file;
}

TFileHandle OpenStandardInput(int& error) {
  TFileHandle file(::_dup(0));
  if (!file.IsOpen()) {
    error = errno;
    return file;
  }
  ::_setmode(file.Get(), _O_BINARY);
  error = 0;
  return file;
}

TFileHandle CreateOrTruncate(const std::string& path, int& error) {
  const std::wstring name = SystemPath(path);
  // OPEN_ALWAYS and then emptying keeps an existing file's attributes and
  // access list, as O_TRUNC does; CREATE_ALWAYS would refuse a hidden file.
  const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = OpenError(name);
    return {};
  }
  if (!::SetEndOfFile(handle)) {
    error = windows::LastErrno();
    ::CloseHandle(handle);
    return {};
  }
  return AdoptHandle(handle, _O_RDWR, error);
}

int RegularFilePermissions(int fd, unsigned& permissions) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  if (::GetFileType(handle) != FILE_TYPE_DISK) return EINVAL;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return windows::LastErrno();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EINVAL;
  // What Windows tells of it: everyone may read, and write unless it is read-only.
  permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  return 0;
}

long FileGroup(int) { return kAnyGroup; }

int InspectFile(int fd, TFileInfo& info) {
  struct _stat64 st;
  if (::_fstat64(fd, &st) != 0) return errno;
  info.IsFolder = (st.st_mode & _S_IFMT) == _S_IFDIR;
  info.Size = (st.st_mode & _S_IFMT) == _S_IFREG ? st.st_size : 0;
  return 0;
}

int ReadSome(int fd, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
  if (!::ReadFile(handle, buffer, want, &n, nullptr)) {
    const DWORD error = ::GetLastError();
    // A pipe whose writer has gone is at its end, as on POSIX systems.
    return error == ERROR_BROKEN_PIPE ? 0 : ErrnoFromWindowsError(error);
  }
  got = n;
  return 0;
}

int WriteAll(int fd, std::string_view bytes) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(handle, bytes.data(), want, &n, nullptr)) return windows::LastErrno();
    if (n == 0) return EIO;
    bytes.remove_prefix(n);
  }
  return 0;
}

}  // namespace tollvane
