// A device file store in memory, with a fault to inject.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "generator/device_file_store.h"

namespace tollvane::testing {

class TFakeStore final : public TDeviceFileStore {
 public:
  bool Exists(const std::string& path) override { return files.contains(path) || existsOnCheck; }
  TWriteOutcome Publish(const std::string& path, std::string_view bytes) override {
    if (publishError != 0) return TWriteOutcome::FromError(publishError);
    if (files.contains(path)) return {wsExists};
    files[path] = bytes;
    return {};
  }
  int Sync() override {
    filesAtSync.push_back(files.size());
    return syncError;
  }

  std::map<std::string, std::string> files;
  bool existsOnCheck = false;  // Exists() says yes for every path
  int publishError = 0;        // forced error of Publish(), EEXIST for "exists"
  int syncError = 0;           // forced error of Sync()
  std::vector<std::size_t> filesAtSync;  // one per Sync(): how many files stood then
};

}  // namespace tollvane::testing
