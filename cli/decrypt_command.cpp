// decrypt: one encrypted device file back to its plain bytes, padding and all.
#include <cerrno>
#include <string>

#include "cli/cipher_command.h"
#include "cli/exit_status.h"
#include "crypto/exceptions.h"
#include "platform/file_access.h"

namespace tollvane::cli {

namespace {

constexpr TExitStatus kDecryptStatuses[] = {
    {kExitClean, "done"},
    {kExitMessages,
     "done, but the RC4 text does not end in CR LF as padding does: cut short\n"
     "(or a wrong key)"},
    {kExitFailed,
     "the input or the output failed (also its sync to disk), the key was\n"
     "wrong, or the file is in no valid format"},
    {kExitUsage, "a usage error"},
    {kExitConfig, "the settings file cannot be used (its path and why, on standard error)"},
};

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

}  // namespace

std::unique_ptr<TCommandLine> AddDecryptOptions(CLI::App& command) {
  return AddCipherOptions(
      command, {"Cipher of the file", "Encrypted device file ('-': standard\ninput)", true,
                kDecryptStatuses, DecryptDeviceFile});
}

}  // namespace tollvane::cli
