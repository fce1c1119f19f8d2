// RC4 file encryption: writes the "$EN4" format of device_file.h, the four
// bytes "$EN4" followed by the RC4 ciphertext of the plain bytes; nothing else
// (no length, no checksum).
//
// NOT USED BY THE PROGRAMS. Neither tollvane nor tollvane-cli calls it or
// links it: the run encrypts in memory (TDeviceFile) and stores whole files.
// It lives in the library tollvane_crypto_files, which only the tests and the
// fuzz targets link, and keeps its name and behaviour for other callers.
#pragma once

#include <string>
#include <string_view>

namespace tollvane {

// Reads at most the first 3000 bytes of `inFile`, encrypts them under
// `keyText`, and writes "$EN4" and the ciphertext to `outFile`. Returns false,
// writing nothing, when `inFile` cannot be read or `outFile` cannot be created.
bool RC4EncryptFile(const std::string& inFile, const std::string& outFile,
                    std::string_view keyText);

}  // namespace tollvane
