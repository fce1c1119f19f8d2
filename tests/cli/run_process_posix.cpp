/*
 * Forks the program with a pipe on each standard stream, then serves all three from one poll loop
 * in the parent. Output and error are collected while the input is still being written. The child
 * is reaped only once both have reached end of file and the input is finished or refused.
 */
#include "tests/cli/run_process.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tests/cli/test_jobs.h"
#include "tests/support/exec_command.h"

namespace tollvane::testing {

TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const std::vector<std::string>& env,
                          const std::string& workingDir) {
  std::signal(SIGPIPE, SIG_IGN);  // the child may close its input early
  int in[2], out[2], err[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
  const TExecCommand command(TestCommand(program, args));
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // A copy of in[1] left open in the child would keep it from ever seeing the end of its input.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0) ::_exit(127);
    command.Exec();
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  TProcessResult result;
  std::size_t written = 0;
  if (input.empty()) {
    ::close(in[1]);
    in[1] = -1;
  }
  // poll skips negative descriptors and zeroes their revents, so -1 marks a finished pipe.
  pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
  int open = 2;
  while (open > 0 || fds[2].fd >= 0) {
    if (::poll(fds, 3, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Any event counts, as a hang-up may come without POLLIN; read then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t n = ::write(fds[2].fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // A failed write, such as EPIPE from a child that stopped reading, ends the input without
      // failing the run.
      if (n <= 0 || written == input.size()) {
        ::close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Exit code 64 gives 64; death by a signal gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace tollvane::testing
