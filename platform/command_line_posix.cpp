/*
 * Takes `argv` as it stands and ignores two signals process-wide.
 */
#include "platform/command_line.h"

#include <csignal>

namespace tollvane {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void UseBinaryStandardStreams() {}

void UseUtf8Console() {}

void IgnoreWriteSignals() {
  // Ignored signals stay ignored across exec, in programs started from here too.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tollvane
