/*
 * Forks a child, sends its output to files and replaces it with the program, while the parent
 * keeps the pid and the two paths. WaitChild reaps that pid and only then reads the files, so it
 * sees the complete output; it can be called once for each child.
 */
#include "tests/cli/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/cli/test_jobs.h"
#include "tests/support/exec_command.h"
#include "tests/support/scratch_dir.h"

namespace tollvane::testing {

TChild StartChild(const std::string& program, const std::vector<std::string>& args,
                  const std::string& outPath, const std::string& errPath,
                  const std::function<bool()>& beforeExec) {
  // Built before the fork, leaving the child little to do but exec.
  const TExecCommand command(TestCommand(program, args));
  TChild child{::fork(), outPath, errPath};
  if (child.pid < 0) std::abort();
  if (child.pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int in = ::open("/dev/null", O_RDONLY);
    // Exit statuses 125 and 126 tell a failed setup from a failed beforeExec step.
    if (out < 0 || err < 0 || in < 0) ::_exit(125);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (beforeExec && !beforeExec()) ::_exit(126);
    command.Exec();
  }
  return child;
}

TChildResult WaitChild(const TChild& child) {
  int status = 0;
  rusage usage{};
  // A signal handled in the parent can interrupt the wait, which is then repeated.
  while (::wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  TChildResult result;
  result.peakKiB = usage.ru_maxrss;
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.out = ReadFile(child.outPath);
  result.err = ReadFile(child.errPath);
  return result;
}

bool DropRoot() {
  constexpr uid_t kNobody = 65534;
  if (::geteuid() != 0) return true;
  // The user goes last: once it is no longer root, the process may not change its groups.
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

bool KeepLittleFreedMemory() {
  ::setenv("ASAN_OPTIONS", "quarantine_size_mb=4", 1);
  return true;
}

}  // namespace tollvane::testing
