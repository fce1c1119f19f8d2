// Where device files go. A device file is complete or absent, and an existing
// file is never written over, whatever else happens at the same time.
//
// The disk store writes each file unnamed in its folder (or under a hidden
// temporary name where the file system cannot do that) and links it into
// place only when all its bytes are written: a link never replaces a file, so
// a file created by someone else meanwhile stays, and a process killed in the
// middle leaves no truncated file under a device's name.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tollvane {

enum TPublishResult { prCreated, prExists, prFailed };

class TDeviceFileStore {
 public:
  virtual ~TDeviceFileStore() = default;
  // True when something stands at `path` already (a file, a folder, a link).
  virtual bool Exists(const std::string& path) = 0;
  // Creates `path` holding exactly `bytes`; never replaces what stands there.
  virtual TPublishResult Publish(const std::string& path, std::string_view bytes) = 0;
};

class TDiskDeviceFileStore final : public TDeviceFileStore {
 public:
  bool Exists(const std::string& path) override;
  TPublishResult Publish(const std::string& path, std::string_view bytes) override;

 private:
  TPublishResult PublishNamed(const std::string& folder, const std::string& path,
                              std::string_view bytes);
  bool tmpFileUnsupported_ = false;
};

// Writes nothing: answers as the disk store would for a run that had written
// every file it was asked to. Counts how often each path was asked for.
class TDryRunDeviceFileStore final : public TDeviceFileStore {
 public:
  bool Exists(const std::string& path) override;
  TPublishResult Publish(const std::string& path, std::string_view bytes) override;
  // How often each path was asked for.
  const std::unordered_map<std::string, int>& Requests() const { return requests_; }

 private:
  std::unordered_map<std::string, int> requests_;
  std::unordered_set<std::string> written_;
};

// The folder part of a file path: up to and including its last "/", or "".
std::string_view FolderOf(std::string_view path);

}  // namespace tollvane
