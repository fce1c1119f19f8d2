#include "generator/device_file_store.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tollvane {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string FolderForOpen(std::string_view path) {
  const std::string_view folder = FolderOf(path);
  return folder.empty() ? std::string(".") : std::string(folder);
}

// Moves `from` to `to` unless something stands at `to`; errno EEXIST if it does.
bool MoveNoReplace(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  // File systems without hard links (FAT, some network shares).
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  return false;
}

}  // namespace

std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

bool TDiskDeviceFileStore::Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

TPublishResult TDiskDeviceFileStore::Publish(const std::string& path, std::string_view bytes) {
  const std::string folder = FolderForOpen(path);
#ifdef O_TMPFILE
  if (!tmpFileUnsupported_) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return prFailed;
    } else {
      TPublishResult result = prFailed;
      bool noProc = false;
      if (WriteAll(fd, bytes)) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          result = prCreated;
        } else if (errno == EEXIST) {
          result = prExists;
        } else if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
          noProc = true;  // no /proc to link the file through (a chroot, say)
        }
      }
      ::close(fd);
      if (!noProc) return result;
    }
    tmpFileUnsupported_ = true;  // from now on, named temporary files
  }
#endif
  return PublishNamed(folder, path, bytes);
}

TPublishResult TDiskDeviceFileStore::PublishNamed(const std::string& folder,
                                                  const std::string& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  const std::string temp = folder + "/.tollvane-" + std::to_string(::getpid()) + "-" +
                           std::to_string(counter++) + ".tmp";
  const int fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return prFailed;
  const bool written = WriteAll(fd, bytes);
  const bool closed = ::close(fd) == 0;
  if (written && closed && MoveNoReplace(temp, path)) return prCreated;
  const bool exists = written && closed && errno == EEXIST;
  ::unlink(temp.c_str());
  return exists ? prExists : prFailed;
}

bool TDryRunDeviceFileStore::Exists(const std::string& path) {
  ++requests_[path];
  if (written_.contains(path)) return true;
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

TPublishResult TDryRunDeviceFileStore::Publish(const std::string& path, std::string_view) {
  if (::access(FolderForOpen(path).c_str(), W_OK | X_OK) != 0) return prFailed;
  written_.insert(path);
  return prCreated;
}

}  // namespace tollvane
