// The log file on Windows: a hidden file beside the name, moved into place at
// the end (MoveFileExW: without MOVEFILE_REPLACE_EXISTING for a new log).
#include "platform/log_file.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_access.h"
#include "platform/file_names.h"
#include "platform/windows_files.h"

namespace tollvane {

namespace {

using windows::LastErrno;
using windows::SystemPath;

// Returns 0 with `kind` set, or an error number with `kind` left as it was. The cheap attribute
// checks come first, and the target is opened only when they leave the question open.
int Look(const std::wstring& target, TLogTargetKind& kind) {
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const int error = LastErrno();
    if (error != ENOENT) return error;
    kind = ltNothing;
    return 0;
  }
  // Tested before the folder bit, since a junction or a link to a folder carries both attributes
  // and would otherwise pass as ltFolder.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    kind = ltSymbolicLink;
    return 0;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    kind = ltFolder;
    return 0;
  }
  // A device name ("NUL", "COM1") has attributes too; only a disk file is regular.
  const HANDLE file =
      ::CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrno();
  const DWORD type = ::GetFileType(file);
  const bool disk = type == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = disk && ::GetFileInformationByHandle(file, &info) != 0;
  // Read before CloseHandle, which may overwrite the thread's last error.
  const int error = disk && !known ? LastErrno() : 0;
  ::CloseHandle(file);
  if (!disk) {
    kind = type == FILE_TYPE_PIPE ? ltFifo : ltDevice;  // a named pipe is Windows' FIFO
    return 0;
  }
  if (error != 0) return error;
  const int own = windows::CheckOwnFile(target);
  if (own == kOwnedByAnotherUser) {
    kind = ltAnotherUsers;
    return 0;
  }
  if (own != 0) return own;
  kind = info.nNumberOfLinks > 1 ? ltHardLinked : ltOwnFile;
  return 0;
}

}  // namespace

int LookAtLogTarget(const std::string& path, TLogTargetKind& kind) {
  if (windows::NameTooLong(path)) return ENAMETOOLONG;
  return Look(SystemPath(path), kind);
}

TLogFile::~TLogFile() { Drop(); }

// Closes before deleting: the stream's handle was opened without FILE_SHARE_DELETE, so DeleteFileW
// would fail while it is open. With nothing held it does nothing, so it may be called repeatedly.
void TLogFile::Drop() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temp_.empty()) ::DeleteFileW(temp_.c_str());
  temp_.clear();
}

int TLogFile::Open(const std::string& path, TLogTargetKind& kind) {
  Drop();
  if (const int error = LookAtLogTarget(path, kind)) return error;
  if (IsRefused(kind)) return kLogTargetRefused;
  path_ = path;
  // Remembered for `Name`, which replaces a file only if one of the user's own already stood there
  // now.
  replaces_ = kind == ltOwnFile;
  // An empty hidden file, then opened again for the stream.
  if (const int error =
          windows::WriteTemporaryFile(FolderOf(path), {}, FILE_ATTRIBUTE_HIDDEN, false, temp_)) {
    temp_.clear();
    return error;
  }
  const HANDLE file = ::CreateFileW(temp_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const int error = LastErrno();
    Drop();
    return error;
  }
  // From here the descriptor owns the handle, and after _fdopen the stream owns the descriptor, so
  // each failure path closes only the outermost owner.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(file);
    Drop();
    return EMFILE;
  }
  stream_ = ::_fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    ::_close(fd);
    Drop();
    return error;
  }
  return 0;
}

// Ends the stream whatever happens. A flush, sync or close error does not stop the move, but is
// returned ahead of any naming error.
int TLogFile::Name(TSyncMode sync, TLogTargetKind& kind) {
  if (stream_ == nullptr) return EBADF;
  int error = std::fflush(stream_) == 0 ? 0 : errno;
  if (error == 0 && sync != smNone) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream_)));
    // Reaches only what the system holds, hence the fflush of the stream's own buffer before it.
    if (!::FlushFileBuffers(handle)) error = LastErrno();
  }
  if (std::fclose(stream_) != 0 && error == 0) error = errno;
  stream_ = nullptr;

  const std::wstring target = SystemPath(path_);
  int named = Look(target, kind);
  if (named == 0 && IsRefused(kind)) named = kLogTargetRefused;
  // For example, `Open` found ltNothing, so `replaces_` is false; an ltOwnFile here appeared since
  // and is kept.
  if (named == 0 && kind == ltOwnFile && !replaces_) named = EEXIST;  // put there meanwhile
  // The move keeps attributes, so without this the finished log would stay hidden.
  if (named == 0 && !::SetFileAttributesW(temp_.c_str(), FILE_ATTRIBUTE_ARCHIVE)) {
    named = LastErrno();
  }
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (kind == ltOwnFile ? MOVEFILE_REPLACE_EXISTING : 0);
  if (named == 0 && !::MoveFileExW(temp_.c_str(), target.c_str(), flags)) named = LastErrno();
  // The hidden name is gone after the move; on failure `temp_` stays set and `Drop` deletes that
  // file.
  if (named == 0) temp_.clear();
  Drop();
  return error != 0 ? error : named;
}

}  // namespace tollvane
