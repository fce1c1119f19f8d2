#include "platform/run_resources.h"

#include <algorithm>
#include <thread>

namespace tollvane {

unsigned UsableProcessors() { return std::max(1u, std::thread::hardware_concurrency()); }

// Files are Win32 handles, whose number no per-process limit of this size binds.
std::size_t FileDescriptorsLeft() { return std::size_t{1} << 16; }

}  // namespace tollvane
