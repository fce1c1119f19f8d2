#include "cli/cipher_command.h"

#include "cli/exit_status.h"
#include "cli/key_source.h"
#include "cli/messages.h"
#include "cli/output_file.h"
#include "crypto/exceptions.h"

namespace tollvane::cli {

namespace {

struct TCipherOptions {
  TEncryptionMethod Method = kDefaultMethod;
  std::string KeyFile;
  std::string Input;
  std::string Output;     // empty: standard output
  bool Force = false;     // write over an existing Output
  bool NoSync = false;    // Output is not synced to disk before the command ends
  TAccessOptions Access;  // --mode, --group of a new or replaced Output
};

// Reads the key, turns the input into the output with `transform`, and writes
// it: all or nothing, never over an existing file without --force. A warning
// of `transform` is said once the output is written, with status 1.
int RunCipherCommand(const TCipherOptions& options, TCipherTransform transform) {
  const TGivenAccess access = CheckedAccess(options.Access);
  const std::string keyText = ReadKeyText(options.KeyFile);
  WarnIfWeakKey(keyText, options.Method);
  if (OutputBlocked(options.Output, options.Force)) {
    PrintFailure(options.Output, kOutputExists);
    return kExitFailed;
  }
  const std::string name = options.Input == "-" ? "standard input" : options.Input;
  std::string bytes;
  std::string warning;
  try {
    bytes = transform(options.Input, options.Method, keyText, warning);
  } catch (const Exception& e) {
    PrintException(e, name);
    return kExitFailed;
  }
  try {
    WriteOutput(options.Output, options.Force, options.NoSync ? smNone : smNow, bytes, access);
  } catch (const Exception& e) {
    PrintException(e, options.Output);
    return kExitFailed;
  }
  if (warning.empty()) return kExitClean;
  PrintFailure(name, warning + " (written all the same)");
  return kExitMessages;
}

class TCipherCommandLine final : public TCommandLine {
 public:
  TCipherCommandLine(CLI::App& command, const TCipherCommand& cipher)
      : command_(command), transform_(cipher.Transform) {
    method_ = command.add_option("--method", methodName_, cipher.MethodHelp)
                  ->type_name(MethodChoice(true));
    command.add_option("--key-file", options_.KeyFile, kKeyFileHelp)->type_name("FILE");
    input_ = command.add_option("INPUT", options_.Input, cipher.InputHelp)->type_name("FILE");
    if (!cipher.InputRequired) input_ = nullptr;
    command.add_option("-o,--output", options_.Output, "Write here ('-' or none: standard output)")
        ->type_name("FILE");
    command.add_flag("--force", options_.Force, "Replace the output file if it exists");
    command.add_flag("--no-sync", options_.NoSync,
                     "Do not wait for the output file to reach the disk");
    AddAccessOptions(command, options_.Access, false);
    command.footer(StatusFooter("Exit status:", cipher.Statuses));
  }

  void CheckOptions() override {
    CheckRequired(command_, {method_});
    if (input_ != nullptr) CheckRequired(command_, {input_});
    options_.Method = MethodOf(methodName_, true);
  }

  int Run() override {
    if (options_.Input.empty()) options_.Input = "-";
    CheckStandardInput({{"--key-file", &options_.KeyFile}, {"INPUT", &options_.Input}});
    if (options_.Output == "-") options_.Output.clear();
    return RunCipherCommand(options_, transform_);
  }

 private:
  CLI::App& command_;
  TCipherTransform transform_;
  TCipherOptions options_;
  std::string methodName_;
  CLI::Option* method_ = nullptr;
  CLI::Option* input_ = nullptr;  // when it is required
};

}  // namespace

std::unique_ptr<TCommandLine> AddCipherOptions(CLI::App& command, const TCipherCommand& cipher) {
  return std::make_unique<TCipherCommandLine>(command, cipher);
}

}  // namespace tollvane::cli
