#include "generator/encryption_step.h"

#include "crypto/exceptions.h"

namespace tollvane {

TWriteOutcome EncodeStagedText(TEncryptionMethod method, std::string& staged,
                               std::string_view keyText) {
  if (!TDeviceFile::Encode(method, staged, keyText)) {
    return {wsTooLong, 0, TDeviceFile::TextLimit(method)};
  }
  return {};
}

TWriteOutcome CheckCreated(TEncryptionMethod method, const TWriteOutcome& outcome,
                           const std::string& outputPath) {
  // A DES file that cannot be created ends the run, as DESEncryptFile's error does.
  if (outcome.Status == wsFailed && MethodRow(method).CreateFailureEndsRun) {
    throw EFCreateError(outputPath, outcome.Error);
  }
  return outcome;
}

}  // namespace tollvane
