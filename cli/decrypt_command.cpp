#include <cerrno>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/key_source.h"
#include "crypto/device_file.h"
#include "crypto/exceptions.h"
#include "generator/device_file_store.h"
#include "platform/file_access.h"

namespace tollvane::cli {

namespace {

// The padded text of the device file `input`; the bytes are read only up to
// the size of the largest device file of the method.
std::string DecryptDeviceFile(const std::string& input, TEncryptionMethod method,
                              std::string_view keyText) {
  int error = 0;
  const TFileHandle file = OpenForReading(input, error);
  if (error != 0) throw EFOpenError(input, error);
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
  TDiskDeviceFileStore store;
  if (options.Force) {
    // Complete or not at all: a temporary file beside it, moved over it.
    const std::string temp = options.Output + ".tollvane-" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    if (store.Publish(temp, bytes).Status != wsWritten ||
        ::rename(temp.c_str(), options.Output.c_str()) != 0) {
      ::unlink(temp.c_str());
      throw EFCreateError(options.Output);
    }
    return;
  }
  const TWriteOutcome outcome = store.Publish(options.Output, bytes);
  switch (outcome.Status) {
    case wsWritten:
      return;
    case wsExists:
      throw EStreamError(options.Output + " exists already; use --force to replace it");
    case wsFailed:
    case wsTooLong:
    case wsUpdated:  // not from the disk store
    case wsUnchanged:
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
      std::fprintf(stderr, "tollvane-cli: %s exists already; use --force to replace it\n",
                   options.Output.c_str());
      return kExitFailed;
    }
  }
  try {
    WriteOutput(options, DecryptDeviceFile(options.Input, options.Method, keyText));
  } catch (const Exception& e) {
    std::fprintf(stderr, "tollvane-cli: %s: %s\n", options.Input.c_str(), e.what());
    return kExitFailed;
  }
  return kExitClean;
}

}  // namespace tollvane::cli
