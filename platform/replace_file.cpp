#include "platform/replace_file.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_access.h"
#include "platform/new_file.h"
#include "platform/temporary_file.h"

namespace tollvane {

namespace {

// Gives `fd` the owner and group of `old` where allowed, then its permission
// bits, less the group's when the group could not be kept.
int TakeOverAttributes(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    if (errno != EPERM) return errno;
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM) return errno;
  }
  struct stat now;
  if (::fstat(fd, &now) != 0) return errno;
  mode_t permissions = old.st_mode & 0777;
  if (now.st_gid != old.st_gid) permissions &= ~mode_t{070};
  return ::fchmod(fd, permissions) == 0 ? 0 : errno;
}

// 0 when a regular file stands at `path` (a link is not followed); EISDIR or
// EINVAL for anything else; the error of lstat.
int CheckRegularFile(const std::string& path, struct stat& info) {
  if (::lstat(path.c_str(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return S_ISREG(info.st_mode) ? 0 : EINVAL;
}

}  // namespace

int ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  struct stat old;
  if (const int error = CheckRegularFile(path, old)) return error;

  std::string temp;
  int error = 0;
  TFileHandle file = CreateTemporaryFile(std::string(FolderOf(path)), temp, error);
  if (error != 0) return error;
  error = WriteAll(file.Get(), bytes);
  if (error == 0) error = TakeOverAttributes(file.Get(), old);
  if (const int closed = file.Close(); error == 0) error = closed;
  // Looked at again just before: what stands there now must still be a file
  // (or nothing, when it was removed meanwhile).
  struct stat now;
  if (error == 0) {
    error = CheckRegularFile(path, now);
    if (error == ENOENT) error = 0;
  }
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return error;
}

}  // namespace tollvane
