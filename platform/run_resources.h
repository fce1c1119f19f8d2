// What the machine and the system's limits leave a process for work on
// several threads: the processors it may run on and the files it may still
// open.
#pragma once

#include <cstddef>

namespace tollvane {

// The processors this process may run on: on Linux its affinity (taskset, a
// cgroup's cpuset), elsewhere the machine's; at least 1.
unsigned UsableProcessors();

// How many more files this process may open before the system refuses with
// EMFILE: its limit (RLIMIT_NOFILE) less the descriptors open now. Where no
// such limit binds (Windows handles), a number larger than any run needs.
std::size_t FileDescriptorsLeft();

}  // namespace tollvane
