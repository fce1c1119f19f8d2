// What stands at a file's name already, looked at without changing anything:
// nothing, a regular file, or something else (a folder, a symbolic link, a
// device, a pipe); and whether a regular file holds exactly given bytes.
// A symbolic link is never followed, and nothing but a regular file is opened.
#pragma once

#include <string>
#include <string_view>

namespace tollvane {

enum TPathKind {
  pkNothing,      // nothing stands there (or it cannot be looked at)
  pkRegularFile,  // a regular file
  pkOther,        // a folder, a symbolic link (even a dangling one), a device, a pipe
};

TPathKind PathKindOf(const std::string& path);

// 0 when `path` is a folder (a link to one counts); ENOENT when nothing stands
// there, ENOTDIR when something else does, or the system's error number.
int CheckFolder(const std::string& path);

// The permission bits (0777) and group of what stands at `path`, a link
// followed; 0 or the system's error number. On Windows: ENOTSUP.
int PathAccess(const std::string& path, unsigned& permissions, long& group);

enum TFileMatch {
  fmMissing,    // nothing stands there
  fmSame,       // a regular file holding exactly the bytes
  fmDifferent,  // a regular file holding other bytes
  fmOther,      // something that is no regular file
};

// Compares the file at `path` with `bytes`, reading at most `bytes.size()` + 1
// of its bytes. 0 with the answer in `match`; kOwnedByAnotherUser for a
// regular file that another user owns (platform/file_access.h), which is not
// compared; or the system's error number when a regular file stands there
// that cannot be read.
int MatchFileBytes(const std::string& path, std::string_view bytes, TFileMatch& match);

}  // namespace tollvane
