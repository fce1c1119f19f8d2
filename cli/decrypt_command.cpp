#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/key_source.h"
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

// The padded text of the device file `input`, which must be a regular file
// (a FIFO is not waited on); the bytes are read only up to the size of the
// largest device file of the method.
std::string DecryptDeviceFile(const std::string& input, TEncryptionMethod method,
                              std::string_view keyText) {
  int error = 0;
  const TFileHandle file = OpenRegularFileForReading(input, error);
  if (error != 0) {
    throw EStreamError("Cannot open file " + input + ": " + RegularFileErrorText(error), error);
  }
  std::string bytes;
  error = ReadToEnd(file.Get(), bytes, TDeviceFile::MaxFileSize(method));
  TDeviceFileError decoded = dfTooLarge;
  if (error == 0) {
    decoded = TDeviceFile::Decode(method, bytes, keyText);
  } else if (error != EFBIG) {
    throw EStreamError("Cannot read file " + input + ": " + ErrorText(error), error);
  }
  if (decoded != dfOk) throw ECipherException(TDeviceFile::Describe(decoded, method));
  return bytes;
}

void WriteOutput(const TDecryptOptions& options, std::string_view bytes) {
  if (options.Output.empty()) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
      throw EStreamError("Cannot write to standard output");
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
      throw EStreamError(options.Output + " exists already; use --force to replace it");
    }
  }
  if (error != 0) {
    throw EStreamError("Cannot create file " + options.Output + ": " + RegularFileErrorText(error),
                       error);
  }
}

}  // namespace

int RunDecrypt(const TDecryptOptions& options) {
  const std::string keyText = ReadKeyText(options.KeyFile);
  WarnIfWeakKey(keyText);
  if (!options.Output.empty() && !options.Force && PathExists(options.Output)) {
    PrintError(options.Output + " exists already; use --force to replace it");
    return kExitFailed;
  }
  try {
    WriteOutput(options, DecryptDeviceFile(options.Input, options.Method, keyText));
  } catch (const Exception& e) {
    PrintError(options.Input + ": " + e.what());
    return kExitFailed;
  }
  return kExitClean;
}

}  // namespace tollvane::cli
