// A device file store in memory, with a fault to inject.
#pragma once

#include <map>
#include <string>

#include "generator/device_file_store.h"

namespace tollvane::testing {

class TFakeStore final : public TDeviceFileStore {
 public:
  bool Exists(const std::string& path) override { return files.contains(path) || existsOnCheck; }
  TPublishResult Publish(const std::string& path, std::string_view bytes) override {
    if (publishResult != prCreated) return publishResult;
    if (files.contains(path)) return prExists;
    files[path] = bytes;
    return prCreated;
  }

  std::map<std::string, std::string> files;
  bool existsOnCheck = false;                // Exists() says yes for every path
  TPublishResult publishResult = prCreated;  // forced answer of Publish()
};

}  // namespace tollvane::testing
