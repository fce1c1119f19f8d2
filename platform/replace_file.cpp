#include "platform/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_access.h"

namespace tollvane {

namespace {

// A hidden name in the folder of `path` that no earlier run can have left
// behind: 64 random bits.
std::string TemporaryNameBeside(const std::string& path) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".tollvane-%016llx.tmp",
                static_cast<unsigned long long>(random()));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(name) : path.substr(0, slash + 1) + name;
}

// 0 when `path` is a regular file (not followed if it is a link), EEXIST
// when it is something else, or the error of lstat.
int CheckRegularFile(const std::string& path, struct stat& info) {
  if (::lstat(path.c_str(), &info) != 0) return errno;
  return S_ISREG(info.st_mode) ? 0 : EEXIST;
}

// Gives `fd` the owner and group of `old` as far as this process may: the
// owner needs privilege, the group membership.
int TakeOwnership(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) == 0) return 0;
  if (errno != EPERM) return errno;
  if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0 || errno == EPERM) return 0;
  return errno;
}

}  // namespace

int ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  struct stat old;
  if (const int error = CheckRegularFile(path, old)) return error;

  std::string temp;
  TFileHandle file;
  for (int attempt = 0; attempt < 16 && !file.IsOpen(); ++attempt) {
    temp = TemporaryNameBeside(path);
    file = TFileHandle(
        ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.IsOpen() && errno != EEXIST) return errno;
  }
  if (!file.IsOpen()) return EEXIST;

  int error = WriteAll(file.Get(), bytes);
  if (error == 0) error = TakeOwnership(file.Get(), old);
  // After the owner: a change of owner may clear the set-user-ID bits.
  if (error == 0 && ::fchmod(file.Get(), old.st_mode & 07777) != 0) error = errno;
  if (const int closed = file.Close(); error == 0) error = closed;
  // Looked at again just before: what stands there now must still be a file.
  struct stat now;
  if (error == 0) error = CheckRegularFile(path, now);
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return error;
}

}  // namespace tollvane
