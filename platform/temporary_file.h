// Hidden temporary files, created in the folder of the file they will become,
// so that renaming or linking them into place never crosses a file system.
//
// The name is ".tollvane-<16 hex digits>.tmp": 64 bits from the system's
// random source (getrandom; BCryptGenRandom on Windows), created
// exclusively (O_EXCL) and retried with new bits when the name is taken, so a
// file left by a killed run never blocks a later one. The file is created with
// permission bits 0600; the caller gives it its final bits (fchmod) before it
// gets its final name, so no other user can open it on the way.
//
// The writer holds an exclusive advisory lock (flock) on the file from its
// creation for as long as it keeps the descriptor open, and keeps it open
// until the file has its final name or is removed. It is created under the
// same name ending in ".new" instead, locked, and only then renamed (never
// over another file), so that a run looking for files left behind never
// finds one before its lock is taken. A later run tells a file
// that a killed run left behind from one being written by the lock, which it
// can take only for the former (platform/left_temporaries.h). Where the file
// system takes no locks the file is written unlocked, and no run removes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_access.h"

namespace tollvane {

// Creates a new, empty temporary file in `folder` (a folder part as FolderOf
// gives it: "" for the working folder, else ending in "/"), open for writing
// and locked. `path` gets its name. On failure `error` gets errno (EEXIST
// when every name tried was taken) and nothing is created.
TFileHandle CreateTemporaryFile(const std::string& folder, std::string& path, int& error);

// True when `name` (no folder) has the exact form of these files' names.
bool IsTemporaryFileName(std::string_view name);

// Flushes the file `fd` as its close would (close(2) of a duplicate, which
// reports a write that failed late), leaving `fd` open and locked. 0 or errno.
int FlushByClose(int fd);

// Moves `from` to `to` unless something stands at `to` (a rename that
// replaces nothing; where the file system cannot rename so, a second link and
// the removal of the first). 0, EEXIST or errno.
int MoveNoReplace(const std::string& from, const std::string& to);

// Unnamed files (O_TMPFILE) get their name through /proc/self/fd: false
// without /proc (a chroot, say), where only the named way is left.
bool CanNameUnnamedFiles();

// Gives the unnamed file `fd` the name `path`, never over another file.
// Allocates nothing. 0 or errno.
int NameUnnamedFile(int fd, const std::string& path);

// For tests: from now on the names of this thread come from a fixed sequence
// that starts at `seed` instead of the system's random source, so that a test
// can repeat them.
void SeedTemporaryNames(std::uint64_t seed);

// The permission bits a file created with `permissions` gets: less the umask.
unsigned PermissionsLessUmask(unsigned permissions);

}  // namespace tollvane
