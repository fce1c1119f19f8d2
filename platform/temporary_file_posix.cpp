#include "platform/temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tollvane {

namespace {

constexpr int kAttempts = 16;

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
    char name[32];
    std::snprintf(name, sizeof name, ".tollvane-%016llx.tmp",
                  static_cast<unsigned long long>(bits));
    path = folder + name;
    TFileHandle file(::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
    if (!file.IsOpen()) {
      error = errno;
      if (error != EEXIST) break;
      continue;
    }
    // Locked at once. A run that removed it before the lock (it takes the
    // lock and removes only files older than itself, so hardly ever) leaves
    // it without a link: then another name.
    const int locked = LockWhileOpen(file.Get());
    struct stat info;
    if (locked == 0 && ::fstat(file.Get(), &info) == 0 && info.st_nlink == 0) continue;
    if (locked != 0 && locked != ENOLCK && locked != EOPNOTSUPP && locked != ENOSYS) {
      ::unlink(path.c_str());
      error = locked;
      path.clear();
      return {};
    }
    error = 0;
    return file;
  }
  path.clear();
  return {};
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
