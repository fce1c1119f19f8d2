#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/key_source.h"
#include "cli/messages.h"
#include "crypto/device_file.h"
#include "crypto/exceptions.h"
#include "generator/device_file_store.h"
#include "platform/file_access.h"
#include "platform/replace_file.h"

namespace tollvane::cli {

namespace {

// The padded text of the device file `input` ("-": standard input); the bytes
// are read only up to the size of the largest device file of the method.
std::string DecryptDeviceFile(const std::string& input, TEncryptionMethod method,
                              std::string_view keyText) {
  int error = 0;
  const TFileHandle file = input == "-" ? OpenStandardInput(error) : OpenForReading(input, error);
  std::string bytes;
  if (error == 0) error = ReadToEnd(file.Get(), bytes, TDeviceFile::MaxFileSize(method));
  TDeviceFileError decoded = dfTooLarge;
  if (error == 0) {
    decoded = TDeviceFile::Decode(method, bytes, keyText);
  } else if (error != EFBIG) {
    throw EStreamError(ErrorText(error), error, input == "-" ? "standard input" : input);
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
  if (options.Force) {
    // Complete or not at all: the old file stays until the new one takes its place.
    if (const int error = ReplaceFileAtomically(options.Output, bytes)) {
      throw EFCreateError(options.Output, error);
    }
    return;
  }
  TDiskDeviceFileStore store;
  const TWriteOutcome outcome = store.Publish(options.Output, bytes);
  switch (outcome.Status) {
    case wsWritten:
      return;
    case wsExists:
      throw EStreamError("exists already; use --force to replace it", 0, options.Output);
    case wsFailed:
    case wsTooLong:
      break;
  }
  throw EFCreateError(options.Output, outcome.Error);
}

}  // namespace

int RunDecrypt(const TDecryptOptions& options) {
  const std::string keyText = ReadKeyText(options.KeyFile);
  if (!options.Output.empty() && !options.Force) {
    TDiskDeviceFileStore store;
    if (store.Exists(options.Output)) {
      PrintFailure(options.Output, "exists already; use --force to replace it");
      return kExitFailed;
    }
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
