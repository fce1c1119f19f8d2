// tollvane-cli: the generation run, a dry run, decryption and encryption, and
// the import of a spreadsheet's CSV, for scripts.
#include <algorithm>
#include <cstdio>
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

// The command-line names of the methods: all of them, or those with a cipher.
std::vector<std::string> MethodNames(bool ciphersOnly) {
  // The help texts and the check in MethodOf both take their names from here, so a row added to
  // the method table turns up in both without a change to the options.
  std::vector<std::string> names;
  for (const TMethodRow& row : EncryptionMethods()) {
    if (!ciphersOnly || row.HasCipher()) names.emplace_back(row.Name);
  }
  return names;
}

// "des|rc4|none": the names as the help shows an option's value.
std::string NameChoice(const std::vector<std::string>& names, std::string_view separator = "|") {
  // The separator goes before each name but the first: "des" and "rc4" give "des|rc4", or "des,
  // rc4" in the error text of MethodOf.
  std::string choice;
  for (const std::string& name : names) {
    choice += (choice.empty() ? "" : std::string(separator)) + name;
  }
  return choice;
}

constexpr const char* kKeyFileHelp =
    "File whose first line is the key ('-': standard\ninput); default: the DefaultKey setting";

// --mode and --group, for the files a command creates (cli/file_access_options.h):
void AddAccessOptions(CLI::App& command, TAccessOptions& access, bool deviceFiles) {
  // `deviceFiles` changes the help wording and nothing else. Both values are stored as the text
  // given, so a bad mode or an unknown group is not noticed by the parser.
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

// --progress and --no-progress (cli/progress_line.h), of a command that can
// run long; `quietOptions`: it has -q and --json, which turn the line off.
void AddProgressOptions(CLI::App& command, TProgressChoice& choice, bool quietOptions) {
  // Both flags write to the same variable, which cannot show that the two were given together;
  // main therefore compares their counts after the parse. The callbacks hold a reference, so
  // `choice` must outlive the parse.
  command.add_flag_callback(
      "--progress", [&choice] { choice = pcForced; },
      quietOptions ? "Show the progress line also where standard error is\n"
                     "no terminal, and with -q or --json"
                   : "Show the progress line also where standard error is\nno terminal");
  command.add_flag_callback("--no-progress", [&choice] { choice = pcOff; },
                            "Show no progress line (by default a run of more than\n"
                            "a second shows one where standard error is a terminal)");
}

// Printed for usage errors found while the command line is taken apart. Those thrown later, from
// the checks before a command or from the command itself, come without it.
constexpr const char* kUsageHint = "Try 'tollvane-cli --help' for more information.\n";

// The statuses of each command, in its --help.
constexpr const char* kGenerateStatuses =
    "Exit status:\n"
    "  0   the run ended with \"# Done ! \" and logged nothing else\n"
    "  1   the run logged messages about its input: rejected lines, existing files\n"
    "  2   the run could not do its job: the template or the MAC list could not be\n"
    "      read, the --output-dir does not exist, a bad MAC address in a block list\n"
    "      aborted it, a DES device file could not be created, or the files written\n"
    "      could not be synced to disk\n"
    "  3   with --detailed-exitcodes: device files were written or updated and\n"
    "      nothing else was logged (0 then means nothing changed); 1 where a\n"
    "      Ctrl-Z cut the template or the list before other text\n"
    "  64  a usage error\n"
    "  74  a device file could not be written (no cipher or RC4; the run went on)\n"
    "  78  the settings file cannot be used (its path and why, on standard error)\n"
    "  129  SIGHUP stopped the run: the log ends with \"# Stopped after line N ! \",\n"
    "      the files of the lines up to N are written and synced, none after it\n"
    "  130  SIGINT (Ctrl-C) stopped the run, as above; a second one ends it at once\n"
    "  143  SIGTERM stopped the run, as above";

// Kept by hand beside kGenerateStatuses: a status changed in one text has to be changed in the
// other. The failed sync listed there under 2 has no counterpart here, because check writes
// nothing.
constexpr const char* kCheckStatuses =
    "Exit status (the one generate would have):\n"
    "  0   the run would log nothing but \"# Done ! \"\n"
    "  1   the run would log messages about its input: rejected lines, existing files\n"
    "  2   the run could not do its job: the template or the MAC list could not be\n"
    "      read, the --output-dir does not exist, a bad MAC address in a block list\n"
    "      aborted it, or a DES device file could not be created\n"
    "  3   with --detailed-exitcodes: device files would be written or updated and\n"
    "      nothing else would be logged; 1 where a Ctrl-Z cut the template or the\n"
    "      list before other text\n"
    "  64  a usage error\n"
    "  74  a device file could not be written (no cipher or RC4)\n"
    "  78  the settings file cannot be used (its path and why, on standard error)\n"
    "  129  SIGHUP stopped the run after line N (\"# Stopped after line N ! \")\n"
    "  130  SIGINT (Ctrl-C) stopped the run, as above\n"
    "  143  SIGTERM stopped the run, as above";

// Help text only. main returns the number from RunDecrypt as it is, so a new status there has to
// be added here by hand. Status 1 is a warning about the end of the text; the output has been
// written by then.
constexpr const char* kDecryptStatuses =
    "Exit status:\n"
    "  0   done\n"
    "  1   done, but the RC4 text does not end in CR LF as padding does: cut short\n"
    "      (or a wrong key)\n"
    "  2   the input or the output failed (also its sync to disk), the key was\n"
    "      wrong, or the file is in no valid format\n"
    "  64  a usage error\n"
    "  78  the settings file cannot be used (its path and why, on standard error)";

constexpr const char* kEncryptStatuses =
    "Exit status:\n"
    "  0   done\n"
    "  2   the input or the output failed (also its sync to disk), or the text is\n"
    "      too long for the cipher\n"
    "  64  a usage error\n"
    "  78  the settings file cannot be used (its path and why, on standard error)";

constexpr const char* kImportStatuses =
    "Exit status:\n"
    "  0   the MAC list was written\n"
    "  1   with --skip-bad-rows: the list was written without the rows refused\n"
    "  64  a usage error\n"
    "  65  the CSV cannot be taken as it stands: rows were refused (standard error\n"
    "      names each row and column), it has no header naming a MAC address and a\n"
    "      password column, a quote is never closed, or it is larger than 16 MiB;\n"
    "      nothing was written\n"
    "  74  the CSV could not be read, or the list not written (it exists and\n"
    "      --force is not given, or the system's reason)";

constexpr const char* kTopFooter =
    "Run 'tollvane-cli COMMAND --help' for a command's options and exit statuses.";

// The options a command cannot run without. The parser is not told: an
// unknown option is reported before a missing one.
struct TRequired {
  // Both pointers belong to the CLI::App that created them, so a TRequired may not outlive it.
  // Whether an option was given is read from its count, not from its value, which may hold a
  // default.
  CLI::App* Command;
  std::vector<CLI::Option*> Options;
};

// Called once for generate and once for check, each time with its own options, method text and
// TRequired. The parser keeps references to `options` and `method`, so both must live until the
// parse is over. The method stays text here and becomes an enum value in main through MethodOf,
// which words the error itself.
void AddGenerateOptions(CLI::App& command, TGenerateOptions& options, std::string& method,
                        TRequired& required) {
  TGenerationSettings& settings = options.Settings;
  required.Command = &command;
  required.Options.push_back(
      command.add_option("--template", settings.TemplatePath, "Standard configuration file")
          ->type_name("FILE"));
  required.Options.push_back(
      command.add_option("--maclist", settings.MacListPath, "MAC list file ('-': standard input)")
          ->type_name("FILE"));
  command.add_option("--method", method, "Encryption of the device files (default des)")
      ->type_name(NameChoice(MethodNames(false)));
  command.add_option("--prefix", settings.FilePrefix, "Text put in front of every file name")
      ->type_name("TEXT");
  command.add_option("--key-file", options.KeyFile, kKeyFileHelp)->type_name("FILE");
  command.add_flag("-q,--quiet", options.Quiet,
                   "Print only the log's messages, on standard error");
  command.add_flag("--summary", options.Summary,
                   "Count the files written (with --update: updated and\n"
                   "unchanged too), lines rejected, files not written and\n"
                   "files existing, on standard error");
  command
      .add_option("--output-dir", settings.OutputFolder,
                  "Folder for the device files (default: the template's\nfolder)")
      ->type_name("DIR");
  // The pointer is kept because --diff depends on it. With --show-secrets depending on --diff, the
  // needs form a chain: --show-secrets requires both of the others, and leaving one out is a parse
  // error.
  CLI::Option* update =
      command.add_flag("--update", options.Update,
                       "Replace device files whose bytes differ, atomically;\nleave equal ones");
  // Two separate flags, and either one keeps the log off standard output. Code that asks whether
  // JSON is printed there has to test both, as main does for --diff.
  command.add_flag("--json", options.Json, "Print the result as JSON instead of the log");
  command.add_flag(
      "--json-lines", options.JsonLines,
      "The same, one line per entry as it is written and\na closing line with the totals");
  CLI::Option* diff =
      command
          .add_flag("--diff", options.Diff,
                    "With --update: print the diff of each file changed,\npasswords masked; "
                    "the log goes to standard error")
          ->needs(update);
  command.add_flag("--show-secrets", options.ShowSecrets, "With --diff: do not mask the passwords")
      ->needs(diff);
  command
      .add_option("--log", options.LogFile,
                  "Write the log to FILE, which it replaces at the end\n(0600 when new; never an "
                  "input, a link or another\nuser's file)")
      ->type_name("FILE");
  command.add_flag("--detailed-exitcodes", options.DetailedExitCodes,
                   "Exit with 3 when device files changed and nothing\nelse was logged");
  AddAccessOptions(command, options.Access, true);
  AddProgressOptions(command, options.Progress, true);
  // Taken as text, so that JobsOf judges the value and words the error. main converts it only when
  // the option was given, which leaves the default number of workers alone otherwise.
  command.add_option("-j,--jobs", options.Jobs,
                     "Threads that build and write the device files beside\n"
                     "the one that names them (0: one thread for all;\n"
                     "default: one fewer than the cores, at most 4,\n"
                     "8 with DES)")
      ->type_name("N");
}

// The workers of -j/--jobs, as a count; throws TUsageError unless it is a
// whole number from 0 to kMostJobs.
constexpr int kMostJobs = 256;
// At most three characters are accepted, so the sum cannot pass 999 and never overflows. "16"
// gives 1, then 1 * 10 + 6 = 16; "256" passes and "257" is refused. "0016" is refused for its
// length although its value is in range, and "-1" and "+4" for their sign. An empty text is no
// number either, rather than 0.
int JobsOf(const std::string& value) {
  int jobs = 0;
  bool number = !value.empty() && value.size() <= 3;
  for (const char c : value) {
    if (c < '0' || c > '9') number = false;
    if (number) jobs = jobs * 10 + (c - '0');
  }
  if (!number || jobs > kMostJobs) {
    throw TUsageError{"--jobs: '" + value + "' is not a number of threads from 0 to " +
                      std::to_string(kMostJobs)};
  }
  return jobs;
}

// The texts that tell decrypt and encrypt apart; their options are the same.
struct TCipherCommand {
  // main fills this by position, so the order of the fields matters: four of them are followed by
  // the bool, and swapping two texts would compile without complaint. InputRequired is true for
  // decrypt; for encrypt a missing INPUT is later replaced by "-".
  const char* Name;
  const char* Description;
  const char* MethodHelp;
  const char* InputHelp;
  bool InputRequired;
  const char* Statuses;
};

// Only methods with a cipher are offered, so "none" does not show in the help of these commands.
// The returned command belongs to `app`. `options` and `method` are bound by reference and must
// outlive the parse, while `required` is used during this call alone.
CLI::App* AddCipherCommand(CLI::App& app, const TCipherCommand& texts, TDecryptOptions& options,
                           std::string& method, TRequired& required) {
  CLI::App* command = app.add_subcommand(texts.Name, texts.Description);
  required.Command = command;
  required.Options.push_back(command->add_option("--method", method, texts.MethodHelp)
                                 ->type_name(NameChoice(MethodNames(true))));
  command->add_option("--key-file", options.KeyFile, kKeyFileHelp)->type_name("FILE");
  CLI::Option* input =
      command->add_option("INPUT", options.Input, texts.InputHelp)->type_name("FILE");
  // INPUT is added after --method, and CheckRequired goes in that order: with both missing,
  // --method is the one reported.
  if (texts.InputRequired) required.Options.push_back(input);
  command->add_option("-o,--output", options.Output, "Write here ('-' or none: standard output)")
      ->type_name("FILE");
  command->add_flag("--force", options.Force, "Replace the output file if it exists");
  command->add_flag("--no-sync", options.NoSync,
                    "Do not wait for the output file to reach the disk");
  AddAccessOptions(*command, options.Access, false);
  command->footer(texts.Statuses);
  return command;
}

// Throws TUsageError for what the parser cannot see: the template from
// standard input, or two options that would both read it.
void CheckStandardInput(std::initializer_list<std::pair<const char*, const std::string*>> readers,
                        const std::string* templatePath = nullptr) {
  // Tested before the readers, so a template of "-" gets this message even when the MAC list is
  // "-" too. The cipher commands have no template and leave the pointer null.
  if (templatePath != nullptr && *templatePath == "-") {
    throw TUsageError{"--template cannot be '-': the device files go to the template's folder"};
  }
  // Holds the name of the first reader found, and the second one found throws. With "-" for both
  // --key-file and --maclist the message reads "only one of --key-file and --maclist can read
  // standard input"; the names come in the order of the list, not of the command line.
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

// The method named `value`; throws TUsageError unless it is one of the
// methods (with `ciphersOnly`, one with a cipher).
TEncryptionMethod MethodOf(const std::string& value, bool ciphersOnly) {
  const std::vector<std::string> allowed = MethodNames(ciphersOnly);
  // The comparison is exact, so case counts. With `ciphersOnly` a method that exists but has no
  // cipher is reported as unknown too, and the list in the message shows the ones accepted.
  if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
    throw TUsageError{"--method: unknown method '" + value + "' (" + NameChoice(allowed, ", ") +
                      ")"};
  }
  // The result can be dereferenced because the test above let through only names taken from the
  // method rows themselves.
  return FindMethod(value)->Method;
}

// The parser stores names without their dashes. They are put back here so that the list can be
// compared with an argument as it was typed. A positional such as INPUT has neither a long nor a
// short name and adds nothing.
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
  // What the command itself left over comes first, and the rest of the app is looked at when there
  // is none. The option names still come from the command, as that is where the user was typing.
  std::vector<std::string> left = command != nullptr ? command->remaining() : app.remaining();
  if (left.empty() && command != nullptr) left = app.remaining();
  if (left.empty()) return;
  std::string given = left.front();
  if (given.starts_with("-")) {
    // Cuts a value off the name: "--metod=des" is reported as "--metod". Without "=" find gives
    // npos and the text stays whole.
    given = given.substr(0, given.find('='));
    throw TUsageError{UnknownOptionText(given, OptionNames(scope))};
  }
  if (command == nullptr) {
    std::vector<std::string> commands;
    for (const CLI::App* sub : app.get_subcommands({})) commands.push_back(sub->get_name());
    // "help" is no registered subcommand, since RewriteHelpCommand replaces it before the parse,
    // so it has to be added to the known names by hand.
    commands.push_back("help");
    throw TUsageError{UnknownCommandText(given, commands)};
  }
  throw TUsageError{"unexpected argument '" + given + "'"};
}

void CheckRequired(const std::vector<TRequired>& commands) {
  for (const TRequired& required : commands) {
    // A command converts to true when it was given on the command line. Without this test the
    // required options of the other commands would be missed in each run. The message joins
    // command and option, as in "generate: --template is required".
    if (!*required.Command) continue;
    for (const CLI::Option* option : required.Options) {
      if (option->count() == 0) {
        throw TUsageError{required.Command->get_name() + ": " + option->get_name() +
                          " is required"};
      }
    }
  }
}

// What the parser said, in the tool's words.
std::string ParseErrorText(const CLI::ParseError& e) {
  std::string text = e.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    // "--method: 1 required TEXT missing", "Expected exactly 1 arguments to --method, ..."
    const std::size_t start = text.find("-");
    // The name ends at a colon, comma or space: from "--method: 1 required TEXT missing" the text
    // from 0 to 8 remains, which gives "option --method needs a value". When no dash is found both
    // positions are npos, and the text falls through to the general case.
    const std::size_t end = text.find_first_of(":, ", start);
    if (start != std::string::npos) {
      return "option " + text.substr(start, end - start) + " needs a value";
    }
  }
  // Lowers an ASCII capital at the start, as the tool's own messages begin in lower case. The rest
  // of the parser's text is kept.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  return text;
}

// "help" and "help COMMAND" mean "--help" and "COMMAND --help".
void RewriteHelpCommand(std::vector<std::string>& arguments, const CLI::App& app) {
  // Element 0 is the program's name, so the command stands at 1.
  if (arguments.size() < 2 || arguments[1] != "help") return;
  arguments.erase(arguments.begin() + 1);
  if (arguments.size() > 1) {
    std::vector<std::string> commands;
    for (const CLI::App* sub : app.get_subcommands({})) commands.push_back(sub->get_name());
    // "help help" ends here as an unknown command, because this list holds the registered
    // subcommands alone.
    if (std::find(commands.begin(), commands.end(), arguments[1]) == commands.end()) {
      throw TUsageError{UnknownCommandText(arguments[1], commands)};
    }
  }
  // The flag goes right behind the command, or behind the program's name when there is none: "help
  // check" becomes "check --help", and a lone "help" becomes "--help". Words after the command
  // stay behind the flag.
  arguments.insert(arguments.begin() + std::min<std::size_t>(arguments.size(), 2), "--help");
}

}  // namespace

// Works in two stages. The first registers the commands, parses, and turns texts into checked
// values; the second checks what depends on several options together and runs one command. The
// option structs are locals here because the parser writes into them by reference, and the second
// stage reads them afterwards.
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
  // Arguments nobody takes are collected instead of failing the parse. CheckLeftOvers must
  // therefore run after a successful parse as well, or a mistyped option would be ignored without
  // a word.
  app.allow_extras();
  app.footer(kTopFooter);
  app.get_formatter()->column_width(26);
  // Each emplace_back below may move the earlier elements, so the reference handed to a function
  // is good only until the next one is added. The functions fill it and do not keep it.
  std::vector<TRequired> required;

  TGenerateOptions generate;
  // Starting with the default's name makes --method optional here. The texts for decrypt and
  // encrypt start empty, and there the option is required.
  std::string generateMethod(MethodRow(kDefaultMethod).Name);
  bool dryRun = false;
  CLI::App* generateCommand =
      app.add_subcommand("generate", "Write the device files and print the run's log");
  AddGenerateOptions(*generateCommand, generate, generateMethod, required.emplace_back());
  generateCommand->add_flag("-n,--dry-run", dryRun, "Write nothing: the same as check");
  generateCommand->add_flag("--no-sync", generate.NoSync,
                            "Leave the device files to the system's write-back:\n"
                            "\"# Done ! \" then does not mean they are on disk");
  generateCommand->footer(kGenerateStatuses);

  TGenerateOptions check;
  std::string checkMethod(MethodRow(kDefaultMethod).Name);
  CLI::App* checkCommand =
      app.add_subcommand("check", "Print the log generate would print, writing nothing");
  AddGenerateOptions(*checkCommand, check, checkMethod, required.emplace_back());
  bool checkDryRun = false;  // check never writes: taken for generate -n's sake
  checkCommand->add_flag("-n,--dry-run", checkDryRun, "Accepted as in generate -n; check never\nwrites");
  checkCommand->add_flag("--no-sync", check.NoSync, "Accepted as in generate; check never\nwrites");
  // Looks up the option that AddGenerateOptions has registered, so this must come after that call.
  // The lookup throws for an unknown name, and no try block surrounds it yet: renaming --update
  // means changing it here too.
  CLI::Option* checkUpdate = checkCommand->get_option("--update");
  checkCommand
      ->add_flag("--list-changes", check.ListChanges,
                 "With --update: list the device files to be updated,\non standard error")
      ->needs(checkUpdate);
  checkCommand
      ->add_flag("--orphans", check.Orphans,
                 "With --update: list the device files in the output\nfolder that the list "
                 "does not name, on standard error")
      ->needs(checkUpdate);
  checkCommand->footer(kCheckStatuses);

  TDecryptOptions decrypt;
  std::string decryptMethod;
  CLI::App* decryptCommand = AddCipherCommand(
      app, {"decrypt", "Turn one encrypted device file back into plain text", "Cipher of the file",
            "Encrypted device file ('-': standard\ninput)", true, kDecryptStatuses},
      decrypt, decryptMethod, required.emplace_back());

  // Encrypt takes the same options as decrypt and so shares the type, but has its own object. The
  // two differ in INPUT, which may be left out here.
  TDecryptOptions encrypt;
  std::string encryptMethod;
  CLI::App* encryptCommand = AddCipherCommand(
      app, {"encrypt", "Turn one plain device file into its encrypted form",
            "Cipher of the device file",
            "Plain device file, as generate --method none writes\nit ('-' or none: "
            "standard input)",
            false, kEncryptStatuses},
      encrypt, encryptMethod, required.emplace_back());

  TImportOptions import;
  CLI::App* importCommand =
      app.add_subcommand("import", "Turn a spreadsheet's CSV export into a MAC list");
  required.emplace_back().Command = importCommand;
  required.back().Options.push_back(
      importCommand
          ->add_option("--csv", import.Csv,
                       "The CSV, with a header row naming the columns\n('-': standard input)")
          ->type_name("FILE"));
  importCommand
      ->add_option("-o,--output", import.Output,
                   "Write the MAC list here ('-' or none: standard\noutput)")
      ->type_name("FILE");
  importCommand->add_flag("--force", import.Force, "Replace the output file if it exists");
  importCommand->add_flag("--skip-bad-rows", import.SkipBadRows,
                          "Write the list without the rows refused (else\nnothing is written)");
  importCommand->add_flag("--no-sync", import.NoSync,
                          "Do not wait for the output file to reach the disk");
  AddAccessOptions(*importCommand, import.Access, false);
  AddProgressOptions(*importCommand, import.Progress, false);
  importCommand->footer(kImportStatuses);

  // With an empty filter this lists all registered commands; without an argument, as used after
  // the parse, it lists those given on the command line. Extras have to be allowed on each command
  // so that its unknown arguments reach remaining().
  for (CLI::App* command : app.get_subcommands({})) {
    command->allow_extras();
    command->get_formatter()->column_width(26);
  }

  try {
    RewriteHelpCommand(arguments, app);
    std::vector<char*> utf8Argv;
    // These pointers lead into the strings of `arguments`, so the vector must not change from here
    // until the parse is done. That is why the help command is rewritten first.
    for (std::string& argument : arguments) utf8Argv.push_back(argument.data());
    try {
      app.parse(static_cast<int>(utf8Argv.size()), utf8Argv.data());
    } catch (const CLI::Success&) {
      // Help and version arrive as exceptions derived from ParseError. They have to be caught
      // ahead of it and passed on to the outer handler, or --help would end as a usage error.
      throw;
    } catch (const CLI::ParseError& e) {
      // An unknown name explains a failure better than what followed it.
      CheckLeftOvers(app, app.get_subcommands().empty() ? nullptr : app.get_subcommands().front());
      throw TUsageError{ParseErrorText(e)};
    }
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    // Comes before the test for a missing command, so that a mistyped one is named as unknown
    // instead of being answered with "a command is required".
    CheckLeftOvers(app, chosen.empty() ? nullptr : chosen.front());
    if (chosen.empty()) {
      throw TUsageError{"a command is required: generate, check, decrypt, encrypt or import"};
    }
    CheckRequired(required);
    // Decrypt and encrypt are absent because they have no progress options, and get_option throws
    // for a name it does not know. A command that gains AddProgressOptions belongs in this list.
    for (const CLI::App* command : {generateCommand, checkCommand, importCommand}) {
      if (*command && command->get_option("--progress")->count() > 0 &&
          command->get_option("--no-progress")->count() > 0) {
        throw TUsageError{"--progress and --no-progress cannot be given together"};
      }
    }
    // Converted only for the command that was given, after CheckRequired: a decrypt without
    // --method is told that the option is required, not that the method '' is unknown.
    if (*generateCommand) generate.Settings.Method = MethodOf(generateMethod, false);
    if (*checkCommand) check.Settings.Method = MethodOf(checkMethod, false);
    for (const auto& [command, options] : {std::pair{generateCommand, &generate},
                                           std::pair{checkCommand, &check}}) {
      // No test for the chosen command is needed, since the count is 0 for a command that was not
      // given.
      if (command->get_option("--jobs")->count() > 0) {
        options->Settings.Workers = JobsOf(options->Jobs);
      }
    }
    if (*decryptCommand) decrypt.Method = MethodOf(decryptMethod, true);
    if (*encryptCommand) encrypt.Method = MethodOf(encryptMethod, true);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help, --version
  } catch (const TUsageError& e) {
    PrintError(e.Message);
    std::fputs(kUsageHint, stderr);
    return kExitUsage;
  }

  try {
    if (*generateCommand || *checkCommand) {
      // `generate -n` takes the check path but keeps the options parsed for generate. The two sets
      // of options are separate, so the choice below must follow the command and not `isCheck`.
      const bool isCheck = *checkCommand || dryRun;
      TGenerateOptions& options = *checkCommand ? check : generate;
      CheckStandardInput(
          {{"--key-file", &options.KeyFile}, {"--maclist", &options.Settings.MacListPath}},
          &options.Settings.TemplatePath);
      if (options.Diff && (options.Json || options.JsonLines)) {
        throw TUsageError{"--diff and --json cannot be given together: both print on standard "
                          "output"};
      }
      if (options.LogFile == "-") {
        throw TUsageError{"--log cannot be '-': without --json the log goes to standard output"};
      }
      // Derived from the path here, so the flag and the path cannot disagree. By now --key-file is
      // known not to read standard input as well.
      options.Settings.MacListFromStandardInput = options.Settings.MacListPath == "-";
      return isCheck ? RunCheck(options) : RunGenerate(options);
    }
    if (*importCommand) {
      // "-" and a missing --output both become the empty text, so RunImport has one form of
      // standard output to handle. Encrypt and decrypt do the same below.
      if (import.Output == "-") import.Output.clear();
      return RunImport(import);
    }
    if (*encryptCommand) {
      // Must come before CheckStandardInput: with `encrypt --key-file -` and no INPUT, both would
      // read standard input, and the check can see that only once the "-" is filled in.
      if (encrypt.Input.empty()) encrypt.Input = "-";
      CheckStandardInput({{"--key-file", &encrypt.KeyFile}, {"INPUT", &encrypt.Input}});
      if (encrypt.Output == "-") encrypt.Output.clear();
      return RunEncrypt(encrypt);
    }
    // Decrypt is what remains: a command line without a command was refused above, and the
    // branches for the others have returned.
    CheckStandardInput({{"--key-file", &decrypt.KeyFile}, {"INPUT", &decrypt.Input}});
    if (decrypt.Output == "-") decrypt.Output.clear();
    return RunDecrypt(decrypt);
  } catch (const TUsageError& e) {
    PrintError(e.Message);
    return kExitUsage;
  } catch (const TConfigError& e) {
    // A settings file that cannot be used gets a status of its own, so a script can tell it from a
    // mistake on the command line. The message already starts with the path.
    PrintError(e.Message);
    return kExitConfig;
  }
}
