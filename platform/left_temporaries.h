// The hidden temporary files (".tollvane-<16 hex digits>.tmp",
// platform/temporary_file.h) that runs killed in the middle left in a
// folder, and their removal by a later run.
//
// A file is taken for one left behind, and removed, only when all of these
// hold:
//   - its name has exactly that form (lower-case hexadecimal digits);
//   - it is a regular file (not followed through a link) of the user running
//     the process (root: of root);
//   - it was last modified before `since`, the start of the run that looks;
//   - it is not open elsewhere: its writer holds an exclusive advisory lock
//     (flock) on it from its creation until it is named or removed, so a
//     file whose lock this process can take at once (LOCK_NB) has no writer.
//     Where the file system takes no locks, no file is removed.
// The name is looked at once more, with the lock held, just before it is
// removed: a file put there meanwhile stays.
//
// On Windows the hidden files are written and closed before their move, so
// that a live one cannot be told from one left behind: none is removed there.
#pragma once

#include <ctime>
#include <string>

namespace tollvane {

// Removes the hidden temporary files left behind in the folder part `folder`
// (FolderOf: "" for the working folder, else ending in a divider) that are
// older than `since` (seconds and nanoseconds since the epoch, as a file's
// modification time). `removed` gets how many were removed. 0, or the
// system's error number when the folder could not be listed.
int RemoveLeftTemporaries(const std::string& folder, const timespec& since, int& removed);

}  // namespace tollvane
