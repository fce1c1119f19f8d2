// The worker threads the command line's tests run generate and check with.
//
// TOLLVANE_TEST_JOBS=N in the tests' environment puts "--jobs N" behind every
// generate and check of tollvane-cli that the tests start (scripts/test runs
// the suite so with 0 and with more workers than the machine has cores), so
// that whatever a test asserts holds for one thread and for many. A test that
// gives --jobs itself keeps its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tollvane::testing {

// N of TOLLVANE_TEST_JOBS, when it is set to a number.
std::optional<int> TestJobs();

// The workers a test that measures per worker gives: TestJobs(), or `fallback`.
inline int TestJobsOr(int fallback) { return TestJobs().value_or(fallback); }

// The command line of `program` with `args`: where it starts tollvane-cli's
// generate or check without -j or --jobs, with "--jobs N" behind the
// subcommand. Every child a test starts is started with it.
std::vector<std::string> TestCommand(const std::string& program,
                                     const std::vector<std::string>& args);

}  // namespace tollvane::testing
