// tollvane-cli run with standard output and error on a terminal: a
// pseudo-terminal in raw mode, so that LF reaches the test as it was written.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/cli/run_process.h"
#include "tests/cli/test_jobs.h"
#include "tests/support/exec_command.h"
#include "tests/support/scratch_dir.h"

namespace tollvane::testing {

// `out` is what the terminal shows. With `streams` 1 or 2 only that stream is
// on the terminal, and the other goes to the file `offTerminal`: `err` is what
// it holds. `env` entries are added to the environment. Standard input reads
// `input` (a FIFO that the test feeds, say).
inline TProcessResult RunOnTerminal(const std::string& program,
                                    const std::vector<std::string>& args,
                                    const std::vector<std::string>& env,
                                    const std::string& offTerminal, int streams = 3,
                                    const std::string& input = "/dev/null") {
  TProcessResult result;
  int master = -1, terminal = -1;
  termios raw{};
  ::cfmakeraw(&raw);
  if (::openpty(&master, &terminal, nullptr, &raw, nullptr) != 0) return result;
  const TExecCommand command(TestCommand(program, args));
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int in = ::open(input.c_str(), O_RDONLY);
    const int file = ::open(offTerminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(streams & 1 ? terminal : file, 1);
    ::dup2(streams & 2 ? terminal : file, 2);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    command.Exec();
  }
  ::close(terminal);
  char buffer[4096];
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) result.out.append(buffer, n);
  ::close(master);  // read ends with EIO once the child has closed the terminal
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadFile(offTerminal);
  return result;
}

}  // namespace tollvane::testing
