/*
 * Tells files apart by the device and inode that stat reports, for a path or for standard input.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_names.h"
#include "platform/same_file.h"

namespace tollvane {

namespace {

TFileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

bool IdentifyTarget(const std::string& path, TFileIdentity& identity) {
  struct stat info;
  // stat follows links, so a dangling link counts as leading nowhere, and `identity` stays as it
  // was.
  if (::stat(path.c_str(), &info) != 0) return false;
  identity = IdentityOf(info);
  return true;
}

bool IsStandardInputFile(const std::string& path) {
  struct stat input, named;
  if (::fstat(STDIN_FILENO, &input) != 0 || !S_ISREG(input.st_mode)) return false;
  if (::stat(path.c_str(), &named) != 0) return false;
  return IdentityOf(input) == IdentityOf(named);
}

}  // namespace tollvane
