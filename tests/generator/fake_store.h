// A device file store in memory, with a fault to inject.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "generator/device_file_store.h"

namespace tollvane::testing {

class TFakeStore final : public TDeviceFileStore {
 public:
  // Exists may run on workers beside Publish (where PublishFindsExisting).
  bool Exists(const TDeviceFileName& name) override {
    const std::lock_guard lock(mutex_);
    return files.contains(name.Path) || existsOnCheck;
  }
  TWriteOutcome Publish(const TDeviceFileName& name, std::string_view bytes) override {
    const std::string& path = name.Path;
    const std::lock_guard lock(mutex_);
    if (publishError != 0 && (failingPath.empty() || path == failingPath)) {
      published.push_back(path);
      return TWriteOutcome::FromError(publishError);
    }
    if (files.contains(path)) return {wsExists};
    published.push_back(path);
    files[path] = bytes;
    return {};
  }
  // Staging takes its own time for each name when `shuffleStages`, so that
  // files staged on several threads come back out of their order.
  std::unique_ptr<TStagedFile> Stage(const TDeviceFileName& name, std::string_view bytes) override {
    if (stageError) throw std::bad_alloc();
    if (shuffleStages) {
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::hash<std::string>{}(name.Path) % 500));
    }
    return TDeviceFileStore::Stage(name, bytes);
  }
  bool PublishFindsExisting() const override { return findsExisting; }
  int Sync() override {
    filesAtSync.push_back(files.size());
    return syncError;
  }

  std::map<std::string, std::string> files;
  bool existsOnCheck = false;  // Exists() says yes for every path
  int publishError = 0;        // forced error of Publish(), EEXIST for "exists"
  std::string failingPath;     // the one path publishError is for; empty: every path
  bool shuffleStages = false;
  bool findsExisting = false;  // Publish answers for what exists: the run need not look first
  bool stageError = false;     // Stage() raises std::bad_alloc, as when memory runs out
  std::vector<std::string> published;    // the paths Publish() wrote or failed to, in order
  int syncError = 0;                     // forced error of Sync()
  std::vector<std::size_t> filesAtSync;  // one per Sync(): how many files stood then

 private:
  std::mutex mutex_;  // files and published, while a run is on
};

}  // namespace tollvane::testing
