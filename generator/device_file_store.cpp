#include "generator/device_file_store.h"

#include <cerrno>

#include "platform/new_file.h"

namespace tollvane {

TWriteOutcome TWriteOutcome::FromError(int error) {
  if (error == 0) return {};
  if (error == EEXIST) return {wsExists};
  return {wsFailed, error};
}

bool TDiskDeviceFileStore::Exists(const std::string& path) { return PathExists(path); }

TWriteOutcome TDiskDeviceFileStore::Publish(const std::string& path, std::string_view bytes) {
  WillWrite(path);
  return TWriteOutcome::FromError(CreateNewFile(path, bytes, permissions_, group_, sync_));
}

void TDiskDeviceFileStore::WillWrite(const std::string& path) {
  if (sync_ != smNone) fileSystems_.Watch(FolderOf(path));
}

int TDiskDeviceFileStore::Sync() { return fileSystems_.Sync(); }

bool TDryRunDeviceFileStore::Exists(const std::string& path) {
  return written_.Contains(path) || PathExists(path);
}

TWriteOutcome TDryRunDeviceFileStore::Publish(const std::string& path, std::string_view) {
  if (const int error = CheckCanCreate(path)) return {wsFailed, error};
  written_.Add(path);
  return {};
}

}  // namespace tollvane
