// encrypt: one plain device file, as generate --method none writes it, to the
// device file of a cipher: the very bytes generate writes for that entry.
#include <cerrno>
#include <string>

#include "cli/cipher_command.h"
#include "cli/exit_status.h"
#include "crypto/exceptions.h"
#include "platform/file_access.h"

namespace tollvane::cli {

namespace {

constexpr TExitStatus kEncryptStatuses[] = {
    {kExitClean, "done"},
    {kExitFailed,
     "the input or the output failed (also its sync to disk), or the text is\n"
     "too long for the cipher"},
    {kExitUsage, "a usage error"},
    {kExitConfig, "the settings file cannot be used (its path and why, on standard error)"},
};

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

}  // namespace

std::unique_ptr<TCommandLine> AddEncryptOptions(CLI::App& command) {
  return AddCipherOptions(command, {"Cipher of the device file",
                                    "Plain device file, as generate --method none writes\nit "
                                    "('-' or none: standard input)",
                                    false, kEncryptStatuses, EncryptPlainFile});
}

}  // namespace tollvane::cli
