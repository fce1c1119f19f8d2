#include "platform/temporary_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_names.h"

namespace tollvane {

namespace {

constexpr int kAttempts = 16;

// Cleared once the file system turns out to make no unnamed files.
std::atomic<bool> unnamedFirst{true};

// Set by SeedTemporaryNames: this thread's names come from a fixed sequence.
thread_local std::optional<std::mt19937_64> testNames;

// 64 bits for a name, from the system's random source (getrandom(2)), which
// neither a seed nor a process ID can make another run repeat.
// 0, or the error of getrandom.
int NameBits(std::uint64_t& bits) {
  if (testNames) {
    bits = (*testNames)();
    return 0;
  }
  auto* next = reinterpret_cast<unsigned char*>(&bits);
  std::size_t left = sizeof bits;
  while (left > 0) {
    const ssize_t got = ::getrandom(next, left, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    next += got;
    left -= static_cast<std::size_t>(got);
  }
  return 0;
}

// The umask as the kernel reports it (Linux 4.7 and later), without changing it.
bool ReadUmask(unsigned& mask) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(line.c_str() + 6, &end, 8);
      if (end == line.c_str() + 6) return false;
      mask = static_cast<unsigned>(value) & 0777;
      return true;
    }
  }
  return false;
}

// Takes the writer's lock of a new temporary file: 0 or errno.
int LockWhileOpen(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

#ifdef O_TMPFILE
// The file as an unnamed one of the folder, locked, then linked to `path`
// (never over another file): nothing is left if the process dies before.
// 0, or errno; EOPNOTSUPP (also for EISDIR and EINVAL, what file systems
// without unnamed files say) where the folder's file system makes none or
// /proc cannot give them a name.
int CreateUnnamedFirst(const std::string& folder, const std::string& path, TFileHandle& file) {
  if (!CanNameUnnamedFiles()) return EOPNOTSUPP;
  TFileHandle unnamed(::open(FolderName(folder).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!unnamed.IsOpen()) {
    return errno == EISDIR || errno == EINVAL || errno == EOPNOTSUPP ? EOPNOTSUPP : errno;
  }
  const int locked = LockWhileOpen(unnamed.Get());
  if (locked != 0 && locked != ENOLCK && locked != EOPNOTSUPP && locked != ENOSYS) return locked;
  if (const int named = NameUnnamedFile(unnamed.Get(), path)) {
    return named == EXDEV || named == EPERM || named == EOPNOTSUPP ? EOPNOTSUPP : named;
  }
  file = std::move(unnamed);
  return 0;
}
#endif

}  // namespace

TFileHandle CreateTemporaryFile(const std::string& folder, std::string& path, int& error) {
  error = EEXIST;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::uint64_t bits = 0;
    if (const int failed = NameBits(bits)) {
      error = failed;
      path.clear();
      return {};
    }
    // Created under a name no run ever removes, locked, and only then given
    // the name a later run looks for: no run can find it unlocked.
    char name[32];
    std::snprintf(name, sizeof name, ".tollvane-%016llx.new",
                  static_cast<unsigned long long>(bits));
    const std::string creating = folder + name;
    path = creating.substr(0, creating.size() - 4) + ".tmp";
#ifdef O_TMPFILE
    if (unnamedFirst.load(std::memory_order_relaxed)) {
      TFileHandle file;
      error = CreateUnnamedFirst(folder, path, file);
      if (error == 0) return file;
      if (error == EEXIST) continue;
      if (error != EOPNOTSUPP) break;
      unnamedFirst.store(false, std::memory_order_relaxed);
    }
#endif
    TFileHandle file(::open(creating.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
    if (!file.IsOpen()) {
      error = errno;
      if (error != EEXIST) break;
      continue;
    }
    const int locked = LockWhileOpen(file.Get());
    if (locked != 0 && locked != ENOLCK && locked != EOPNOTSUPP && locked != ENOSYS) {
      ::unlink(creating.c_str());
      error = locked;
      path.clear();
      return {};
    }
    if (const int named = MoveNoReplace(creating, path)) {
      ::unlink(creating.c_str());
      error = named;
      if (error != EEXIST) break;
      continue;
    }
    error = 0;
    return file;
  }
  path.clear();
  return {};
}

int MoveNoReplace(const std::string& from, const std::string& to) {
  // One rename where the file system can refuse to replace (a second name
  // for an open file would stay behind it on FUSE as a ".fuse_hidden" one).
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

bool CanNameUnnamedFiles() {
  static const bool procFd = ::access("/proc/self/fd", F_OK) == 0;
  return procFd;
}

int NameUnnamedFile(int fd, const std::string& path) {
  char self[32];  // no allocation on the thread that names every file
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

bool IsTemporaryFileName(std::string_view name) {
  constexpr std::string_view kStart = ".tollvane-", kEnd = ".tmp";
  if (name.size() != kStart.size() + 16 + kEnd.size()) return false;
  if (!name.starts_with(kStart) || !name.ends_with(kEnd)) return false;
  for (const char c : name.substr(kStart.size(), 16)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

int FlushByClose(int fd) {
  const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0) return errno;
  return ::close(duplicate) == 0 ? 0 : errno;
}

void SeedTemporaryNames(std::uint64_t seed) { testNames.emplace(seed); }

unsigned PermissionsLessUmask(unsigned permissions) {
  unsigned mask = 0;
  if (!ReadUmask(mask)) {
    // No /proc: read it by setting it, under a lock against our own threads.
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    mask = ::umask(077);
    ::umask(mask);
  }
  return permissions & ~mask & 07777;
}

}  // namespace tollvane
