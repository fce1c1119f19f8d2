// A process that holds keys and passwords leaves no image of its memory
// behind: core dumps are turned off at start, before any secret is read.
#pragma once

namespace tollvane {

// POSIX: the core file size limit becomes 0 (RLIMIT_CORE, also for the
// children, should there be any) and the process is marked not dumpable
// (prctl PR_SET_DUMPABLE 0, Linux), which keeps a core-dump handler and other
// users' debuggers out as well. Windows writes no core files by itself:
// nothing to do there.
void DisableCoreDumps();

}  // namespace tollvane
