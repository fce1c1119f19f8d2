// What decrypt and encrypt share: the same options (a cipher, a key, one input
// and one output), the key read and checked, and the output written all or
// nothing, never over an existing file without --force. Each command gives
// the help of its method and input, its exit statuses and the transform of
// its input (cli/decrypt_command.cpp, cli/encrypt_command.cpp).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "crypto/device_file.h"

namespace tollvane::cli {

// The bytes to write made from the file `input` ("-": standard input);
// `warning` says why they look wrong though they are written (status 1).
// Throws an Exception (crypto/exceptions.h) when there are none.
using TCipherTransform = std::string (*)(const std::string& input, TEncryptionMethod method,
                                         std::string_view keyText, std::string& warning);

// What tells decrypt and encrypt apart.
struct TCipherCommand {
  const char* MethodHelp;
  const char* InputHelp;
  bool InputRequired;  // else standard input where INPUT is not given
  std::span<const TExitStatus> Statuses;
  TCipherTransform Transform;
};

// Adds the options of a cipher command, its help and its statuses to `command`.
std::unique_ptr<TCommandLine> AddCipherOptions(CLI::App& command, const TCipherCommand& cipher);

}  // namespace tollvane::cli
