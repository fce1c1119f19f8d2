#include "generator/device_file_store.h"

#include <cerrno>

#include "platform/file_names.h"
#include "platform/left_temporaries.h"
#include "platform/new_file.h"

namespace tollvane {

std::string SyncFailureReason(int error) {
  return "cannot sync the device files to disk: " + ErrorText(error);
}

TWriteOutcome TWriteOutcome::FromError(int error) {
  if (error == 0) return {};
  if (error == EEXIST) return {wsExists};
  return {wsFailed, error};
}

namespace {

// What the base store stages: the bytes, published when named.
class TCopiedFile final : public TStagedFile {
 public:
  TCopiedFile(TDeviceFileStore& store, const TDeviceFileName& name, std::string_view bytes)
      : store_(store), name_(name), bytes_(bytes) {}
  TWriteOutcome Name() override { return store_.Publish(name_, bytes_); }

 private:
  TDeviceFileStore& store_;
  TDeviceFileName name_;
  std::string bytes_;
};

// A device file on disk without its name, or the error that kept it from
// being written.
class TUnnamedDeviceFile final : public TStagedFile {
 public:
  TUnnamedDeviceFile(const std::string& path, TSyncMode sync) : path_(path), sync_(sync) {}
  TWriteOutcome Name() override {
    if (error_ == 0) error_ = file_.Name(path_, sync_);
    // Whatever stands at the name makes the file one that exists, also where
    // the folder refused the write (a rerun in a folder made read-only).
    if (error_ != 0 && error_ != EEXIST && PathExists(path_)) error_ = EEXIST;
    return TWriteOutcome::FromError(error_);
  }
  int StageError() const override { return error_; }

  TUnnamedFile file_;
  int error_ = 0;

 private:
  std::string path_;
  TSyncMode sync_;
};

}  // namespace

std::unique_ptr<TStagedFile> TDeviceFileStore::Stage(const TDeviceFileName& name,
                                                     std::string_view bytes) {
  return std::make_unique<TCopiedFile>(*this, name, bytes);
}

bool TDiskDeviceFileStore::Exists(const TDeviceFileName& name) { return PathExists(name.Path); }

TWriteOutcome TDiskDeviceFileStore::Publish(const TDeviceFileName& name, std::string_view bytes) {
  return Stage(name, bytes)->Name();
}

std::unique_ptr<TStagedFile> TDiskDeviceFileStore::Stage(const TDeviceFileName& name,
                                                         std::string_view bytes) {
  const std::string& path = name.Path;
  // Where the sync at the end does not reach the files, each is synced
  // before its name; its folder is synced at the end all the same.
  const TSyncMode fileSync = WillWrite(path) ? sync_ : smNow;
  auto staged = std::make_unique<TUnnamedDeviceFile>(path, sync_);
  staged->error_ = StageNewFile(path, bytes, permissions_, group_, fileSync, staged->file_);
  return staged;
}

bool TDiskDeviceFileStore::PublishFindsExisting() const { return NamingFindsExistingFiles(); }

bool TDiskDeviceFileStore::WillWrite(const std::string& path) {
  if (sync_ == smNone) return true;
  const std::lock_guard lock(watching_);
  return fileSystems_.Watch(FolderOf(path));
}

int TDiskDeviceFileStore::RemoveLeftTemporaries(const std::string& folder, const timespec& since) {
  int removed = 0;
  tollvane::RemoveLeftTemporaries(folder, since, removed);  // a folder it cannot list: none
  return removed;
}

int TDiskDeviceFileStore::Sync() {
  const std::lock_guard lock(watching_);
  return fileSystems_.Sync();
}

bool TDryRunDeviceFileStore::Exists(const TDeviceFileName& name) {
  return written_.Contains(name) || PathExists(name.Path);
}

TWriteOutcome TDryRunDeviceFileStore::Publish(const TDeviceFileName& name, std::string_view) {
  if (written_.Contains(name)) return {wsExists};
  if (const int error = CheckCanCreate(name.Path)) return {wsFailed, error};
  written_.Add(name);
  return {};
}

}  // namespace tollvane
