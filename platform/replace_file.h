// Replacing a file whole: whoever opens the name meanwhile reads the old bytes
// or the new ones, never a mix, and a process killed at any moment leaves one
// of the two under the name.
//
// The new bytes go into a file under a random hidden name in the same folder
// (".tollvane-<16 hex digits>.tmp", created with permission bits 0600), which
// takes the old file's permission bits, and its owner and group where this
// process may set them, before it is renamed over the old file. On any
// failure the temporary file is removed and the old file stays as it was; a
// process killed before the rename can leave the temporary file behind.
#pragma once

#include <string>
#include <string_view>

namespace tollvane {

// Replaces the regular file `path` by one holding exactly `bytes`. 0 on
// success; EEXIST when what stands at `path` is no regular file (a folder, a
// symbolic link, a device), which is never replaced; ENOENT when nothing
// does; otherwise the system's error number.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace tollvane
