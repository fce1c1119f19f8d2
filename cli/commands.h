// The subcommands of tollvane-cli. main.cpp holds their table, one row a
// command: its name, its summary for the top-level help, and the function
// that adds its options to the parser. Each command's file owns the rest:
// its options, their help, its exit statuses (the footer of its --help) and
// its run.
//
// A new subcommand is a file of its own with an Add...Options function
// declared here, and one row in main's table; its section in the manual page
// and the README and its words in the completion follow, as
// tests/cli/command_table_test.cpp demands.
//
// main parses the command line, which names one command at most (a second
// command's name is an argument of the first), then asks the command chosen:
//   1. CheckOptions: what the parser cannot check (a required option, the form
//      of a value); a TUsageError is said with the usage hint, status 64.
//   2. Run: the command itself, its exit status; a TUsageError found on the way
//      (two readers of standard input, say) is said without the hint, status
//      64, and a TConfigError with status 78.
#pragma once

#include <memory>
#include <string_view>

namespace CLI {
class App;
}

namespace tollvane::cli {

// A command line of one command, its options bound to the parser.
class TCommandLine {
 public:
  virtual ~TCommandLine() = default;
  // Throws TUsageError (cli/exit_status.h) for what the parser could not see.
  virtual void CheckOptions() = 0;
  // Runs the command: its exit status.
  virtual int Run() = 0;
};

// Adds a command's options, help and statuses to `command`, a subcommand of
// the parser; what it returns takes the values parsed.
using TAddOptions = std::unique_ptr<TCommandLine> (*)(CLI::App& command);

// A row of main's table.
struct TCommand {
  std::string_view Name;
  std::string_view Summary;  // one line of the top-level --help
  TAddOptions AddOptions;
};

// generate and check (cli/generate_options.cpp).
std::unique_ptr<TCommandLine> AddGenerateOptions(CLI::App& command);
std::unique_ptr<TCommandLine> AddCheckOptions(CLI::App& command);
// decrypt (cli/decrypt_command.cpp) and encrypt (cli/encrypt_command.cpp).
std::unique_ptr<TCommandLine> AddDecryptOptions(CLI::App& command);
std::unique_ptr<TCommandLine> AddEncryptOptions(CLI::App& command);
// import (cli/import_command.cpp).
std::unique_ptr<TCommandLine> AddImportOptions(CLI::App& command);

}  // namespace tollvane::cli
