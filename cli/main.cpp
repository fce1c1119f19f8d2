// tollvane-cli: the generation run, a dry run and decryption, for scripts.
#include <cstdio>
#include <map>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/exit_status.h"

namespace {

using namespace tollvane;
using namespace tollvane::cli;

const std::map<std::string, TEncryptionMethod> kMethods = {
    {"des", emDES}, {"rc4", emRC4}, {"none", emNone}};

void AddGenerateOptions(CLI::App& command, TGenerateOptions& options, std::string& method) {
  TGenerationSettings& settings = options.Settings;
  command.add_option("--template", settings.TemplatePath, "Standard configuration file")
      ->required();
  command.add_option("--maclist", settings.MacListPath, "MAC list file")->required();
  command.add_option("--method", method, "Encryption of the device files (default des)")
      ->check(CLI::IsMember({"des", "rc4", "none"}));
  command.add_option("--prefix", settings.FilePrefix, "Text put in front of every file name");
  command.add_option("--key-file", options.KeyFile,
                     "File whose first line is the key ('-': standard input); "
                     "default: the DefaultKey setting");
  command.add_flag("--quiet", options.Quiet, "Print only problems, on standard error");
  command.add_option("--output-dir", settings.OutputFolder,
                     "Folder for the device files (default: the template's folder)");
  command.add_flag("--update", options.Update,
                   "Replace device files whose bytes differ, atomically; leave equal ones");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes one configuration file per IP telephone from a template and a MAC list."};
  app.name("tollvane-cli");
  app.set_version_flag("--version", "tollvane-cli 1.5.2");
  app.require_subcommand(1);

  TGenerateOptions generate;
  std::string generateMethod = "des";
  CLI::App* generateCommand =
      app.add_subcommand("generate", "Write the device files and print the run's log");
  AddGenerateOptions(*generateCommand, generate, generateMethod);
  generateCommand->add_flag("--summary", generate.Summary,
                            "Count files written (with --update: updated and unchanged too), "
                            "lines rejected and files existing, on standard error");

  TGenerateOptions check;
  std::string checkMethod = "des";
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

  TDecryptOptions decrypt;
  std::string decryptMethod;
  CLI::App* decryptCommand =
      app.add_subcommand("decrypt", "Turn one encrypted device file back into its plain bytes");
  decryptCommand->add_option("--method", decryptMethod, "Cipher of the file")
      ->required()
      ->check(CLI::IsMember({"des", "rc4"}));
  decryptCommand->add_option("--key-file", decrypt.KeyFile,
                             "File whose first line is the key ('-': standard input); "
                             "default: the DefaultKey setting");
  decryptCommand->add_option("INPUT", decrypt.Input, "Encrypted device file")->required();
  decryptCommand->add_option("-o,--output", decrypt.Output,
                             "Write here instead of standard output");
  decryptCommand->add_flag("--force", decrypt.Force, "Replace OUTPUT if it exists");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? kExitClean : kExitUsage;
  }

  try {
    if (*generateCommand) {
      generate.Settings.Method = kMethods.at(generateMethod);
      return RunGenerate(generate);
    }
    if (*checkCommand) {
      check.Settings.Method = kMethods.at(checkMethod);
      return RunCheck(check);
    }
    decrypt.Method = kMethods.at(decryptMethod);
    return RunDecrypt(decrypt);
  } catch (const TUsageError& e) {
    std::fprintf(stderr, "tollvane-cli: %s\n", e.Message.c_str());
    return kExitUsage;
  }
}
