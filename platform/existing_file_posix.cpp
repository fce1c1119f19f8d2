#include "platform/existing_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_access.h"

namespace tollvane {

namespace {

// Whether a user other than the one running the process owns the file.
bool OwnedByAnotherUser(const struct stat& info) { return info.st_uid != ::geteuid(); }

}  // namespace

TPathKind PathKindOf(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return pkNothing;
  return S_ISREG(info.st_mode) ? pkRegularFile : pkOther;
}

int CheckFolder(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

int PathAccess(const std::string& path, unsigned& permissions, long& group) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return errno;
  permissions = info.st_mode & 0777;
  group = static_cast<long>(info.st_gid);
  return 0;
}

int MatchFileBytes(const std::string& path, std::string_view bytes, TFileMatch& match) {
  match = fmMissing;
  // O_NOFOLLOW: a link is not opened; O_NONBLOCK: a pipe put there meanwhile
  // answers at once instead of waiting for a writer.
  TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  struct stat info;
  if (!file.IsOpen()) {
    const int error = errno;
    if (::lstat(path.c_str(), &info) != 0) return 0;  // creating it will tell why, if it cannot
    if (!S_ISREG(info.st_mode)) {  // a link (ELOOP), or a device that may not be opened
      match = fmOther;
      return 0;
    }
    return OwnedByAnotherUser(info) ? kOwnedByAnotherUser : error;
  }
  if (::fstat(file.Get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) {
    match = fmOther;
    return 0;
  }
  if (OwnedByAnotherUser(info)) return kOwnedByAnotherUser;
  match = fmDifferent;
  if (static_cast<std::size_t>(info.st_size) != bytes.size()) return 0;
  // The size can change while we read: one byte more tells a longer file.
  std::string held(bytes.size() + 1, '\0');
  std::size_t got = 0;
  if (const int error = ReadFull(file.Get(), held.data(), held.size(), got)) return error;
  if (std::string_view(held).substr(0, got) == bytes) match = fmSame;
  return 0;
}

}  // namespace tollvane
