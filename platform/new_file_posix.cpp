#include "platform/new_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_access.h"
#include "platform/file_names.h"
#include "platform/temporary_file.h"

namespace tollvane {

namespace {

// Cleared once the folder's file system turns out not to make unnamed files.
std::atomic<bool> tmpFileSupported{true};

// Gives the new file `fd` the group `group` where the process may (it is a
// member, or root); else takes away its group permission bits.
// A look first: most files have that group from their creation, and a look
// costs less than a change.
int TakeGroup(int fd, long group) {
  if (group == kAnyGroup) return 0;
  const auto gid = static_cast<gid_t>(group);
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  if (info.st_gid == gid) return 0;
  if (::fchown(fd, static_cast<uid_t>(-1), gid) == 0) return 0;
  if (errno != EPERM) return errno;
  if ((info.st_mode & 070) == 0) return 0;
  return ::fchmod(fd, info.st_mode & 0707) == 0 ? 0 : errno;
}

// The bits a new file of `permissions` gets: those less the umask, or with
// kExactPermissions exactly those.
mode_t BitsOf(unsigned permissions) {
  if ((permissions & kExactPermissions) != 0) return permissions & 0777;
  return PermissionsLessUmask(permissions & 0777);
}

}  // namespace

int CheckCanCreate(const std::string& path) {
  const std::string folder = FolderName(FolderOf(path));
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
  const std::size_t nameLength = path.size() - FolderOf(path).size();
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax > 0 && nameLength > static_cast<std::size_t>(nameMax)) return ENAMETOOLONG;
  if (path.size() >= PATH_MAX) return ENAMETOOLONG;
  return 0;
}

TUnnamedFile::~TUnnamedFile() { Drop(); }

TUnnamedFile::TUnnamedFile(TUnnamedFile&& other) noexcept
    : file_(std::move(other.file_)),
      temp_(std::exchange(other.temp_, {})),
      named_(std::move(other.named_)) {}

TUnnamedFile& TUnnamedFile::operator=(TUnnamedFile&& other) noexcept {
  if (this != &other) {
    Drop();
    file_ = std::move(other.file_);
    temp_ = std::exchange(other.temp_, {});
    named_ = std::move(other.named_);
  }
  return *this;
}

void TUnnamedFile::Drop() {
  if (!temp_.empty()) ::unlink(temp_.c_str());  // still locked, so no other run removes it too
  temp_.clear();
  file_ = TFileHandle();
  named_ = TFileHandle();
}

int TUnnamedFile::Name(const std::string& path, TSyncMode sync) {
  int error = EBADF;
  if (!temp_.empty()) {
    error = MoveNoReplace(temp_, path);
    if (error != 0) ::unlink(temp_.c_str());
    temp_.clear();
    file_.Close();  // its lock goes once the hidden name is gone
  } else if (file_.IsOpen()) {
    error = NameUnnamedFile(file_.Get(), path);
    // Named and whole, or dropped: what close might say no longer matters,
    // and it is left to whoever destroys this object.
    named_ = std::move(file_);
  }
  if (error != 0) return error;
  return sync == smNow ? SyncFolder(std::string(FolderOf(path))) : 0;
}

int StageNewFile(const std::string& path, std::string_view bytes, unsigned permissions, long group,
                 TSyncMode sync, TUnnamedFile& file) {
  file.Drop();
#ifdef O_TMPFILE
  if (tmpFileSupported.load(std::memory_order_relaxed) && CanNameUnnamedFiles()) {
    const std::string folder = FolderName(FolderOf(path));
    TFileHandle unnamed(
        ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions & 0777));
    if (unnamed.IsOpen()) {
      int error = WriteAll(unnamed.Get(), bytes);
      if (error == 0 && (permissions & kExactPermissions) != 0 &&
          ::fchmod(unnamed.Get(), BitsOf(permissions)) != 0) {
        error = errno;
      }
      if (error == 0) error = TakeGroup(unnamed.Get(), group);
      if (error == 0 && sync == smNow) error = SyncFile(unnamed.Get());
      if (error == 0) file.file_ = std::move(unnamed);
      return error;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    tmpFileSupported.store(false, std::memory_order_relaxed);
  }
#endif
  // Through a hidden temporary name: created 0600 and locked, given its
  // bits, flushed, and held open with its lock until it is named.
  std::string temp;
  int error = 0;
  TFileHandle named = CreateTemporaryFile(std::string(FolderOf(path)), temp, error);
  if (error != 0) return error;
  error = WriteAll(named.Get(), bytes);
  if (error == 0 && ::fchmod(named.Get(), BitsOf(permissions)) != 0) error = errno;
  if (error == 0) error = TakeGroup(named.Get(), group);
  if (error == 0 && sync == smNow) error = SyncFile(named.Get());
  if (error == 0) error = FlushByClose(named.Get());
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  file.file_ = std::move(named);
  file.temp_ = std::move(temp);
  return 0;
}

bool NamingFindsExistingFiles() { return true; }

}  // namespace tollvane
