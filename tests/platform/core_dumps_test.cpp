// Core dumps are off once DisableCoreDumps has run: no core file size and,
// on Linux, a process that is not dumpable.
#include "platform/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tollvane {
namespace {

TEST(CoreDumpsTest, AreOffAfterDisableCoreDumps) {
  // In a child, so that the test process keeps its own settings.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CORE, &any);
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    DisableCoreDumps();
    rlimit now{};
    ::getrlimit(RLIMIT_CORE, &now);
    ::_exit((now.rlim_cur == 0 ? 0 : 1) | (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 2));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a core size limit left, 2: still dumpable";
}

}  // namespace
}  // namespace tollvane
