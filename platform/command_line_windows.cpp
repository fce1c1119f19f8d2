#include "platform/command_line.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/windows_files.h"

// After <windows.h>, which it needs.
#include <shellapi.h>

namespace tollvane {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(windows::Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void UseBinaryStandardStreams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

void IgnoreWriteSignals() {}

}  // namespace tollvane
