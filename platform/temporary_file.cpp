/*
 * Creates files under random hidden names and works out the permission bits a new file gets. Names
 * come from a generator that each thread has for itself, so drawing one needs no lock, and
 * SeedTemporaryNames restarts only the calling thread's sequence.
 */
#include "platform/temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>

namespace tollvane {

namespace {

constexpr int kAttempts = 16;

std::mt19937_64& NameBits() {
  thread_local std::mt19937_64 random{(std::uint64_t{std::random_device{}()} << 32) ^
                                      std::random_device{}()};
  return random;
}

// The umask as the kernel reports it (Linux 4.7 and later), without changing it.
bool ReadUmask(unsigned& mask) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      char* end = nullptr;
      // Starts after the 6 characters of "Umask:"; strtoul skips the blanks and reads octal, so
      // "0022" gives 18.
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
    char name[32];
    std::snprintf(name, sizeof name, ".tollvane-%016llx.tmp",
                  static_cast<unsigned long long>(NameBits()()));
    path = folder + name;
    // O_EXCL makes a taken name fail with EEXIST, even where a link stands there, so nothing
    // existing is opened.
    TFileHandle file(::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
    if (file.IsOpen()) {
      error = 0;
      return file;
    }
    // Only a taken name is worth another try with new bits.
    if (errno != EEXIST) break;
  }
  error = errno;
  path.clear();
  return {};
}

void SeedTemporaryNames(std::uint64_t seed) { NameBits().seed(seed); }

unsigned PermissionsLessUmask(unsigned permissions) {
  unsigned mask = 0;
  if (!ReadUmask(mask)) {
    // No /proc: read it by setting it, under a lock against our own threads.
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    mask = ::umask(077);
    ::umask(mask);
  }
  // 0666 under a umask of 022 gives 0644.
  return permissions & ~mask & 07777;
}

}  // namespace tollvane
