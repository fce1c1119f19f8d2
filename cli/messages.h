// What tollvane-cli says of a failure on standard error:
// "tollvane-cli: <path>: <reason>", escaped on a terminal (terminal_text.h).
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tollvane::cli {

// A failure as standard error gives it: the file it names, if any, and why.
struct TFailure {
  std::string Path;
  std::string Reason;
};

// "tollvane-cli: <path>: <reason>".
void PrintFailure(std::string_view path, std::string_view reason);

// Prints an exception of a run or a command: a stream error that names its
// file as "<file>: <reason>" (the system's reason for its error number, or
// its message when it has none), anything else with its message, under `path`
// when it names no file of its own.
void PrintException(const std::exception& e, std::string_view path = {});

// What PrintException prints of `e`.
TFailure FailureOf(const std::exception& e, std::string_view path = {});

}  // namespace tollvane::cli
