/*
 * Encrypts the start of one file into another through memory, unpadded, so a length that is no
 * multiple of 8 is kept.
 */
#include "crypto/rc4_file.h"

#include "crypto/device_file.h"
#include "platform/file_access.h"

namespace tollvane {

bool RC4EncryptFile(const std::string& inFile, const std::string& outFile,
                    std::string_view keyText) {
  int error = 0;
  std::string bytes;
  {
    const TFileHandle in = OpenForReading(inFile, error);
    if (error != 0) return false;
    bytes.resize(kRC4FileMaxInput);
    std::size_t got = 0;
    if (ReadFull(in.Get(), bytes.data(), bytes.size(), got) != 0) return false;
    bytes.resize(got);
  }
  TDeviceFile::EncryptPadded(emRC4, bytes, keyText);
  TFileHandle out = CreateOrTruncate(outFile, error);
  if (error != 0) return false;
  const bool written = WriteAll(out.Get(), bytes) == 0;
  // Close stands first so that it runs after a failed write too, and its own error counts.
  return out.Close() == 0 && written;
}

}  // namespace tollvane
