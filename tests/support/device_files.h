// What tests of whole runs share: MAC addresses of made-up telephones, the
// log's "exists" detail, the plain text a device file holds, and reading an
// encrypted device file back with the library's own device file format (its
// ciphers are checked against OpenSSL in the cipher tests).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "crypto/device_file.h"
#include "crypto/padding.h"

namespace tollvane::testing {

inline const std::string kExistsDetail =
    " >>> New Configuration File exist, Maybe duplicate MAC address in the input file !!!\r\n";

// The MAC address of made-up telephone number i.
inline std::string TestMac(int i) {
  char mac[16];
  std::snprintf(mac, sizeof mac, "0004F2%06X", i);
  return mac;
}

inline TEncryptionMethod MethodNamed(std::string_view method) { return FindMethod(method)->Method; }

// What a device file of `method` ("des", "rc4", "none") with the plain text
// `text` decrypts to (or holds, without a cipher).
inline std::string ExpectedPlain(std::string_view method, const std::string& text) {
  const TMethodRow& row = *FindMethod(method);
  if (!row.HasCipher()) return text;
  return PadPlainText(std::string(row.TextHeader) + text);
}

// The padded text of a device file of `method` ("des", "rc4", "none"), or
// "<" + the decoding error + ">" when it is no such device file.
inline std::string DecryptDeviceFile(std::string_view method, std::string bytes,
                                     std::string_view key) {
  const TEncryptionMethod m = MethodNamed(method);
  const TDeviceFileError error = TDeviceFile::Decode(m, bytes, key);
  return error == dfOk ? bytes : "<" + TDeviceFile::Describe(error, m) + ">";
}

}  // namespace tollvane::testing
