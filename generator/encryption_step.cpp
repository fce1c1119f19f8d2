#include "generator/encryption_step.h"

#include "crypto/exceptions.h"

namespace tollvane {

TWriteOutcome EncryptStagedText(TEncryptionMethod Method, std::string& Staged,
                                const std::string& OutputPath, std::string_view KeyText,
                                TDeviceFileStore& Store) {
  if (!TDeviceFile::Encode(Method, Staged, KeyText)) {
    return {wsTooLong, 0, TDeviceFile::TextLimit(Method)};
  }
  const TWriteOutcome outcome = Store.Publish(OutputPath, Staged);
  // A DES file that cannot be created ends the run, as DESEncryptFile's error does.
  if (outcome.Status == wsFailed && MethodRow(Method).CreateFailureEndsRun) {
    throw EFCreateError(OutputPath, outcome.Error);
  }
  return outcome;
}

}  // namespace tollvane
