// The encryption step of a run: turns a device's staged text into the bytes of
// its device file (crypto/device_file.h). The plain text of an encrypted file
// never reaches the disk.
//
// A text longer than the method takes is refused (wsTooLong), never cut. A DES
// file that cannot be created raises EFCreateError "Cannot create file <path>",
// which ends the run; the other methods report the failure and the run goes on.
#pragma once

#include <string>
#include <string_view>

#include "crypto/device_file.h"
#include "generator/device_file_store.h"

namespace tollvane {

// Pads and encrypts `staged` in place: wsWritten when it is ready for the
// store, wsTooLong (with the method's limit) when the method does not take it.
TWriteOutcome EncodeStagedText(TEncryptionMethod method, std::string& staged,
                               std::string_view keyText);

// Takes what the store answered for `outputPath`: raises EFCreateError where
// a failure ends the run (DES), else gives the outcome back.
TWriteOutcome CheckCreated(TEncryptionMethod method, const TWriteOutcome& outcome,
                           const std::string& outputPath);

}  // namespace tollvane
