/*
 * Opens, inspects, reads and writes files through plain POSIX calls. The opening functions put
 * each new descriptor into a handle that owns it and report through `error`; on failure the handle
 * they give back is closed. The reading, writing and inspecting functions only borrow a descriptor
 * number, so the owning handle must outlive the call. Descriptors are opened close-on-exec, which
 * keeps them out of programs the process starts.
 */
#include "platform/file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tollvane {

TFileHandle::~TFileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

// Leaves -1 behind, so neither the destructor nor a later Close touches the descriptor; moving a
// handle relies on this.
int TFileHandle::Release() { return std::exchange(fd_, -1); }

int TFileHandle::Close() {
  if (fd_ < 0) return 0;
  // close(2) is not retried after EINTR: the descriptor is gone either way.
  return ::close(Release()) == 0 ? 0 : errno;
}

TFileHandle OpenForReading(const std::string& path, int& error) {
  TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  error = file.IsOpen() ? 0 : errno;
  return file;
}

TFileHandle OpenStandardInput(int& error) {
  TFileHandle file(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  error = file.IsOpen() ? 0 : errno;
  return file;
}

TFileHandle CreateOrTruncate(const std::string& path, int& error) {
  TFileHandle file(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  error = file.IsOpen() ? 0 : errno;
  return file;
}

int InspectFile(int fd, TFileInfo& info) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  info.IsFolder = S_ISDIR(st.st_mode);
  info.Size = S_ISREG(st.st_mode) ? st.st_size : 0;
  return 0;
}

TFileHandle OpenRegularFileForReading(const std::string& path, int& error) {
  TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.IsOpen()) {
    error = errno;
    return file;
  }
  struct stat info;
  if (::fstat(file.Get(), &info) != 0) {
    // Taken before the return closes `file`, because close may change errno.
    error = errno;
    return {};
  }
  if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return {};
  }
  // Reads of a regular file never wait; blocking mode keeps them plain.
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
  error = 0;
  return file;
}

int RegularFilePermissions(int fd, unsigned& permissions) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  permissions = info.st_mode & 0777;
  return 0;
}

long FileGroup(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return kAnyGroup;
  return static_cast<long>(info.st_gid);
}

int ReadSome(int fd, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    // Only an interrupted read is repeated; a short count goes back to the caller as it is.
    if (errno != EINTR) return errno;
  }
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a write that takes nothing and reports no error would repeat forever.
    if (n == 0) return EIO;
    // After a short write the loop goes on with the rest: if 4 of 10 bytes were taken, the next
    // round offers 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace tollvane
