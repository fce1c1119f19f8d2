// tollvane-cli run under strace, which sees its system calls and makes
// chosen ones fail (-e inject=...), for the tests of syncs and of faults no
// file system makes on demand.
#pragma once

#include <unistd.h>

#include <cstdlib>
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

// Why strace cannot be used here, or "" when it can.
inline std::string WhyNoStrace(const std::string& strace) {
  if (strace.empty()) return "strace is not installed (Debian package strace)";
  if (RunProcess(strace, {"-o", "/dev/null", "/bin/true"}).status != 0) {
    return "strace may not trace processes here";
  }
  return "";
}

// Runs `program` with `args` under `strace`, which first gets `options`, with
// `env` added to the environment. LeakSanitizer cannot work under ptrace: in
// a sanitized build a traced run leaves the leak check to untraced runs.
inline TProcessResult RunTraced(const std::string& strace, const std::vector<std::string>& options,
                                const std::string& program, const std::vector<std::string>& args,
                                std::vector<std::string> env) {
  std::vector<std::string> all{"-f", "--quiet=attach,personality,exit,path-resolution", "-e",
                               "signal=none"};
  all.insert(all.end(), options.begin(), options.end());
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back("ASAN_OPTIONS=" + (asan ? std::string(asan) + ":" : std::string()) +
                "detect_leaks=0");
  return RunProcess(strace, all, "", env);
}

}  // namespace tollvane::testing
