#include "platform/command_line.h"

namespace tollvane {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void UseBinaryStandardStreams() {}

void UseUtf8Console() {}

}  // namespace tollvane
