// tollvane-cli seen through strace (Linux): where strace is, the environment
// of a traced run, and the calls that sync files in a trace, in their order
// against the log's "# Done ! ".
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tollvane::testing {

// strace from the search path, or "" when there is none.
inline std::string FindStrace() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/strace";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// `env` for a traced run. LeakSanitizer cannot work under ptrace: in a
// sanitized build a traced run leaves the leak check to the untraced runs of
// the other tests.
inline std::vector<std::string> TracedEnvironment(std::vector<std::string> env) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back("ASAN_OPTIONS=" + (asan ? std::string(asan) + ":" : std::string()) +
                "detect_leaks=0");
  return env;
}

// The strace options that write the sync calls and the writes of a run into
// the file `trace` (with -f, of every thread and child it starts).
inline std::vector<std::string> SyncTraceOptions(const std::string& trace) {
  return {"-o", trace, "-s", "4096", "-e",
          "trace=sync,syncfs,fsync,fdatasync,sync_file_range,write"};
}

// The sync calls of the trace of SyncTraceOptions, in their order, and
// "done" where the log's "# Done ! " was written.
inline std::vector<std::string> SyncCallsIn(const std::string& trace) {
  std::vector<std::string> calls;
  std::ifstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("resumed>") != std::string::npos) continue;  // the end of a call begun earlier
    line = line.substr(line.find_first_not_of("0123456789 "));  // the process ID
    const std::string call = line.substr(0, line.find('('));
    if (call != "write") {
      calls.push_back(call);
    } else if (line.find("# Done ! ") != std::string::npos) {
      calls.push_back("done");
    }
  }
  return calls;
}

}  // namespace tollvane::testing
