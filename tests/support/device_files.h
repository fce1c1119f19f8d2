// What tests of whole runs share: MAC addresses of made-up telephones, the
// log's "exists" detail, and reading an encrypted device file back with the
// library's own ciphers (each checked against OpenSSL in the cipher tests).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/des.h"
#include "crypto/des_file.h"
#include "crypto/rc4.h"
#include "crypto/stream.h"

namespace tollvane::testing {

inline const std::string kExistsDetail =
    " >>> New Configuration File exist, Maybe duplicate MAC address in the input file !!!\r\n";

// The MAC address of made-up telephone number i.
inline std::string TestMac(int i) {
  char mac[16];
  std::snprintf(mac, sizeof mac, "0004F2%06X", i);
  return mac;
}

// The plain bytes of a device file: DES per its file format, RC4 behind
// "$EN4" ("<no $EN4>" when the header is missing), "none" as they are.
inline std::string DecryptDeviceFile(std::string_view method, std::string bytes,
                                     std::string_view key) {
  if (method == "none") return bytes;
  if (method == "rc4") {
    if (!bytes.starts_with(kRC4FileHeader)) return "<no $EN4>";
    bytes.erase(0, kRC4FileHeader.size());
    TRC4Context context;
    InitEncryptRC4(context, {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
    EncryptRC4(context, {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()});
    return bytes;
  }
  TMemoryStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  TMemoryStream out;
  DESEncryptStream(in, out, DESKeyFromText(key), false);
  return {out.Bytes().begin(), out.Bytes().end()};
}

}  // namespace tollvane::testing
