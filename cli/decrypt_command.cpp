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

// The device file of the plain text in `input` ("-": standard input), which
// must otherwise be a regular file: the method's first line (RC4: "$TXT"), the
// text, padded and encrypted, exactly as generate writes it. The text is read
// only up to the most the method takes.
std::string EncryptPlainFile(const std::string& input, TEncryptionMethod method,
                             std::string_view keyText) {
  const std::string name = input == "-" ? "standard input" : input;
  const TMethodRow& row = MethodRow(method);
  const std::size_t limit = row.TextLimit - row.TextHeader.size();
  int error = 0;
  const TFileHandle file =
      input == "-" ? OpenStandardInput(error) : OpenRegularFileForReading(input, error);
  if (error != 0) throw EStreamError(RegularFileErrorText(error), 0, name);
  std::string plain;
  error = ReadToEnd(file.Get(), plain, limit);
  std::string text(row.TextHeader);
  text += plain;
  if (error == EFBIG || (error == 0 && !TDeviceFile::Encode(method, text, keyText))) {
    throw ECipherException("the configuration is too long for " + std::string(row.DisplayName) +
                           " encryption (max " + std::to_string(limit) + " bytes)");
  }
  if (error != 0) throw EStreamError(ErrorText(error), error, name);
  return text;
}

void WriteOutput(const TDecryptOptions& options, std::string_view bytes) {
  if (options.Output.empty()) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
      throw EStreamError("cannot write the output: " + ErrorText(errno), errno, "standard output");
    }
    return;
  }
  // Complete or not at all. Only a file of one's own is replaced, and it keeps
  // its mode, group and extended attributes (platform/replace_file.h); a new
  // one is created 0600.
  // Synced, the file and its folder entry are on disk before the command ends.
  const TSyncMode sync = options.NoSync ? smNone : smNow;
  int error = 0;
  if (options.Force) {
    error = ReplaceFileAtomically(options.Output, bytes, sync);
    if (error == ENOENT) {
      error = CreateNewFile(options.Output, bytes, kOutputPermissions, kAnyGroup, sync);
    }
  } else {
    error = CreateNewFile(options.Output, bytes, kOutputPermissions, kAnyGroup, sync);
    if (error == EEXIST) {
      throw EStreamError("exists already; use --force to replace it", 0, options.Output);
    }
  }
  if (error != 0) throw EStreamError(RegularFileErrorText(error), 0, options.Output);
}

}  // namespace

namespace {

// Reads the key, turns the input into the output with `transform`, and writes
// it: all or nothing, never over an existing file without --force.
int RunCipherCommand(const TDecryptOptions& options,
                     std::string (*transform)(const std::string&, TEncryptionMethod,
                                              std::string_view)) {
  const std::string keyText = ReadKeyText(options.KeyFile);
  WarnIfWeakKey(keyText, options.Method);
  if (!options.Output.empty() && !options.Force && PathExists(options.Output)) {
    PrintFailure(options.Output, "exists already; use --force to replace it");
    return kExitFailed;
  }
  std::string bytes;
  try {
    bytes = transform(options.Input, options.Method, keyText);
  } catch (const Exception& e) {
    PrintException(e, options.Input == "-" ? "standard input" : options.Input);
    return kExitFailed;
  }
  try {
    WriteOutput(options, bytes);
  } catch (const Exception& e) {
    PrintException(e, options.Output);
    return kExitFailed;
  }
  return kExitClean;
}

}  // namespace

int RunDecrypt(const TDecryptOptions& options) {
  return RunCipherCommand(options, DecryptDeviceFile);
}

int RunEncrypt(const TDecryptOptions& options) {
  return RunCipherCommand(options, EncryptPlainFile);
}

}  // namespace tollvane::cli
