#include "platform/file_sync.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif
#include <unistd.h>

#include "platform/file_names.h"

namespace tollvane {

namespace {

TFileHandle OpenFolder(std::string_view folder) {
  const std::string name = FolderName(folder);
  return TFileHandle(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Whether one syncfs of the file system of `folder` writes back everything
// written there: the types whose sync covers their data and metadata.
// Unknown, or not to be asked: no.
bool SyncfsCovers(std::string_view folder) {
#ifndef __linux__
  (void)folder;
  return false;
#else
  struct statfs info;
  const std::string name = FolderName(folder);
  if (::statfs(name.c_str(), &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0xF2F52010:  // F2FS
    case 0x01021994:  // tmpfs: nothing to reach
      return true;
    default:
      return false;
  }
#endif
}

}  // namespace

int SyncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int SyncFolder(const std::string& folder) {
  const TFileHandle handle = OpenFolder(folder);
  return handle.IsOpen() ? SyncFile(handle.Get()) : errno;
}

bool TFileSystemSync::Watch(std::string_view folder) {
  for (const TWatched& w : watched_) {
    if (w.Folder == folder) return w.Covered;
  }
  TFileHandle handle = OpenFolder(folder);
  // A folder that may be written but not read; nothing is written into one
  // that cannot be found.
  const bool wholeSystem = !handle.IsOpen() && (errno == EACCES || errno == EPERM);
  watched_.push_back({std::string(folder), std::move(handle), wholeSystem, SyncfsCovers(folder)});
  return watched_.back().Covered;
}

int TFileSystemSync::Sync() {
  int error = 0;
  bool wholeSystem = false;
  for (const TWatched& w : watched_) {
#ifdef __linux__
    if (w.Handle.IsOpen()) {
      if (::syncfs(w.Handle.Get()) != 0 && error == 0) error = errno;
      if (const int failed = w.Covered ? 0 : SyncFile(w.Handle.Get()); failed != 0 && error == 0) {
        error = failed;
      }
      continue;
    }
#endif
    wholeSystem = wholeSystem || w.WholeSystem || w.Handle.IsOpen();
  }
  if (wholeSystem) ::sync();
  return error;
}

}  // namespace tollvane
