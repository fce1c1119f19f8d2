#include "generator/encryption_step.h"

#include "crypto/exceptions.h"

namespace tollvane {

TWriteOutcome EncryptStagedText(TEncryptionMethod method, std::string& staged,
                                const std::string& outputPath, std::string_view keyText,
                                TDeviceFileStore& store) {
  if (!TDeviceFile::Encode(method, staged, keyText)) {
    return {wsTooLong, 0, TDeviceFile::TextLimit(method)};
  }
  const TWriteOutcome outcome = store.Publish(outputPath, staged);
  // A DES file that cannot be created ends the run, as DESEncryptFile's error does.
  if (outcome.Status == wsFailed && MethodRow(method).CreateFailureEndsRun) {
    throw EFCreateError(outputPath, outcome.Error);
  }
  return outcome;
}

}  // namespace tollvane
