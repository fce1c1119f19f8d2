// What the commands of tollvane-cli (cli/commands.h) share in their files:
// the table of a command's exit statuses and the --help footer printed from
// it, the options several commands take with the same help, and the checks
// of a command line that the parser cannot make, each a TUsageError
// (cli/exit_status.h) in the tool's words.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <CLI/CLI.hpp>

#include "cli/file_access_options.h"
#include "cli/progress_line.h"
#include "crypto/device_file.h"

namespace tollvane::cli {

// One exit status of a command, as its --help lists it: `Meaning` may take
// several lines ("\n" between), each indented as the first.
struct TExitStatus {
  int Status;
  std::string_view Meaning;
};

// The --help footer of a command: `heading` ("Exit status:"), then a line
// for each status, in the order of the table:
//     0   done
//     64  a usage error
//     129  SIGHUP stopped the run ...
//         ... its second line
std::string StatusFooter(std::string_view heading, std::span<const TExitStatus> statuses);

// The help of --key-file, for every command that takes a key.
inline constexpr const char* kKeyFileHelp =
    "File whose first line is the key ('-': standard\ninput); default: the DefaultKey setting";

// --mode and --group, for the files a command creates (cli/file_access_options.h);
// `deviceFiles`: generate's device files, else one output file.
void AddAccessOptions(CLI::App& command, TAccessOptions& access, bool deviceFiles);

// --progress and --no-progress (cli/progress_line.h), of a command that can
// run long; `quietOptions`: it has -q and --json, which turn the line off.
void AddProgressOptions(CLI::App& command, TProgressChoice& choice, bool quietOptions);

// Throws TUsageError when both --progress and --no-progress are given.
void CheckProgressOptions(const CLI::App& command);

// "des|rc4|none": the method names as the help shows the value of --method;
// with `ciphersOnly`, those of a cipher.
std::string MethodChoice(bool ciphersOnly);

// The method named `value`; throws TUsageError unless it is one of the
// methods (with `ciphersOnly`, one with a cipher).
TEncryptionMethod MethodOf(const std::string& value, bool ciphersOnly);

// Throws TUsageError ("generate: --template is required") for the first of
// `options` not given. The parser is not told they are required: an unknown
// option is reported before a missing one.
void CheckRequired(const CLI::App& command, std::initializer_list<const CLI::Option*> options);

// Throws TUsageError for what the parser cannot see: the template from
// standard input, or two options that would both read it.
void CheckStandardInput(std::initializer_list<std::pair<const char*, const std::string*>> readers,
                        const std::string* templatePath = nullptr);

}  // namespace tollvane::cli
