/*
 * Opens a path only to ask for its volume serial and file index, which also identify the file
 * behind standard input.
 */
#include "platform/file_names.h"
#include "platform/same_file.h"
#include "platform/windows_files.h"

namespace tollvane {

namespace {

bool IdentityOf(HANDLE file, TFileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  // A pipe or a console is not of the disk type and ends here, with `identity` unchanged.
  if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)) {
    return false;
  }
  // The index comes in two halves: high 1 and low 2 make 0x100000002.
  identity = {info.dwVolumeSerialNumber,
              (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

}  // namespace

// Must work for folders too, as NameOneFile compares them; CreateFileW opens one only with
// FILE_FLAG_BACKUP_SEMANTICS.
bool IdentifyTarget(const std::string& path, TFileIdentity& identity) {
  // No access asked for; a reparse point is followed to what it leads to.
  const HANDLE file = ::CreateFileW(windows::SystemPath(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = IdentityOf(file, identity);
  ::CloseHandle(file);
  return known;
}

bool IsStandardInputFile(const std::string& path) {
  TFileIdentity input, named;
  return IdentityOf(::GetStdHandle(STD_INPUT_HANDLE), input) && IdentifyTarget(path, named) &&
         input == named;
}

}  // namespace tollvane
