// On Windows each file is flushed before its move (windows_files.h), and the
// move itself goes through to the disk (MOVEFILE_WRITE_THROUGH): nothing is
// left to sync at the end.
#include "platform/file_sync.h"

#include <io.h>
#include <cerrno>

#include "platform/windows_files.h"

namespace tollvane {

int SyncFile(int fd) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  return ::FlushFileBuffers(handle) ? 0 : windows::LastErrno();
}

int SyncFolder(const std::string&) { return 0; }

bool TFileSystemSync::Watch(std::string_view) { return true; }

int TFileSystemSync::Sync() { return 0; }

}  // namespace tollvane
