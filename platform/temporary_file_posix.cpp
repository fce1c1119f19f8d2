#include "platform/temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>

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

}  // namespace

TFileHandle CreateTemporaryFile(const std::string& folder, std::string& path, int& error) {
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
    if (file.IsOpen()) {
      error = 0;
      return file;
    }
    if (errno != EEXIST) break;
  }
  error = errno;
  path.clear();
  return {};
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
