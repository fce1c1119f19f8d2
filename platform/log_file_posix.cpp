#include "platform/log_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_access.h"
#include "platform/file_names.h"
#include "platform/temporary_file.h"

namespace tollvane {

namespace {

constexpr unsigned kNewLogPermissions = 0600;
constexpr unsigned kMostOpenKept = 0640;

TLogTargetKind KindOf(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return ltFolder;
  if (S_ISLNK(info.st_mode)) return ltSymbolicLink;
  if (S_ISFIFO(info.st_mode)) return ltFifo;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return ltDevice;
  if (!S_ISREG(info.st_mode)) return ltOther;
  if (info.st_uid != ::geteuid()) return ltAnotherUsers;
  return info.st_nlink == 1 ? ltOwnFile : ltHardLinked;
}

// LookAtLogTarget, with what it saw of a file in `info`.
int Look(const std::string& path, TLogTargetKind& kind, struct stat& info) {
  if (::lstat(path.c_str(), &info) == 0) {
    kind = KindOf(info);
    return 0;
  }
  if (errno != ENOENT) return errno;
  kind = ltNothing;
  return 0;
}

// The bits a log that replaces a file of `mode` gets: the old ones where
// they are no more open than 0640, else those of a new log.
mode_t KeptPermissions(mode_t mode) {
  const mode_t bits = mode & 07777;
  return (bits & ~mode_t{kMostOpenKept}) == 0 ? bits : mode_t{kNewLogPermissions};
}

// Gives the new file `fd` the group `group` where the process may, and the
// bits `permissions`, less the group's when the group could not be given.
int TakeOver(int fd, gid_t group, mode_t permissions) {
  if (::fchown(fd, static_cast<uid_t>(-1), group) != 0 && errno != EPERM) return errno;
  struct stat now;
  if (::fstat(fd, &now) != 0) return errno;
  if (now.st_gid != group) permissions &= ~mode_t{070};
  return ::fchmod(fd, permissions) == 0 ? 0 : errno;
}

}  // namespace

int LookAtLogTarget(const std::string& path, TLogTargetKind& kind) {
  struct stat info;
  return Look(path, kind, info);
}

TLogFile::~TLogFile() { Drop(); }

void TLogFile::Drop() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (unnamed_ >= 0) ::close(unnamed_);
  unnamed_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

int TLogFile::Open(const std::string& path, TLogTargetKind& kind) {
  Drop();
  struct stat info;
  if (const int error = Look(path, kind, info)) return error;
  if (IsRefused(kind)) return kLogTargetRefused;
  path_ = path;
  replaces_ = kind == ltOwnFile;
  int fd = -1;
#ifdef O_TMPFILE
  // Without a name until the end, where /proc can give it one.
  if (CanNameUnnamedFiles()) {
    fd = ::open(FolderName(FolderOf(path)).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                kNewLogPermissions);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    unnamed_ = fd;
  }
#endif
  if (fd < 0) {
    int error = 0;
    TFileHandle file = CreateTemporaryFile(std::string(FolderOf(path)), temp_, error);
    if (error != 0) return error;
    fd = file.Release();
  }
  if (replaces_) {
    if (const int error = TakeOver(fd, info.st_gid, KeptPermissions(info.st_mode))) {
      ::close(fd);
      unnamed_ = -1;
      Drop();
      return error;
    }
  }
  // The stream has a descriptor of its own: the unnamed file's stays open
  // for its name.
  const int streamFd = unnamed_ >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : fd;
  stream_ = streamFd < 0 ? nullptr : ::fdopen(streamFd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    if (streamFd >= 0) ::close(streamFd);
    Drop();
    return error;
  }
  return 0;
}

// The unnamed file under a hidden name, for renaming over the old file: a
// name the system's random source gave, taken and left again at once.
int TLogFile::LinkHidden() {
  int error = 0;
  TFileHandle taken = CreateTemporaryFile(std::string(FolderOf(path_)), temp_, error);
  if (error != 0) return error;
  taken.Close();
  ::unlink(temp_.c_str());
  error = NameUnnamedFile(unnamed_, temp_);
  if (error != 0) {
    temp_.clear();
    return error;
  }
  ::close(unnamed_);
  unnamed_ = -1;
  return 0;
}

int TLogFile::Name(TSyncMode sync, TLogTargetKind& kind) {
  if (stream_ == nullptr) return EBADF;
  int error = std::fflush(stream_) == 0 ? 0 : errno;
  if (error == 0 && sync != smNone) error = SyncFile(::fileno(stream_));
  if (std::fclose(stream_) != 0 && error == 0) error = errno;
  stream_ = nullptr;

  // Looked at once more: nothing there, or still a file it may replace.
  struct stat info;
  int named = Look(path_, kind, info);
  if (named == 0 && IsRefused(kind)) named = kLogTargetRefused;
  if (named == 0 && kind == ltOwnFile && !replaces_) named = EEXIST;  // put there meanwhile
  if (named == 0 && unnamed_ >= 0 && kind == ltOwnFile) named = LinkHidden();
  if (named == 0) {
    if (unnamed_ >= 0) {
      named = NameUnnamedFile(unnamed_, path_);
    } else if (kind == ltOwnFile) {
      if (::rename(temp_.c_str(), path_.c_str()) != 0) named = errno;
    } else {
      named = MoveNoReplace(temp_, path_);  // never over a file put there
    }
    if (named == 0) temp_.clear();
  }
  Drop();
  if (named == 0 && sync == smNow) named = SyncFolder(std::string(FolderOf(path_)));
  return error != 0 ? error : named;
}

}  // namespace tollvane
