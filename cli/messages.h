// What tollvane-cli says on standard error: every failure as
// "tollvane-cli: <path>: <reason>", every other word as "tollvane-cli: <text>".
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tollvane::cli {

// "tollvane-cli: <path>: <reason>".
void PrintFailure(std::string_view path, std::string_view reason);

// "tollvane-cli: <text>".
void PrintMessage(std::string_view text);

// Prints an exception of a run or a command: a stream error that names its
// file as "<file>: <system's reason>", anything else with its message, under
// `path` when it names no file of its own.
void PrintException(const std::exception& e, std::string_view path = {});

}  // namespace tollvane::cli
