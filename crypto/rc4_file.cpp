#include "crypto/rc4_file.h"

#include "crypto/device_file.h"
#include "platform/file_access.h"

namespace tollvane {

bool RC4EncryptFile(const std::string& InFile, const std::string& OutFile,
                    std::string_view KeyText) {
  int error = 0;
  std::string bytes;
  {
    const TFileHandle in = OpenForReading(InFile, error);
    if (error != 0) return false;
    bytes.resize(kRC4FileMaxInput);
    std::size_t got = 0;
    if (ReadFull(in.Get(), bytes.data(), bytes.size(), got) != 0) return false;
    bytes.resize(got);
  }
  TDeviceFile::EncryptPadded(emRC4, bytes, KeyText);
  TFileHandle out = CreateOrTruncate(OutFile, error);
  if (error != 0) return false;
  const bool written = WriteAll(out.Get(), bytes) == 0;
  return out.Close() == 0 && written;
}

}  // namespace tollvane
