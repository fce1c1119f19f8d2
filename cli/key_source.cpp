#include "cli/key_source.h"

#include <fstream>
#include <iostream>

#include "cli/exit_status.h"
#include "generator/default_key.h"

namespace tollvane::cli {

std::string ReadKeyText(const std::string& keyFile) {
  if (keyFile.empty()) return LoadDefaultKey();
  std::string key;
  if (keyFile == "-") {
    std::getline(std::cin, key);
  } else {
    std::ifstream file(keyFile, std::ios::binary);
    if (!file) throw TUsageError{"cannot read key file " + keyFile};
    std::getline(file, key);
    if (file.bad()) throw TUsageError{"cannot read key file " + keyFile};
  }
  if (!key.empty() && key.back() == '\r') key.pop_back();
  if (key.size() > kMaxKeyLength) {
    throw TUsageError{"the key in " + keyFile + " is longer than 8 characters"};
  }
  return key;
}

}  // namespace tollvane::cli
