// The encryption step of a run: pads a device's staged text to whole 8-byte
// blocks, encrypts it in memory and stores the encrypted device file. The
// plain text never reaches the disk.
//
//   DES: the padded text in the DES file format; a staged text over 20000
//        bytes is refused (never cut). A file that cannot be created raises
//        EFCreateError "Cannot create file <path>".
//   RC4: "$EN4" and the RC4 ciphertext of the padded text; a padded text over
//        3000 bytes is refused. A file that cannot be created is reported.
// The key text reaches DES as its first 8 bytes, zero-filled, and RC4 whole.
#pragma once

#include <string>
#include <string_view>

#include "generator/device_file_store.h"
#include "generator/generation_run.h"

namespace tollvane {

enum TEncryptOutcome { eoCreated, eoExists, eoFailed, eoTooLong };

inline TEncryptOutcome OutcomeOf(TPublishResult result) {
  return result == prCreated ? eoCreated : result == prExists ? eoExists : eoFailed;
}

// `Staged` is consumed (padded and encrypted in place).
TEncryptOutcome EncryptStagedText(TEncryptionMethod Method, std::string& Staged,
                                  const std::string& OutputPath, std::string_view KeyText,
                                  TDeviceFileStore& Store);

// The log detail for a text too long for `Method`'s cipher.
std::string TooLongDetail(TEncryptionMethod Method);

}  // namespace tollvane
