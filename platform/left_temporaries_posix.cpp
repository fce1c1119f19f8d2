#include "platform/left_temporaries.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_access.h"
#include "platform/list_folder.h"
#include "platform/temporary_file.h"

namespace tollvane {

namespace {

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `path` when it is a temporary file of ours left behind (see the
// header); true when it did.
bool RemoveIfLeft(const std::string& path, const timespec& since) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_uid != ::geteuid() || !Before(info.st_mtim, since)) return false;
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  TFileHandle file(::open(path.c_str(), O_RDONLY | kFlags));
  // Its bits may let its owner write it only (a write-only MAC list's).
  if (!file.IsOpen() && errno == EACCES)
    file = TFileHandle(::open(path.c_str(), O_WRONLY | kFlags));
  struct stat opened;
  if (!file.IsOpen() || ::fstat(file.Get(), &opened) != 0 || !SameFile(info, opened)) return false;
  if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return false;  // its writer holds it
  struct stat now;
  if (::lstat(path.c_str(), &now) != 0 || !SameFile(now, opened)) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace

int RemoveLeftTemporaries(const std::string& folder, const timespec& since, int& removed) {
  removed = 0;
  return ForEachName(folder, [&](std::string_view name) {
    if (IsTemporaryFileName(name) && RemoveIfLeft(folder + std::string(name), since)) ++removed;
  });
}

}  // namespace tollvane
