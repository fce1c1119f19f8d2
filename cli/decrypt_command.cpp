#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/key_source.h"
#include "cli/messages.h"
#include "cli/output_file.h"
#include "cli/terminal_text.h"
#include "crypto/device_file.h"
#include "crypto/exceptions.h"
#include "platform/file_access.h"

namespace tollvane::cli {

namespace {

// The padded text of the device file `input` ("-": standard input), which must
// otherwise be a regular file (a FIFO is not waited on); the bytes are read
// only up to the size of the largest device file of the method. `warning`
// says why a text decrypted looks cut short (TDeviceFile::EndsAsPadded).
std::string DecryptDeviceFile(const std::string& input, TEncryptionMethod method,
                              std::string_view keyText, std::string& warning) {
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
  if (!TDeviceFile::EndsAsPadded(method, bytes)) warning = MethodRow(method).BadEndingText;
  return bytes;
}

// The device file of the plain text in `input` ("-": standard input), which
// must otherwise be a regular file: the method's first line (RC4: "$TXT"), the
// text, padded and encrypted, exactly as generate writes it. The text is read
// only up to the most the method takes.
std::string EncryptPlainFile(const std::string& input, TEncryptionMethod method,
                             std::string_view keyText, std::string& /*warning*/) {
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
    throw ECipherException(TooLongReason(&row, limit));
  }
  if (error != 0) throw EStreamError(ErrorText(error), error, name);
  return text;
}

// Reads the key, turns the input into the output with `transform`, and writes
// it: all or nothing, never over an existing file without --force. A warning
// of `transform` is said once the output is written, with status 1.
int RunCipherCommand(const TDecryptOptions& options,
                     std::string (*transform)(const std::string&, TEncryptionMethod,
                                              std::string_view, std::string&)) {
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

}  // namespace

int RunDecrypt(const TDecryptOptions& options) {
  return RunCipherCommand(options, DecryptDeviceFile);
}

int RunEncrypt(const TDecryptOptions& options) {
  return RunCipherCommand(options, EncryptPlainFile);
}

}  // namespace tollvane::cli
