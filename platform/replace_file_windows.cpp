// Replacing a file on Windows: the new bytes go to a hidden file beside it,
// which MoveFileExW with MOVEFILE_REPLACE_EXISTING renames over it in one
// step. Readers see the old file or the new one, never a part of either. The
// new file keeps the old one's hidden and system marks; its access list is
// the folder's, as for any new file. Only a regular file is replaced: nothing
// is created where nothing stands, and a folder, a link or a device stays. (ReplaceFileW would keep
// the old access list, but Wine's puts a file in place of a folder.)
#include "platform/replace_file.h"

#include <cerrno>

#include "platform/new_file.h"
#include "platform/windows_files.h"

namespace tollvane {

int ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  if (windows::NameTooLong(path)) return ENAMETOOLONG;
  const std::wstring target = windows::SystemPath(path);
  if (const int error = windows::CheckRegularFile(target)) return error;
  const DWORD old = ::GetFileAttributesW(target.c_str());
  constexpr DWORD kKept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes =
      FILE_ATTRIBUTE_ARCHIVE | (old == INVALID_FILE_ATTRIBUTES ? 0 : old & kKept);
  std::wstring temp;
  if (const int error = windows::WriteTemporaryFile(FolderOf(path), bytes, attributes, temp)) {
    return error;
  }
  // Looked at again just before: what stands there now must still be a file
  // (or nothing, when it was removed meanwhile).
  int error = windows::CheckRegularFile(target);
  if (error == ENOENT) error = 0;
  if (error == 0 && !::MoveFileExW(temp.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = windows::LastErrno();
  }
  if (error != 0) ::DeleteFileW(temp.c_str());
  return error;
}

}  // namespace tollvane
