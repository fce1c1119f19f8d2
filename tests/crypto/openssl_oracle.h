// OpenSSL's DES in ECB mode: the independent oracle of the DES tests (never
// part of the product).
#pragma once

#include <openssl/des.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "crypto/des.h"

namespace tollvane::testing {

// OpenSSL's DES in ECB mode over the whole blocks of `data`.
inline std::vector<std::uint8_t> OpenSSLECB(const TKey64& key, std::vector<std::uint8_t> data,
                                            bool encrypt) {
  DES_key_schedule schedule;
  DES_cblock cblock;
  std::copy(key.begin(), key.end(), cblock);
  DES_set_key_unchecked(&cblock, &schedule);
  for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
    auto* block = reinterpret_cast<DES_cblock*>(data.data() + i);
    DES_ecb_encrypt(block, block, &schedule, encrypt ? DES_ENCRYPT : DES_DECRYPT);
  }
  return data;
}

}  // namespace tollvane::testing
