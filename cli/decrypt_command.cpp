#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/key_source.h"
#include "cli/messages.h"
#include "cli/terminal_text.h"
#include "crypto/device_file.h"
#include "crypto/exceptions.h"
#include "platform/file_access.h"
#include "platform/new_file.h"
#include "platform/replace_file.h"

namespace tollvane::cli {

namespace {

// Plain text is for its owner alone until told otherwise.
constexpr unsigned kOutputPermissions = 0600;

// The padded text of the device file `input` ("-": standard input), which must
// otherwise be a regular file (a FIFO is not waited on); the bytes are read
// only up to the size of the largest device file of the method.
std::string DecryptDeviceFile(const std::string& input, TEncryptionMethod method,
                              std::string_view keyText) {
  const std::string name = input == "-" ? "standard input" : input;
  int error = 0;
  const TFileHandle file =
      input == "-" ? OpenStandardInput(error) : OpenRegularFileForReading(input, error);
  if (error != 0) throw EStreamError(RegularFileErrorText(error), 0, name);
  std::string bytes;
  error = ReadToEnd(file.Get(), bytes, TDeviceFile::MaxFileSize(method));
  TDeviceFileError decoded = dfTooLarge;
  if (error == 0) {
    decoded = TDeviceFile::Decode(method, bytes, keyText);
  } else if (error != EFBIG) {
    throw EStreamError(ErrorText(error), error, name);
  }
  if (decoded != dfOk) throw ECipherException(TDeviceFile::Describe(decoded, method));
  return bytes;
}

void WriteOutput(const TDecryptOptions& options, std::string_view bytes) {
  if (options.Output.empty()) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
      throw EStreamError("cannot write the output: " + ErrorText(errno), errno, "standard output");
    }
    return;
  }
  // Complete or not at all. A file replaced keeps its owner, group and
  // permission bits; a new one is created 0600.
  int error = 0;
  if (options.Force) {
    error = ReplaceFileAtomically(options.Output, bytes);
    if (error == ENOENT) error = CreateNewFile(options.Output, bytes, kOutputPermissions);
  } else {
    error = CreateNewFile(options.Output, bytes, kOutputPermissions);
    if (error == EEXIST) {
      throw EStreamError("exists already; use --force to replace it", 0, options.Output);
    }
  }
  if (error != 0) throw EStreamError(RegularFileErrorText(error), 0, options.Output);
}

}  // namespace

int RunDecrypt(const TDecryptOptions& options) {
  const std::string keyText = ReadKeyText(options.KeyFile);
  WarnIfWeakKey(keyText, options.Method);
  if (!options.Output.empty() && !options.Force && PathExists(options.Output)) {
    PrintFailure(options.Output, "exists already; use --force to replace it");
    return kExitFailed;
  }
  std::string plain;
  try {
    plain = DecryptDeviceFile(options.Input, options.Method, keyText);
  } catch (const Exception& e) {
    PrintException(e, options.Input == "-" ? "standard input" : options.Input);
    return kExitFailed;
  }
  try {
    WriteOutput(options, plain);
  } catch (const Exception& e) {
    PrintException(e, options.Output);
    return kExitFailed;
  }
  return kExitClean;
}

}  // namespace tollvane::cli
