/*
 * Reckons what a process has left for work on threads. The descriptors left are the soft limit
 * less those open, which are counted from /proc or, failing that, by probing one number after
 * another.
 */
#include "platform/run_resources.h"

#include <algorithm>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>

namespace tollvane {

namespace {

// Descriptors open now: the entries of /proc/self/fd (less the one that
// lists them), or where there is no /proc those below `scanUpTo` open.
std::size_t OpenDescriptors(std::size_t scanUpTo) {
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    std::size_t entries = 0;
    while (const dirent* entry = ::readdir(folder)) {
      if (entry->d_name[0] != '.') ++entries;
    }
    ::closedir(folder);
    // Listing the folder takes a descriptor of its own, which shows among the entries: 10 entries
    // mean 9 open files.
    return entries > 0 ? entries - 1 : 0;
  }
  std::size_t open = 0;
  for (std::size_t fd = 0; fd < scanUpTo; ++fd) {
    if (::fcntl(static_cast<int>(fd), F_GETFD) != -1) ++open;
  }
  return open;
}

}  // namespace

unsigned UsableProcessors() {
#ifdef CPU_COUNT
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
#endif
  // hardware_concurrency may return 0 when the count is not known, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t FileDescriptorsLeft() {
  constexpr std::size_t kScanned = 1 << 16;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kScanned;
  const auto most = static_cast<std::size_t>(limit.rlim_cur);
  const std::size_t open = OpenDescriptors(std::min(most, kScanned));
  // A limit lowered below what is already open gives 0 instead of wrapping round.
  return most > open ? most - open : 0;
}

}  // namespace tollvane
