// Starts a program as a child process whose standard output and error go to
// files, with an optional step run in the child just before exec (lower a
// limit, drop privileges), so that a test can wait for it or kill it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace tollvane::testing {

struct TChild {
  pid_t pid = -1;
  std::string outPath;  // where its standard output goes
  std::string errPath;  // where its standard error goes
};

// Starts `program` with `args`. `beforeExec` runs in the child after the
// output files are opened; if it returns false the child exits with 126.
TChild StartChild(const std::string& program, const std::vector<std::string>& args,
                  const std::string& outPath, const std::string& errPath,
                  const std::function<bool()>& beforeExec = {});

struct TChildResult {
  int status = -1;  // exit status, or -1 when a signal ended it
  int signal = 0;   // the signal that ended it, or 0
  std::string out;
  std::string err;
  long peakKiB = 0;  // the most memory it held at a time (its own, not its children's)
};

// Waits for `child` to end and reads what it wrote.
TChildResult WaitChild(const TChild& child);

// A `beforeExec` step: as root, become the user and group "nobody" with no
// other groups (false when that fails); as anyone else, stay.
bool DropRoot();

// A `beforeExec` step for a child whose memory is measured: the sanitizer,
// where there is one, keeps little freed memory (a small quarantine).
bool KeepLittleFreedMemory();

}  // namespace tollvane::testing
