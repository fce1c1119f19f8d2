#include "platform/file_sync.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tollvane {

namespace {

TFileHandle OpenFolder(std::string_view folder) {
  const std::string name = folder.empty() ? "." : std::string(folder);
  return TFileHandle(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

void TFileSystemSync::Watch(std::string_view folder) {
  for (const TWatched& w : watched_) {
    if (w.Folder == folder) return;
  }
  TFileHandle handle = OpenFolder(folder);
  // A folder that may be written but not read; nothing is written into one
  // that cannot be found.
  const bool wholeSystem = !handle.IsOpen() && (errno == EACCES || errno == EPERM);
  watched_.push_back({std::string(folder), std::move(handle), wholeSystem});
}

int TFileSystemSync::Sync() {
  int error = 0;
  bool wholeSystem = false;
  for (const TWatched& w : watched_) {
#ifdef __linux__
    if (w.Handle.IsOpen()) {
      if (::syncfs(w.Handle.Get()) != 0 && error == 0) error = errno;
      continue;
    }
#endif
    wholeSystem = wholeSystem || w.WholeSystem || w.Handle.IsOpen();
  }
  if (wholeSystem) ::sync();
  return error;
}

}  // namespace tollvane
