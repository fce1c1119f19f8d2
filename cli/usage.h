// What tollvane-cli says of a command line it cannot take, in its own voice:
// one line, lower case, "tollvane-cli: " first, then the hint
// "Try 'tollvane-cli --help' for more information."; the status is 64.
//
// An unknown command or option is reported before anything else (a missing
// required option, say), with the closest known name when one is near:
//   tollvane-cli: unknown command 'gen' (did you mean 'generate'?)
//   tollvane-cli: unknown option '--bogus'
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tollvane::cli {

// The name of `names` closest to `given`, when it is near enough to be what
// was meant (a prefix of it, or at most two letters apart); empty otherwise.
std::string ClosestName(std::string_view given, const std::vector<std::string>& names);

// "unknown command 'gen' (did you mean 'generate'?)", "unknown option '--bogus'".
std::string UnknownCommandText(std::string_view given, const std::vector<std::string>& commands);
std::string UnknownOptionText(std::string_view given, const std::vector<std::string>& options);

}  // namespace tollvane::cli
