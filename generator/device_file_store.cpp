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
  TCopiedFile(TDeviceFileStore& store, const std::string& path, std::string_view bytes)
      : store_(store), path_(path), bytes_(bytes) {}
  TWriteOutcome Name() override { return store_.Publish(path_, bytes_); }

 private:
  TDeviceFileStore& store_;
  std::string path_;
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

std::unique_ptr<TStagedFile> TDeviceFileStore::Stage(const std::string& path,
                                                     std::string_view bytes) {
  return std::make_unique<TCopiedFile>(*this, path, bytes);
}

bool TDiskDeviceFileStore::Exists(const std::string& path) { return PathExists(path); }

TWriteOutcome TDiskDeviceFileStore::Publish(const std::string& path, std::string_view bytes) {
  return Stage(path, bytes)->Name();
}

std::unique_ptr<TStagedFile> TDiskDeviceFileStore::Stage(const std::string& path,
                                                         std::string_view bytes) {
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

bool TDryRunDeviceFileStore::Exists(const std::string& path) {
  return written_.Contains(path) || PathExists(path);
}

TWriteOutcome TDryRunDeviceFileStore::Publish(const std::string& path, std::string_view) {
  if (written_.Contains(path)) return {wsExists};
  if (const int error = CheckCanCreate(path)) return {wsFailed, error};
  written_.Add(path);
  return {};
}

}  // namespace tollvane
