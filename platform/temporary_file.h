// Hidden temporary files, created in the folder of the file they will become,
// so that renaming or linking them into place never crosses a file system.
//
// The name is ".tollvane-<16 hex digits>.tmp": 64 bits from the system's
// random source (getrandom; BCryptGenRandom on Windows), created
// exclusively (O_EXCL) and retried with new bits when the name is taken, so a
// file left by a killed run never blocks a later one. The file is created with
// permission bits 0600; the caller gives it its final bits (fchmod) before it
// gets its final name, so no other user can open it on the way.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_access.h"

namespace tollvane {

// Creates a new, empty temporary file in `folder` (a folder part as FolderOf
// gives it: "" for the working folder, else ending in "/"), open for writing.
// `path` gets its name. On failure `error` gets errno (EEXIST when every name
// tried was taken) and nothing is created.
TFileHandle CreateTemporaryFile(const std::string& folder, std::string& path, int& error);

// For tests: from now on the names of this thread come from a fixed sequence
// that starts at `seed` instead of the system's random source, so that a test
// can repeat them.
void SeedTemporaryNames(std::uint64_t seed);

// The permission bits a file created with `permissions` gets: less the umask.
unsigned PermissionsLessUmask(unsigned permissions);

}  // namespace tollvane
