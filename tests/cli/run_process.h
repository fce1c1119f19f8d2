// Runs a program with arguments and standard input, and collects its
// standard output, standard error and exit status.
#pragma once

#include <string>
#include <vector>

namespace tollvane::testing {

struct TProcessResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// `env` entries ("NAME=value") are added to the inherited environment.
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input = "", const std::vector<std::string>& env = {},
                          const std::string& workingDir = "");

}  // namespace tollvane::testing
