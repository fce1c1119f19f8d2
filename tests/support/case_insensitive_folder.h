// A folder that takes names differing only in letter case for one name, for
// tests: on Windows any scratch folder; on Linux a scratch folder shown
// through the casefold_fs FUSE file system (tests/support/casefold_fs.cpp),
// when this machine lets it mount one (/dev/fuse, the FUSE library at build
// time). `Path()` is empty then and `Reason()` says why. On Linux `Backing()`
// is the folder behind it, and `Requests()` what the file system printed of
// the syncs and names asked of it (casefold_fs.cpp).
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace tollvane::testing {

class TCaseInsensitiveFolder {
 public:
#ifdef _WIN32
  TCaseInsensitiveFolder() : path_(scratch_.Path()) {}
#else
  // `helper`: the path of the casefold_fs program, empty where none was built.
  // `foldCase` false: names as given (casefold_fs --exact), for a test that
  // needs a FUSE folder rather than one that folds case.
  explicit TCaseInsensitiveFolder(const std::string& helper, bool foldCase = true) {
    namespace fs = std::filesystem;
    if (helper.empty()) {
      reason_ = "the FUSE library was missing when the tests were built";
      return;
    }
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
      reason_ = "/dev/fuse cannot be opened";
      return;
    }
    ::close(fuse);
    const fs::path backing = scratch_.Path() / "backing";
    const fs::path mount = scratch_.Path() / "mount";
    fs::create_directory(backing);
    fs::create_directory(mount);
    const std::string log = LogPath();
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      if (foldCase) {
        ::execl(helper.c_str(), helper.c_str(), backing.c_str(), mount.c_str(), nullptr);
      } else {
        ::execl(helper.c_str(), helper.c_str(), "--exact", backing.c_str(), mount.c_str(), nullptr);
      }
      ::_exit(127);
    }
    struct stat outer;
    ::stat(scratch_.Path().c_str(), &outer);
    for (int tries = 0; tries < 200; ++tries) {
      struct stat inner;
      if (::stat(mount.c_str(), &inner) == 0 && inner.st_dev != outer.st_dev) {
        path_ = mount;
        return;
      }
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    reason_ = "the FUSE file system could not be mounted: " + ReadFile(log);
    Stop();
  }
  ~TCaseInsensitiveFolder() {
    if (!path_.empty()) {
      if (::umount2(path_.c_str(), MNT_DETACH) != 0) {
        std::system(("fusermount3 -u -z '" + path_.string() + "' 2>/dev/null").c_str());
      }
    }
    Stop();
  }
#endif
  TCaseInsensitiveFolder(const TCaseInsensitiveFolder&) = delete;
  TCaseInsensitiveFolder& operator=(const TCaseInsensitiveFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }
#ifndef _WIN32
  std::filesystem::path Backing() const { return scratch_.Path() / "backing"; }
  std::string Requests() const { return ReadFile(LogPath()); }
#endif

 private:
#ifndef _WIN32
  std::string LogPath() const { return (scratch_.Path() / "casefold_fs.log").string(); }
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
#endif
  TScratchDir scratch_;
  std::filesystem::path path_;
  std::string reason_;
};

}  // namespace tollvane::testing
