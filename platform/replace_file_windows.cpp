// Replacing a file on Windows: the new bytes go to a hidden file beside it,
// which MoveFileExW with MOVEFILE_REPLACE_EXISTING renames over it in one
// step. Readers see the old file or the new one, never a part of either. The
// new file keeps the old one's hidden and system marks and its security
// descriptor: the owner stays and the access list (DACL) is copied; where
// that cannot be done the old file stays and the reason is returned. Only a
// regular file of one's own is replaced: nothing is created where nothing
// stands, and a folder, a link, a device or another user's file stays.
// (ReplaceFileW would keep the old access list, but Wine's puts a file in
// place of a folder.)
#include "platform/replace_file.h"

#include <cerrno>

#include "platform/file_names.h"
#include "platform/windows_files.h"

namespace tollvane {

namespace {

void (*beforeLastLook)(const std::string&) = nullptr;

// 0 for a regular file of one's own at `target`; ENOENT, EISDIR, EINVAL,
// kOwnedByAnotherUser or the system's error otherwise.
int CheckOwnRegularFile(const std::wstring& target) {
  if (const int error = windows::CheckRegularFile(target)) return error;
  return windows::CheckOwnFile(target);
}

}  // namespace

void SetBeforeLastLookForTesting(void (*hook)(const std::string& path)) { beforeLastLook = hook; }

int ReplaceFileAtomically(const std::string& path, std::string_view bytes, TSyncMode sync,
                          const TReplacementLimit&, TGivenAccess /*given*/) {
  if (windows::NameTooLong(path)) return ENAMETOOLONG;
  const std::wstring target = windows::SystemPath(path);
  if (const int error = CheckOwnRegularFile(target)) return error;
  const DWORD old = ::GetFileAttributesW(target.c_str());
  constexpr DWORD kKept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes =
      FILE_ATTRIBUTE_ARCHIVE | (old == INVALID_FILE_ATTRIBUTES ? 0 : old & kKept);
  std::wstring temp;
  if (const int error =
          windows::WriteTemporaryFile(FolderOf(path), bytes, attributes, sync != smNone, temp)) {
    return error;
  }
  int error = windows::CopySecurity(target, temp);
  if (error == 0 && beforeLastLook != nullptr) beforeLastLook(path);
  // Looked at again just before: what stands there now must still be a file
  // of one's own (or nothing, when it was removed meanwhile).
  if (error == 0) error = CheckOwnRegularFile(target);
  if (error == ENOENT) error = 0;
  if (error == 0 && !::MoveFileExW(temp.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = windows::LastErrno();
  }
  if (error != 0) ::DeleteFileW(temp.c_str());
  return error;
}

}  // namespace tollvane
