/*
 * Delivers a command's finished bytes to standard output or to a file, and turns a failed write
 * into an EStreamError that FailureOf can print. OutputBlocked is the early check; WriteOutput
 * decides again when it creates the file.
 */
#include "cli/output_file.h"

#include <cerrno>
#include <cstdio>

#include "crypto/exceptions.h"
#include "platform/file_access.h"
#include "platform/file_names.h"
#include "platform/new_file.h"
#include "platform/replace_file.h"

namespace tollvane::cli {

namespace {

constexpr unsigned kOutputPermissions = 0600;

}  // namespace

bool OutputBlocked(const std::string& path, bool force) {
  return !path.empty() && !force && PathExists(path);
}

void WriteOutput(const std::string& path, bool force, TSyncMode sync, std::string_view bytes,
                 TGivenAccess given) {
  if (path.empty()) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
      throw EStreamError("cannot write the output: " + ErrorText(errno), errno, "standard output");
    }
    return;
  }
  // Below 0 means that no bits were given; 0 itself is a given value.
  const unsigned permissions = given.Permissions >= 0
                                   ? static_cast<unsigned>(given.Permissions) | kExactPermissions
                                   : kOutputPermissions;
  int error = 0;
  if (force) {
    error = ReplaceFileAtomically(path, bytes, sync, {}, given);
    // Nothing is there to replace, so the file is created as without --force.
    if (error == ENOENT) error = CreateNewFile(path, bytes, permissions, given.Group, sync);
  } else {
    error = CreateNewFile(path, bytes, permissions, given.Group, sync);
    // The file can have appeared after OutputBlocked looked.
    if (error == EEXIST) throw EStreamError(std::string(kOutputExists), 0, path);
  }
  // The reason is already in the text; with code 0 FailureOf prints it as it stands.
  if (error != 0) throw EStreamError(RegularFileErrorText(error), 0, path);
}

}  // namespace tollvane::cli
