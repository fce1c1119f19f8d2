// The device file format both ways, over arbitrary bytes and keys.
//
// Input: byte 0 holds the method (bits 0-1: DES, RC4, none) and the key length
// (bits 4-7, at most 8); the key bytes follow, then the data. Checks:
//   - decoding the data as a device file never fails other than with one of
//     the format's errors, and what it decodes encrypts back to the same bytes;
//   - the data taken as a staged text (behind the "$TXT" line for RC4) encodes
//     exactly when it fits the method's limit, and decodes to its padded form.
#include <string>

#include "crypto/device_file.h"
#include "crypto/padding.h"
#include "fuzz/fuzz_check.h"

using namespace tollvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input = fuzz::AsText(data, size);
  const auto method = static_cast<TEncryptionMethod>(std::min(data[0] & 3, 2));
  const std::size_t keyLength = std::min<std::size_t>(data[0] >> 4, 8);
  input.remove_prefix(1);
  const std::string key(input.substr(0, keyLength));
  input.remove_prefix(std::min(keyLength, input.size()));

  // Decoding arbitrary bytes.
  std::string bytes(input);
  const TDeviceFileError error = TDeviceFile::Decode(method, bytes, key);
  FUZZ_CHECK(error >= dfOk && error <= dfTooLarge);
  if (error == dfOk && method != emNone) {
    FUZZ_CHECK(input.size() <= TDeviceFile::MaxFileSize(method));
    FUZZ_CHECK(bytes.size() % 8 == 0);  // a device text is whole blocks
    TDeviceFile::EncryptPadded(method, bytes, key);
    FUZZ_CHECK(bytes == input);
  }

  // A round trip of the data as staged text.
  const std::string staged =
      (method == emRC4 ? std::string(kRC4TextHeader) : "") + std::string(input);
  std::string text = staged;
  const bool fits = method == emNone || staged.size() <= TDeviceFile::TextLimit(method);
  FUZZ_CHECK(TDeviceFile::Encode(method, text, key) == fits);
  if (!fits) {
    FUZZ_CHECK(text == staged);
    return 0;
  }
  FUZZ_CHECK(method == emNone || text.size() <= TDeviceFile::MaxFileSize(method));
  FUZZ_CHECK(TDeviceFile::Decode(method, text, key) == dfOk);
  // Only padding is ever cut, at the most an RC4 file carries.
  FUZZ_CHECK(text == (method == emNone
                          ? staged
                          : PadPlainText(staged).substr(
                                0, method == emRC4 ? kRC4FileMaxInput : std::string::npos)));
  return 0;
}
