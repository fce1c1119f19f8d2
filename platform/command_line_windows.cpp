/*
 * Converts the wide command line to UTF-8, makes the standard streams binary and switches the
 * console's code page, which an exit handler puts back from a file-level variable.
 */
#include "platform/command_line.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

#include "platform/windows_files.h"

// After <windows.h>, which it needs.
#include <shellapi.h>

namespace tollvane {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // Without the wide list the arguments stay as `argv` has them, not converted to UTF-8.
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(windows::Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void UseBinaryStandardStreams() {
  for (std::FILE* stream : {stdin, stdout, stderr}) ::_setmode(::_fileno(stream), _O_BINARY);
}

namespace {

UINT consoleCodePage = 0;  // the console's own output code page, while it shows UTF-8

void RestoreConsoleCodePage() {
  // What is still buffered is UTF-8 too.
  std::fflush(stdout);
  std::fflush(stderr);
  ::SetConsoleOutputCP(consoleCodePage);
}

bool IsConsole(DWORD handleName) {
  DWORD mode = 0;
  // GetConsoleMode fails for a file or pipe, which tells a redirected stream from a console.
  return ::GetConsoleMode(::GetStdHandle(handleName), &mode) != 0;
}

}  // namespace

void UseUtf8Console() {
  if (!IsConsole(STD_OUTPUT_HANDLE) && !IsConsole(STD_ERROR_HANDLE)) return;
  const UINT codePage = ::GetConsoleOutputCP();
  // Already UTF-8, or the switch failed: nothing has changed, so no restore is registered.
  if (codePage == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) return;
  consoleCodePage = codePage;
  std::atexit(RestoreConsoleCodePage);
}

void IgnoreWriteSignals() {}

}  // namespace tollvane
