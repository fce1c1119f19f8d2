// tollvane-cli seen through strace (Linux), which sees its system calls and
// makes chosen ones fail (-e inject=...): where strace is, a traced run and
// its environment, and the calls that sync files in a trace, in their order
// against the log's "# Done ! ".
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/run_process.h"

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

// Why strace cannot be used here, or "" when it can.
inline std::string WhyNoStrace(const std::string& strace) {
  if (strace.empty()) return "strace is not installed (Debian package strace)";
  if (RunProcess(strace, {"-o", "/dev/null", "/bin/true"}).status != 0) {
    return "strace may not trace processes here";
  }
  return "";
}

// Runs `program` with `args` under `strace`, which first gets `options`, with
// `env` added to the environment (TracedEnvironment).
inline TProcessResult RunTraced(const std::string& strace, const std::vector<std::string>& options,
                                const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& env) {
  std::vector<std::string> all{"-f", "--quiet=attach,personality,exit,path-resolution", "-e",
                               "signal=none"};
  all.insert(all.end(), options.begin(), options.end());
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  return RunProcess(strace, all, "", TracedEnvironment(env));
}

// The strace options that write the sync calls and the writes of a run into
// the file `trace` (with -f, of every thread and child it starts).
inline std::vector<std::string> SyncTraceOptions(const std::string& trace) {
  return {"-o",   trace, "-s",
          "4096", "-e",  "trace=sync,syncfs,fsync,fdatasync,sync_file_range,write"};
}

// The sync calls of the trace of SyncTraceOptions, in their order, and
// "done" where the log's "# Done ! " was written.
inline std::vector<std::string> SyncCallsIn(const std::string& trace) {
  std::vector<std::string> calls;
  std::ifstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("resumed>") != std::string::npos) continue;   // the end of a call begun earlier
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
