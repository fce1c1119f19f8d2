// casefold_fs [--exact] BACKING MOUNTPOINT: a small FUSE file system for
// tests that shows the folder BACKING at MOUNTPOINT as a case-insensitive,
// case-preserving file system does (vfat, exFAT, SMB shares, ext4 casefold):
// a name finds the entry that differs from it in letter case only, and a new
// name is stored as it was given. With --exact names are taken as given, a
// plain passthrough, for tests that need a FUSE folder of many files. Like those file systems it
// makes no file without a name (O_TMPFILE fails with EOPNOTSUPP), and a syncfs sends it nothing. It
// prints every sync it is asked for, and every name it gives a file, as a
// line on standard output: "fsync PATH", "fsyncdir PATH", "link FROM TO",
// "rename FROM TO". Runs in the foreground until it is unmounted.
#define FUSE_USE_VERSION 35

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string backing;
bool exact = false;

// The backing path of `path`: each part replaced by the entry of its folder
// that equals it ignoring ASCII case; a part with no such entry stays as given.
std::string Resolve(const char* path) {
  if (exact) return backing + path;
  std::string resolved = backing;
  std::string rest = path;
  std::size_t at = 0;
  while (at < rest.size()) {
    while (at < rest.size() && rest[at] == '/') ++at;
    if (at >= rest.size()) break;
    const std::size_t end = std::min(rest.find('/', at), rest.size());
    std::string part = rest.substr(at, end - at);
    if (DIR* folder = ::opendir(resolved.c_str())) {
      while (const dirent* entry = ::readdir(folder)) {
        if (::strcasecmp(entry->d_name, part.c_str()) == 0) {
          part = entry->d_name;
          break;
        }
      }
      ::closedir(folder);
    }
    resolved += "/" + part;
    at = end;
  }
  return resolved;
}

int Result(int value) { return value < 0 ? -errno : value; }

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  return Result(::lstat(Resolve(path).c_str(), st));
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  DIR* folder = ::opendir(Resolve(path).c_str());
  if (folder == nullptr) return -errno;
  while (const dirent* entry = ::readdir(folder)) {
    fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  }
  ::closedir(folder);
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  const int fd = ::open(Resolve(path).c_str(), fi->flags);
  if (fd < 0) return -errno;
  fi->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
  const int fd = ::open(Resolve(path).c_str(), fi->flags | O_CREAT, mode);
  if (fd < 0) return -errno;
  fi->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int Read(const char*, char* buffer, std::size_t size, off_t offset, fuse_file_info* fi) {
  return Result(static_cast<int>(::pread(static_cast<int>(fi->fh), buffer, size, offset)));
}

int Write(const char*, const char* buffer, std::size_t size, off_t offset, fuse_file_info* fi) {
  return Result(static_cast<int>(::pwrite(static_cast<int>(fi->fh), buffer, size, offset)));
}

// One line of what was asked, on standard output at once.
void Tell(const char* request, const char* path, const char* to = nullptr) {
  std::printf("%s %s%s%s\n", request, path, to != nullptr ? " " : "", to != nullptr ? to : "");
  std::fflush(stdout);
}

int Release(const char*, fuse_file_info* fi) { return Result(::close(static_cast<int>(fi->fh))); }
int Fsync(const char* path, int, fuse_file_info* fi) {
  Tell("fsync", path != nullptr ? path : "?");
  return Result(::fsync(static_cast<int>(fi->fh)));
}
int FsyncDir(const char* path, int, fuse_file_info*) {
  Tell("fsyncdir", path);
  const int fd = ::open(Resolve(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -errno;
  const int result = Result(::fsync(fd));
  ::close(fd);
  return result;
}
int Unlink(const char* path) { return Result(::unlink(Resolve(path).c_str())); }
int MkDir(const char* path, mode_t mode) { return Result(::mkdir(Resolve(path).c_str(), mode)); }
int RmDir(const char* path) { return Result(::rmdir(Resolve(path).c_str())); }
int Link(const char* from, const char* to) {
  Tell("link", from, to);
  return Result(::link(Resolve(from).c_str(), Resolve(to).c_str()));
}
int SymLink(const char* target, const char* path) {
  return Result(::symlink(target, Resolve(path).c_str()));
}
int ReadLink(const char* path, char* buffer, std::size_t size) {
  const ssize_t n = ::readlink(Resolve(path).c_str(), buffer, size - 1);
  if (n < 0) return -errno;
  buffer[n] = '\0';
  return 0;
}
int Rename(const char* from, const char* to, unsigned int flags) {
  Tell("rename", from, to);
  return Result(::renameat2(AT_FDCWD, Resolve(from).c_str(), AT_FDCWD, Resolve(to).c_str(), flags));
}
int ChMod(const char* path, mode_t mode, fuse_file_info* fi) {
  return Result(fi != nullptr ? ::fchmod(static_cast<int>(fi->fh), mode)
                              : ::chmod(Resolve(path).c_str(), mode));
}
int ChOwn(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
  return Result(fi != nullptr ? ::fchown(static_cast<int>(fi->fh), uid, gid)
                              : ::lchown(Resolve(path).c_str(), uid, gid));
}
int Truncate(const char* path, off_t size, fuse_file_info* fi) {
  return Result(fi != nullptr ? ::ftruncate(static_cast<int>(fi->fh), size)
                              : ::truncate(Resolve(path).c_str(), size));
}
int UTimens(const char* path, const timespec times[2], fuse_file_info*) {
  return Result(::utimensat(AT_FDCWD, Resolve(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}
int StatFs(const char* path, struct statvfs* st) {
  return Result(::statvfs(Resolve(path).c_str(), st));
}
int Access(const char* path, int mask) { return Result(::access(Resolve(path).c_str(), mask)); }

void* Init(fuse_conn_info*, fuse_config* config) {
  // Nothing cached: a name looked up in one case must not hide the file
  // created afterwards in another.
  config->use_ino = 1;
  config->entry_timeout = 0;
  config->negative_timeout = 0;
  config->attr_timeout = 0;
  config->direct_io = 1;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  exact = argc == 4 && std::strcmp(argv[1], "--exact") == 0;
  if (argc != 3 + exact) {
    std::fprintf(stderr, "usage: casefold_fs [--exact] BACKING MOUNTPOINT\n");
    return 64;
  }
  argv += exact;
  char* real = ::realpath(argv[1], nullptr);
  if (real == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  backing = real;
  ::free(real);
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.open = Open;
  operations.create = Create;
  operations.read = Read;
  operations.write = Write;
  operations.release = Release;
  operations.fsync = Fsync;
  operations.fsyncdir = FsyncDir;
  operations.unlink = Unlink;
  operations.mkdir = MkDir;
  operations.rmdir = RmDir;
  operations.link = Link;
  operations.symlink = SymLink;
  operations.readlink = ReadLink;
  operations.rename = Rename;
  operations.chmod = ChMod;
  operations.chown = ChOwn;
  operations.truncate = Truncate;
  operations.utimens = UTimens;
  operations.statfs = StatFs;
  operations.access = Access;
  operations.init = Init;
  char program[] = "casefold_fs";
  char foreground[] = "-f";
  char single[] = "-s";
  char options[] = "-o";
  char values[] = "default_permissions,fsname=casefold";
  char* args[] = {program, foreground, single, options, values, argv[2], nullptr};
  return fuse_main(6, args, &operations, nullptr);
}
