/*
 * Builds the option help and exit-status footers of the commands, and checks a parsed command line
 * for what the parser was not told. The Add functions run before parsing and bind options to the
 * caller's variables by reference, so those must outlive the parse. The checks run after it and
 * report through a thrown TUsageError. Method names come from one table, which feeds the help, the
 * check and the error text alike.
 */
#include "cli/command_options.h"

#include <algorithm>
#include <vector>

#include "cli/exit_status.h"

namespace tollvane::cli {

namespace {

// The command-line names of the methods: all of them, or those with a cipher.
std::vector<std::string> MethodNames(bool ciphersOnly) {
  std::vector<std::string> names;
  for (const TMethodRow& row : EncryptionMethods()) {
    if (!ciphersOnly || row.HasCipher()) names.emplace_back(row.Name);
  }
  return names;
}

// An empty result marks the first name, so no separator leads: "des" and "rc4" with "|" give
// "des|rc4".
std::string NameChoice(const std::vector<std::string>& names, std::string_view separator) {
  std::string choice;
  for (const std::string& name : names) {
    choice += (choice.empty() ? "" : std::string(separator)) + name;
  }
  return choice;
}

}  // namespace

std::string StatusFooter(std::string_view heading, std::span<const TExitStatus> statuses) {
  std::string footer(heading);
  for (const TExitStatus& status : statuses) {
    const std::string number = std::to_string(status.Status);
    // Pads so that the text of one- and two-digit statuses starts at column six: "0" gets three
    // spaces, "64" gets two. The continuation lines below are indented by the same six.
    footer += "\n  " + number + std::string(number.size() < 2 ? 4 - number.size() : 2, ' ');
    for (const char c : status.Meaning) {
      footer += c;
      if (c == '\n') footer += "      ";
    }
  }
  return footer;
}

void AddAccessOptions(CLI::App& command, TAccessOptions& access, bool deviceFiles) {
  command
      .add_option("--mode", access.Mode,
                  deviceFiles ? "Permission bits of the device files written or\n"
                                "replaced, exactly (such as 0640; at most 0666)"
                              : "Permission bits of the output file, exactly (such\n"
                                "as 0640; at most 0666)")
      ->type_name("OCTAL");
  command
      .add_option("--group", access.Group,
                  deviceFiles ? "Group of the device files written or replaced (a\n"
                                "group of your own; root: any)"
                              : "Group of the output file (a group of your own;\nroot: any)")
      ->type_name("NAME|GID");
}

// Both flags write the same `choice`, so it cannot show afterwards that both were given;
// CheckProgressOptions counts the flags instead.
void AddProgressOptions(CLI::App& command, TProgressChoice& choice, bool quietOptions) {
  command.add_flag_callback(
      "--progress", [&choice] { choice = pcForced; },
      quietOptions ? "Show the progress line also where standard error is\n"
                     "no terminal, and with -q or --json"
                   : "Show the progress line also where standard error is\nno terminal");
  command.add_flag_callback(
      "--no-progress", [&choice] { choice = pcOff; },
      "Show no progress line (by default a run of more than\n"
      "a second shows one where standard error is a terminal)");
}

// Needs a command that went through AddProgressOptions: get_option throws for an option the
// command does not have.
void CheckProgressOptions(const CLI::App& command) {
  if (command.get_option("--progress")->count() > 0 &&
      command.get_option("--no-progress")->count() > 0) {
    throw TUsageError{"--progress and --no-progress cannot be given together"};
  }
}

std::string MethodChoice(bool ciphersOnly) { return NameChoice(MethodNames(ciphersOnly), "|"); }

TEncryptionMethod MethodOf(const std::string& value, bool ciphersOnly) {
  const std::vector<std::string> allowed = MethodNames(ciphersOnly);
  if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
    throw TUsageError{"--method: unknown method '" + value + "' (" + NameChoice(allowed, ", ") +
                      ")"};
  }
  // The name is known to be in the table by now, so the result is used without a null check.
  return FindMethod(value)->Method;
}

void CheckRequired(const CLI::App& command, std::initializer_list<const CLI::Option*> options) {
  for (const CLI::Option* option : options) {
    if (option->count() == 0) {
      throw TUsageError{command.get_name() + ": " + option->get_name() + " is required"};
    }
  }
}

// Compares with "-" only, so a caller whose empty value means standard input must set it to "-"
// first, as the cipher commands do with INPUT.
void CheckStandardInput(std::initializer_list<std::pair<const char*, const std::string*>> readers,
                        const std::string* templatePath) {
  if (templatePath != nullptr && *templatePath == "-") {
    throw TUsageError{"--template cannot be '-': the device files go to the template's folder"};
  }
  // Holds the first option that reads standard input; a second one throws, naming both.
  std::string first;
  for (const auto& [name, value] : readers) {
    if (*value != "-") continue;
    if (!first.empty()) {
      throw TUsageError{std::string("only one of ") + first + " and " + name +
                        " can read standard input"};
    }
    first = name;
  }
}

}  // namespace tollvane::cli
