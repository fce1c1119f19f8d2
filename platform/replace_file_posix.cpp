#include "platform/replace_file.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/file_access.h"
#include "platform/file_names.h"
#include "platform/file_sync.h"
#include "platform/temporary_file.h"

namespace tollvane {

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

void (*beforeLastLook)(const std::string&) = nullptr;

// 0 when `info` is a regular file of the user running the process; EISDIR,
// EINVAL or kOwnedByAnotherUser otherwise.
int CheckOwnRegularFile(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  return info.st_uid == ::geteuid() ? 0 : kOwnedByAnotherUser;
}

// The file to be replaced, held open, so that everything taken over comes
// from the file that was looked at, whatever is put at its name meanwhile.
struct TOldFile {
  TFileHandle File;
  struct stat Info {};
  // Where the extended-attribute calls reach it: the descriptor, or, when
  // the file could only be opened as a path (its owner may not read it),
  // its name under /proc/self/fd.
  std::string ProcName;

  ssize_t List(char* names, std::size_t size) const {
    return ProcName.empty() ? ::flistxattr(File.Get(), names, size)
                            : ::listxattr(ProcName.c_str(), names, size);
  }
  ssize_t Get(const char* name, void* value, std::size_t size) const {
    return ProcName.empty() ? ::fgetxattr(File.Get(), name, value, size)
                            : ::getxattr(ProcName.c_str(), name, value, size);
  }
};

int OpenOldFile(const std::string& path, TOldFile& old) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return errno;
  if (const int error = CheckOwnRegularFile(info)) return error;
  constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC;
  old.File = TFileHandle(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | kFlags));
  if (!old.File.IsOpen() && errno == EACCES) {
    old.File = TFileHandle(::open(path.c_str(), O_PATH | kFlags));
    if (old.File.IsOpen()) old.ProcName = "/proc/self/fd/" + std::to_string(old.File.Get());
  }
  if (!old.File.IsOpen()) return errno == ELOOP ? EINVAL : errno;
  if (::fstat(old.File.Get(), &old.Info) != 0) return errno;
  return CheckOwnRegularFile(old.Info);
}

// Reads one list or value of extended attributes into `out`, growing it
// while the attributes grow under us.
template <typename TCall>
int ReadAttributeData(TCall call, std::string& out) {
  for (;;) {
    const ssize_t size = call(nullptr, 0);
    if (size < 0) return errno;
    out.resize(static_cast<std::size_t>(size));
    const ssize_t got = call(out.data(), out.size());
    if (got >= 0) {
      out.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

// Gives `fd` every extended attribute of `old`: its POSIX ACL
// (system.posix_acl_access) and the rest. A new file that inherited an ACL
// from its folder's default loses it when the old file had none. Any
// attribute that cannot be set fails the whole, so nothing is lost silently.
int CopyExtendedAttributes(const TOldFile& old, int fd) {
  std::string names;
  int error =
      ReadAttributeData([&](char* data, std::size_t size) { return old.List(data, size); }, names);
  if (error == ENOTSUP) return 0;  // a file system without them
  if (error != 0) return error;
  bool hasAcl = false;
  for (std::size_t start = 0; start < names.size();) {
    const std::size_t end = names.find('\0', start);
    const std::string name = names.substr(start, end - start);
    start = end == std::string::npos ? names.size() : end + 1;
    if (name.empty()) continue;
    std::string value;
    error = ReadAttributeData(
        [&](char* data, std::size_t size) { return old.Get(name.c_str(), data, size); }, value);
    if (error == ENODATA) continue;  // removed meanwhile
    if (error != 0) return error;
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
    hasAcl = hasAcl || name == kAccessAcl;
  }
  if (!hasAcl && ::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) {
    return errno;
  }
  return 0;
}

// Gives `fd` the group of `old` where allowed, its extended attributes, then
// its permission bits within `limit`, less the group's when the group could
// not be kept. Owner and group go first: a change of owner clears attributes
// such as file capabilities.
int TakeOverAttributes(int fd, const TOldFile& old, const TReplacementLimit& limit) {
  if (::fchown(fd, static_cast<uid_t>(-1), old.Info.st_gid) != 0 && errno != EPERM) return errno;
  if (const int error = CopyExtendedAttributes(old, fd)) return error;
  struct stat now;
  if (::fstat(fd, &now) != 0) return errno;
  mode_t permissions = old.Info.st_mode & 0777 & limit.Permissions;
  if (now.st_gid != old.Info.st_gid) permissions &= ~mode_t{070};
  if (limit.Group != kAnyGroup && now.st_gid != static_cast<gid_t>(limit.Group)) {
    permissions &= ~mode_t{070};
  }
  return ::fchmod(fd, permissions) == 0 ? 0 : errno;
}

// Gives `fd` the group and bits that `given` names, after what was taken
// over; with a group but no bits, the old file's bits, for that group.
int TakeGivenAccess(int fd, const TOldFile& old, const TGivenAccess& given) {
  if (given.Group == kAnyGroup && given.Permissions < 0) return 0;
  if (given.Group != kAnyGroup &&
      ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(given.Group)) != 0) {
    return errno;
  }
  const mode_t permissions =
      given.Permissions >= 0 ? static_cast<mode_t>(given.Permissions) : old.Info.st_mode;
  return ::fchmod(fd, permissions & 0777) == 0 ? 0 : errno;
}

}  // namespace

void SetBeforeLastLookForTesting(void (*hook)(const std::string& path)) { beforeLastLook = hook; }

int ReplaceFileAtomically(const std::string& path, std::string_view bytes, TSyncMode sync,
                          const TReplacementLimit& limit, TGivenAccess given) {
  TOldFile old;
  if (const int error = OpenOldFile(path, old)) return error;

  std::string temp;
  int error = 0;
  TFileHandle file = CreateTemporaryFile(std::string(FolderOf(path)), temp, error);
  if (error != 0) return error;
  error = WriteAll(file.Get(), bytes);
  if (error == 0) error = TakeOverAttributes(file.Get(), old, limit);
  if (error == 0) error = TakeGivenAccess(file.Get(), old, given);
  if (error == 0 && sync != smNone) error = SyncFile(file.Get());
  // Flushed as by its close, but held open with its lock until it is renamed
  // (platform/temporary_file.h).
  if (error == 0) error = FlushByClose(file.Get());
  if (error == 0 && beforeLastLook != nullptr) beforeLastLook(path);
  // Looked at again just before: what stands there now must still be a file
  // of our own (or nothing, when it was removed meanwhile).
  struct stat now;
  if (error == 0) {
    if (::lstat(path.c_str(), &now) == 0) {
      error = CheckOwnRegularFile(now);
    } else if (errno != ENOENT) {
      error = errno;
    }
  }
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  return sync == smNow ? SyncFolder(std::string(FolderOf(path))) : 0;
}

}  // namespace tollvane
