// Replacing a file whole: the new content is written completely under a hidden
// temporary name in the same folder (platform/temporary_file.h), takes on the
// old file's owner, group and permission bits, and is then renamed over the
// old file. Whoever opens the name meanwhile gets the old file or the new one,
// never a part; a process killed in the middle leaves the old file as it was
// (and at most a hidden temporary file, which blocks nothing).
//
// Owner and group are kept where the process may set them (fchown; EPERM is
// not an error). When the group cannot be kept, the new file gets no group
// permission bits, so that the process's own group does not gain the old
// group's access. Nothing is synced to disk.
#pragma once

#include <string>
#include <string_view>

namespace tollvane {

// Replaces the regular file at `path` by one holding exactly `bytes`.
// 0 on success; ENOENT when nothing stands at `path` (nothing is created);
// EISDIR for a folder and EINVAL for anything else that is no regular file (a
// link, a device), which stays as it was; otherwise the system's error number,
// with the old file unchanged and no temporary file left.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace tollvane
