// Replacing a file whole: the new content is written completely under a hidden
// temporary name in the same folder (platform/temporary_file.h), takes on the
// old file's group, extended attributes and permission bits, and is then
// renamed over the old file. Whoever opens the name meanwhile gets the old
// file or the new one, never a part; a process killed in the middle leaves
// the old file as it was (and at most a hidden temporary file, which blocks
// nothing).
//
// Only a file of one's own is replaced: one that another user owns stays as
// it is (root replaces only root's files), so a file planted at the name never
// hands the new content to its planter. The replacement is never more open
// than the old file: it keeps the old group where the process may set it
// (fchown; else it gets no group permission bits, so that the process's own
// group does not gain the old group's access), and every extended attribute,
// the POSIX ACL (system.posix_acl_access) among them; an attribute that
// cannot be set fails the replacement. The old file is held open from the
// first look, so what is copied comes from it, and the name is looked at
// once more just before the rename.
//
// Synced (smAtEnd, smNow: platform/file_sync.h), the new file is on stable
// storage before it takes the old one's name, so that a power cut leaves the
// old file or the new one, never an empty one; with smNow the folder is
// synced after the rename too.
//
// On Windows (replace_file_windows.cpp) the replacement keeps the old file's
// security descriptor instead: its owner stays and its access list is copied.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_access.h"
#include "platform/file_sync.h"

namespace tollvane {

// The most a replacement may be open, beyond the old file's bits: what a new
// file of the same kind would get. The permission bits are those of the old
// file that `Permissions` holds too; with a `Group`, a replacement whose
// group is another gets no group permission bits, for the group bits meant
// that group. Unlimited by default. (Windows, without permission bits,
// ignores it.)
struct TReplacementLimit {
  unsigned Permissions = 07777;
  long Group = kAnyGroup;
};

// Replaces the regular file at `path` by one holding exactly `bytes`.
// 0 on success; ENOENT when nothing stands at `path` (nothing is created);
// EISDIR for a folder, EINVAL for anything else that is no regular file (a
// link, a device) and kOwnedByAnotherUser (platform/file_access.h) for
// another user's file, each of which stays as it was, also when it is put at
// the name while the new file is written; otherwise the system's error
// number, with the old file unchanged and no temporary file left (or, when
// only the sync of the folder after the rename failed, with the new file in
// place). The replacement's permission bits are cut to `limit`.
//
// `given` (an administrator's --mode and --group) replaces what is taken
// over, `limit` aside: its permission bits exactly, and its group, which the
// process must be able to give (else the system's EPERM, and nothing is
// replaced). The extended attributes are kept all the same. On Windows
// neither is used.
int ReplaceFileAtomically(const std::string& path, std::string_view bytes, TSyncMode sync = smNone,
                          const TReplacementLimit& limit = {}, TGivenAccess given = {});

// For tests: `hook` (nullptr: none) is called with the path once the new file
// is complete, just before the last look at the name, so that a test can put
// something there at that moment.
void SetBeforeLastLookForTesting(void (*hook)(const std::string& path));

}  // namespace tollvane
