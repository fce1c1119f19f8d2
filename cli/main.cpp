// tollvane-cli: the generation run, a dry run and decryption, for scripts.
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/terminal_text.h"
#include "platform/command_line.h"
#include "tollvane_version.h"

namespace {

using namespace tollvane;
using namespace tollvane::cli;

// The command-line names of the methods: all of them, or those with a cipher.
std::vector<std::string> MethodNames(bool ciphersOnly) {
  std::vector<std::string> names;
  for (const TMethodRow& row : EncryptionMethods()) {
    if (!ciphersOnly || row.HasCipher()) names.emplace_back(row.Name);
  }
  return names;
}

// "des|rc4|none": the names as the help shows an option's value.
std::string NameChoice(const std::vector<std::string>& names) {
  std::string choice;
  for (const std::string& name : names) choice += (choice.empty() ? "" : "|") + name;
  return choice;
}

constexpr const char* kKeyFileHelp =
    "File whose first line is the key ('-': standard input); default: the DefaultKey setting";

constexpr const char* kExitStatuses =
    "Exit status:\n"
    "  0   the run ended with \"# Done ! \" and logged nothing else (decrypt: done)\n"
    "  1   the run ended with \"# Done ! \" after logging messages (rejected lines,\n"
    "      existing files, files that could not be written)\n"
    "  2   the run could not do its job: the template or the MAC list could not be\n"
    "      read, a bad MAC address in a block list aborted it, a DES file could not\n"
    "      be created, or decrypt failed\n"
    "  64  a usage error\n"
    "  78  the settings file cannot be used (its path and the reason on standard error)";

void AddGenerateOptions(CLI::App& command, TGenerateOptions& options, std::string& method) {
  TGenerationSettings& settings = options.Settings;
  command.add_option("--template", settings.TemplatePath, "Standard configuration file")
      ->type_name("FILE")
      ->required();
  command.add_option("--maclist", settings.MacListPath, "MAC list file ('-': standard input)")
      ->type_name("FILE")
      ->required();
  const std::vector<std::string> methods = MethodNames(false);
  command.add_option("--method", method, "Encryption of the device files (default des)")
      ->type_name(NameChoice(methods))
      ->check(CLI::IsMember(methods).description(""));
  command.add_option("--prefix", settings.FilePrefix, "Text put in front of every file name")
      ->type_name("TEXT");
  command.add_option("--key-file", options.KeyFile, kKeyFileHelp)->type_name("FILE");
  command.add_flag("--quiet", options.Quiet, "Print only the log's messages, on standard error");
  command.add_flag("--summary", options.Summary,
                   "Count files written (with --update: updated and unchanged too), lines "
                   "rejected and files existing, on standard error");
  command
      .add_option("--output-dir", settings.OutputFolder,
                  "Folder for the device files (default: the template's folder)")
      ->type_name("DIR");
  command.add_flag("--update", options.Update,
                   "Replace device files whose bytes differ, atomically; leave equal ones");
}

// Throws TUsageError for what the parser cannot see: the template from
// standard input, or two options that would both read it.
void CheckStandardInput(std::initializer_list<std::pair<const char*, const std::string*>> readers,
                        const std::string* templatePath = nullptr) {
  if (templatePath != nullptr && *templatePath == "-") {
    throw TUsageError{"--template cannot be '-': the device files go to the template's folder"};
  }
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

}  // namespace

int main(int argc, char** argv) {
  // The log's CR LF and decrypted bytes reach their reader exactly; paths arrive as UTF-8.
  UseBinaryStandardStreams();
  // A reader that closes the log early (`| head`) or a file size limit makes
  // writes fail; the run still finishes every device file and says so.
  IgnoreWriteSignals();
  std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  std::vector<char*> utf8Argv;
  for (std::string& argument : arguments) utf8Argv.push_back(argument.data());

  CLI::App app{"Writes one configuration file per IP telephone from a template and a MAC list."};
  app.name("tollvane-cli");
  app.set_version_flag("--version", "tollvane-cli " TOLLVANE_VERSION);
  app.require_subcommand(1);
  app.footer(kExitStatuses);

  TGenerateOptions generate;
  std::string generateMethod(MethodRow(emDES).Name);
  bool dryRun = false;
  CLI::App* generateCommand =
      app.add_subcommand("generate", "Write the device files and print the run's log");
  AddGenerateOptions(*generateCommand, generate, generateMethod);
  generateCommand->add_flag("-n,--dry-run", dryRun, "Write nothing: the same as check");
  generateCommand->footer(kExitStatuses);

  TGenerateOptions check;
  std::string checkMethod(MethodRow(emDES).Name);
  CLI::App* checkCommand =
      app.add_subcommand("check", "Print the log that generate would print, writing nothing");
  AddGenerateOptions(*checkCommand, check, checkMethod);
  CLI::Option* checkUpdate = checkCommand->get_option("--update");
  checkCommand
      ->add_flag("--list-changes", check.ListChanges,
                 "With --update: list the device files to be updated, on standard error")
      ->needs(checkUpdate);
  checkCommand
      ->add_flag("--orphans", check.Orphans,
                 "With --update: list the device files in the output folder that the list "
                 "does not name, on standard error")
      ->needs(checkUpdate);
  checkCommand->footer(kExitStatuses);

  TDecryptOptions decrypt;
  std::string decryptMethod;
  CLI::App* decryptCommand =
      app.add_subcommand("decrypt", "Turn one encrypted device file back into its plain bytes");
  const std::vector<std::string> ciphers = MethodNames(true);
  decryptCommand->add_option("--method", decryptMethod, "Cipher of the file")
      ->type_name(NameChoice(ciphers))
      ->required()
      ->check(CLI::IsMember(ciphers).description(""));
  decryptCommand->add_option("--key-file", decrypt.KeyFile, kKeyFileHelp)->type_name("FILE");
  decryptCommand->add_option("INPUT", decrypt.Input, "Encrypted device file ('-': standard input)")
      ->type_name("FILE")
      ->required();
  decryptCommand->add_option("-o,--output", decrypt.Output, "Write here instead of standard output")
      ->type_name("FILE");
  decryptCommand->add_flag("--force", decrypt.Force, "Replace OUTPUT if it exists");
  decryptCommand->footer(kExitStatuses);

  try {
    app.parse(static_cast<int>(utf8Argv.size()), utf8Argv.data());
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help, --version
  } catch (const CLI::ParseError& e) {
    PrintError(e.what());
    std::fprintf(stderr, "Try 'tollvane-cli --help' for more information.\n");
    return kExitUsage;
  }

  try {
    if (*generateCommand || *checkCommand) {
      const bool isCheck = *checkCommand || dryRun;
      TGenerateOptions& options = *checkCommand ? check : generate;
      const std::string& method = *checkCommand ? checkMethod : generateMethod;
      CheckStandardInput(
          {{"--key-file", &options.KeyFile}, {"--maclist", &options.Settings.MacListPath}},
          &options.Settings.TemplatePath);
      options.Settings.Method = FindMethod(method)->Method;
      options.Settings.MacListFromStandardInput = options.Settings.MacListPath == "-";
      return isCheck ? RunCheck(options) : RunGenerate(options);
    }
    CheckStandardInput({{"--key-file", &decrypt.KeyFile}, {"INPUT", &decrypt.Input}});
    decrypt.Method = FindMethod(decryptMethod)->Method;
    return RunDecrypt(decrypt);
  } catch (const TUsageError& e) {
    PrintError(e.Message);
    return kExitUsage;
  } catch (const TConfigError& e) {
    PrintError(e.Message);
    return kExitConfig;
  }
}
