/*
 * Turns a worker count from the environment into an option spliced into a child's command line;
 * without a usable count the words pass through unchanged.
 */
#include "tests/cli/test_jobs.h"

#include <algorithm>
#include <cstdlib>

namespace tollvane::testing {

std::optional<int> TestJobs() {
  const char* value = std::getenv("TOLLVANE_TEST_JOBS");
  if (value == nullptr || *value == '\0') return std::nullopt;
  char* end = nullptr;
  const long jobs = std::strtol(value, &end, 10);
  // "4x" stops at the x and counts as unset, as does "-1"; "0" is a valid count.
  if (*end != '\0' || jobs < 0) return std::nullopt;
  return static_cast<int>(jobs);
}

namespace {

// Puts "--jobs N" into `command` where TestCommand says.
void AddTestJobs(std::vector<std::string>& command) {
  const std::optional<int> jobs = TestJobs();
  if (!jobs) return;
  // Searched for, not assumed first: RunTraced puts strace and its options ahead of it.
  const auto cli = std::find(command.begin(), command.end(), std::string(TOLLVANE_CLI_PATH));
  if (cli == command.end() || cli + 1 == command.end()) return;
  if (cli[1] != "generate" && cli[1] != "check") return;
  for (auto word = cli + 2; word != command.end(); ++word) {
    // Behind "--" a word such as "-j" is an operand, not an option.
    if (*word == "--") break;
    if (*word == "-j" || word->starts_with("--jobs") ||
        (word->starts_with("-j") && !word->starts_with("--"))) {
      return;
    }
  }
  // With N = 3, "check a" becomes "check --jobs 3 a", ahead of any "--".
  command.insert(cli + 2, {"--jobs", std::to_string(*jobs)});
}

}  // namespace

std::vector<std::string> TestCommand(const std::string& program,
                                     const std::vector<std::string>& args) {
  std::vector<std::string> command{program};
  command.insert(command.end(), args.begin(), args.end());
  AddTestJobs(command);
  return command;
}

}  // namespace tollvane::testing
