// Files that appear whole or not at all, on Windows: the bytes go to a new
// hidden file in the target's folder, and MoveFileExW without
// MOVEFILE_REPLACE_EXISTING gives it its name, failing when anything stands
// there. Both "\" and "/" divide folders. Synced, the file is flushed before
// the move, and the move goes through to the disk (MOVEFILE_WRITE_THROUGH).
#include "platform/new_file.h"

#include <cerrno>
#include <utility>

#include "platform/file_names.h"
#include "platform/windows_files.h"

namespace tollvane {

namespace {

using windows::ErrnoFromWindowsError;
using windows::LastErrno;
using windows::SystemPath;

// Longest path the "\\?\" form takes, in UTF-16 units.
constexpr std::size_t kMaxPathLength = 32767;

// The attribute a new file of `permissions` gets: read-only when its owner may
// not write it.
DWORD AttributesFor(unsigned permissions) {
  return (permissions & 0200) != 0 ? FILE_ATTRIBUTE_ARCHIVE
                                   : FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;
}

}  // namespace

int CheckCanCreate(const std::string& path) {
  const std::string_view folderPart = FolderOf(path);
  const std::wstring folder = SystemPath(FolderName(folderPart));
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
  // Opening the folder for adding a file asks its access list the question.
  const HANDLE handle = ::CreateFileW(folder.c_str(), FILE_ADD_FILE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastErrno();
  DWORD maxName = windows::kMaxNameLength;
  DWORD flags = 0;
  if (!::GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, &maxName, &flags, nullptr, 0)) {
    maxName = windows::kMaxNameLength;
    flags = 0;
  }
  ::CloseHandle(handle);
  if ((flags & FILE_READ_ONLY_VOLUME) != 0) return EROFS;
  const std::size_t nameLength = windows::WideFromUtf8(path.substr(folderPart.size())).size();
  if (nameLength > maxName || windows::NameTooLong(path)) return ENAMETOOLONG;
  if (SystemPath(path).size() >= kMaxPathLength) return ENAMETOOLONG;
  return 0;
}

TUnnamedFile::~TUnnamedFile() { Drop(); }

TUnnamedFile::TUnnamedFile(TUnnamedFile&& other) noexcept : temp_(std::exchange(other.temp_, {})) {}

TUnnamedFile& TUnnamedFile::operator=(TUnnamedFile&& other) noexcept {
  if (this != &other) {
    Drop();
    temp_ = std::exchange(other.temp_, {});
  }
  return *this;
}

void TUnnamedFile::Drop() {
  if (!temp_.empty()) ::DeleteFileW(temp_.c_str());
  temp_.clear();
}

int TUnnamedFile::Name(const std::string& path, TSyncMode) {
  if (temp_.empty()) return EBADF;
  int error = 0;
  if (!::MoveFileExW(temp_.c_str(), SystemPath(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
    error = ErrnoFromWindowsError(::GetLastError());
    ::DeleteFileW(temp_.c_str());
  }
  temp_.clear();
  return error;
}

int StageNewFile(const std::string& path, std::string_view bytes, unsigned permissions, long,
                 TSyncMode sync, TUnnamedFile& file) {
  file.Drop();
  // A name no file system takes fails before anything is written.
  if (windows::NameTooLong(path)) return ENAMETOOLONG;
  std::wstring temp;
  if (const int error = windows::WriteTemporaryFile(
          FolderOf(path), bytes, AttributesFor(permissions), sync != smNone, temp)) {
    return error;
  }
  file.temp_ = std::move(temp);
  return 0;
}

// A move onto a folder's name may answer "access denied" rather than "exists":
// the run looks first.
bool NamingFindsExistingFiles() { return false; }

}  // namespace tollvane
