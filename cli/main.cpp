// tollvane-cli: the generation run, a dry run, decryption and encryption, and
// the import of a spreadsheet's CSV, for scripts.
//
// Here: the table of the commands (cli/commands.h), the options of the
// program itself, the parsing of a command line and what is said of one it
// cannot take (cli/usage.h), and the answer to the errors a command throws.
// Each command's options, help, statuses and run are in its own file.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/terminal_text.h"
#include "cli/usage.h"
#include "platform/command_line.h"
#include "platform/core_dumps.h"
#include "tollvane_version.h"

namespace {

using namespace tollvane;
using namespace tollvane::cli;

// The commands, in the order of the top-level --help.
constexpr TCommand kCommands[] = {
    {"generate", "Write the device files and print the run's log", AddGenerateOptions},
    {"check", "Print the log generate would print, writing nothing", AddCheckOptions},
    {"decrypt", "Turn one encrypted device file back into plain text", AddDecryptOptions},
    {"encrypt", "Turn one plain device file into its encrypted form", AddEncryptOptions},
    {"import", "Turn a spreadsheet's CSV export into a MAC list", AddImportOptions},
};

constexpr const char* kUsageHint = "Try 'tollvane-cli --help' for more information.\n";

constexpr const char* kTopFooter =
    "Run 'tollvane-cli COMMAND --help' for a command's options and exit statuses.";

// "generate, check, decrypt, encrypt or import".
std::string CommandChoice() {
  std::string choice;
  for (const TCommand& command : kCommands) {
    if (!choice.empty()) choice += &command == std::end(kCommands) - 1 ? " or " : ", ";
    choice += command.Name;
  }
  return choice;
}

std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

// The first argument that no command or option took, in the tool's words.
void CheckLeftOvers(const CLI::App& app, const CLI::App* command) {
  const CLI::App& scope = command != nullptr ? *command : app;
  std::vector<std::string> left = command != nullptr ? command->remaining() : app.remaining();
  if (left.empty() && command != nullptr) left = app.remaining();
  if (left.empty()) return;
  std::string given = left.front();
  if (given.starts_with("-")) {
    given = given.substr(0, given.find('='));
    throw TUsageError{UnknownOptionText(given, OptionNames(scope))};
  }
  if (command == nullptr) {
    std::vector<std::string> commands;
    for (const CLI::App* sub : app.get_subcommands({})) commands.push_back(sub->get_name());
    commands.push_back("help");
    throw TUsageError{UnknownCommandText(given, commands)};
  }
  throw TUsageError{"unexpected argument '" + given + "'"};
}

// What the parser said, in the tool's words.
std::string ParseErrorText(const CLI::ParseError& e) {
  std::string text = e.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    // "--method: 1 required TEXT missing", "Expected exactly 1 arguments to --method, ..."
    const std::size_t start = text.find("-");
    const std::size_t end = text.find_first_of(":, ", start);
    if (start != std::string::npos) {
      return "option " + text.substr(start, end - start) + " needs a value";
    }
  }
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  return text;
}

// "help" and "help COMMAND" mean "--help" and "COMMAND --help".
void RewriteHelpCommand(std::vector<std::string>& arguments, const CLI::App& app) {
  if (arguments.size() < 2 || arguments[1] != "help") return;
  arguments.erase(arguments.begin() + 1);
  if (arguments.size() > 1) {
    std::vector<std::string> commands;
    for (const CLI::App* sub : app.get_subcommands({})) commands.push_back(sub->get_name());
    if (std::find(commands.begin(), commands.end(), arguments[1]) == commands.end()) {
      throw TUsageError{UnknownCommandText(arguments[1], commands)};
    }
  }
  arguments.insert(arguments.begin() + std::min<std::size_t>(arguments.size(), 2), "--help");
}

}  // namespace

int main(int argc, char** argv) {
  // Keys and passwords pass through this process: no core file may hold them.
  DisableCoreDumps();
  // The log's CR LF and decrypted bytes reach their reader exactly; paths arrive as UTF-8.
  UseBinaryStandardStreams();
  UseUtf8Console();
  // A reader that closes the log early (`| head`) or a file size limit makes
  // writes fail; the run still finishes every device file and says so.
  IgnoreWriteSignals();
  std::vector<std::string> arguments = CommandLineArguments(argc, argv);

  CLI::App app{"Writes one configuration file per IP telephone from a template and a MAC list."};
  app.name("tollvane-cli");
  app.set_version_flag("-V,--version", "tollvane-cli " TOLLVANE_VERSION);
  app.allow_extras();
  // One command a command line: a second name is an argument of the first.
  app.require_subcommand(0, 1);
  app.footer(kTopFooter);
  app.get_formatter()->column_width(26);
  struct TParser {
    CLI::App* Command;
    std::unique_ptr<TCommandLine> Line;
  };
  std::vector<TParser> parsers;
  for (const TCommand& row : kCommands) {
    CLI::App* command = app.add_subcommand(std::string(row.Name), std::string(row.Summary));
    command->allow_extras();
    command->get_formatter()->column_width(26);
    parsers.push_back({command, row.AddOptions(*command)});
  }

  TCommandLine* chosen = nullptr;
  try {
    RewriteHelpCommand(arguments, app);
    std::vector<char*> utf8Argv;
    for (std::string& argument : arguments) utf8Argv.push_back(argument.data());
    try {
      app.parse(static_cast<int>(utf8Argv.size()), utf8Argv.data());
    } catch (const CLI::Success&) {
      throw;
    } catch (const CLI::ParseError& e) {
      // An unknown name explains a failure better than what followed it.
      CheckLeftOvers(app, app.get_subcommands().empty() ? nullptr : app.get_subcommands().front());
      throw TUsageError{ParseErrorText(e)};
    }
    for (const TParser& parser : parsers) {
      if (*parser.Command) chosen = parser.Line.get();
    }
    CheckLeftOvers(app, app.get_subcommands().empty() ? nullptr : app.get_subcommands().front());
    if (chosen == nullptr) throw TUsageError{"a command is required: " + CommandChoice()};
    chosen->CheckOptions();
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help, --version
  } catch (const TUsageError& e) {
    PrintError(e.Message);
    std::fputs(kUsageHint, stderr);
    return kExitUsage;
  }

  try {
    return chosen->Run();
  } catch (const TUsageError& e) {
    PrintError(e.Message);
    return kExitUsage;
  } catch (const TConfigError& e) {
    PrintError(e.Message);
    return kExitConfig;
  }
}
