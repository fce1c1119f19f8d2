// The encryption step of a run: turns a device's staged text into the bytes of
// its device file (crypto/device_file.h) and stores them. The plain text of an
// encrypted file never reaches the disk.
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

// `staged` is consumed (padded and encrypted in place).
TWriteOutcome EncryptStagedText(TEncryptionMethod method, std::string& staged,
                                const std::string& outputPath, std::string_view keyText,
                                TDeviceFileStore& store);

}  // namespace tollvane
