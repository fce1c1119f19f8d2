// Where the log of generate and check goes: standard output, a --log file, or
// nowhere (quiet, or JSON on standard output).
//
// A --log file is written beside its name and takes it when the run is over
// (platform/log_file.h): a new one gets 0600; an existing one is replaced
// only when it is one's own regular file with one link, and keeps its bits
// only where they are no more open than 0640. Everything else at the name is
// a usage error (status 64) before the run reads or writes anything:
//   tollvane-cli: --log run.log: is a symbolic link, not replaced
// ("is a folder", "is a FIFO", "is a device", "is not a regular file", "has
// other hard links", "owned by another user", each with ", not replaced"),
// and so is a --log that names a file of the run itself:
//   tollvane-cli: --log Standardcfg.dat: is the template; the log needs a file of its own
// ("the MAC list", "the key file", "the settings file", "the file on standard
// input", "a device file of this run": its folder and a device file name of
// its prefix, the MAC address aside).
//
// The log gets its name at the end of every run that opened it, also one cut
// short by an exception, a failed sync or a log that could not be written all
// the way: what it holds is what the run did, and a log without "# Done ! "
// tells that the run was cut short. Where the name cannot be given, the old
// file stays, and the command says why. A run killed on the way (a signal it
// does not catch) leaves the old file and no log.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "cli/generate_command.h"
#include "platform/log_file.h"

namespace tollvane::cli {

// Throws TUsageError when the --log file of `options` (if any) may not take
// the log. Reads nothing but what stands at the names.
void CheckLogFile(const TGenerateOptions& options);

class TLogTarget {
 public:
  // Opens the log of `options`. Throws TUsageError for a --log file that is
  // refused now (CheckLogFile); a file that cannot be opened leaves Error().
  explicit TLogTarget(const TGenerateOptions& options);

  // The system's error number of a --log file that could not be opened.
  int Error() const { return error_; }
  std::FILE* Stream() const { return stream_; }
  // "standard output", or the --log file.
  const std::string& Name() const { return name_; }
  bool IsFile() const { return file_ != nullptr; }

  // Gives a --log file its name (nothing to do for standard output), after
  // the stream's own end: `streamError`, the error of a write that failed
  // (TStreamGenerationLog::Finish), or 0. Why the log is not whole or not
  // there, or "" when it is.
  std::string Finish(int streamError);

 private:
  std::unique_ptr<TLogFile> file_;
  std::FILE* stream_ = nullptr;
  int error_ = 0;
  bool sync_ = true;
  std::string name_ = "standard output";
};

}  // namespace tollvane::cli
