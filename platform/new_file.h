// Files that appear whole or not at all, and never in place of another.
//
// `CreateNewFile` writes the bytes into a file without a name in the target's
// folder (O_TMPFILE; where the file system cannot make one, a hidden file
// with a random name) and gives it its name only when every byte is written:
// a link never replaces anything, so whatever stands at the name meanwhile
// stays, and a process killed in the middle leaves no partial file under it.
// The file has its final permission bits before it has any name another user
// could open: the unnamed file from its creation, the hidden one (created
// 0600, platform/temporary_file.h) from an fchmod before it is linked. The
// hidden one stays open, under its writer's lock, until it is named or
// removed, so that no other run takes it for one a killed run left behind
// (platform/left_temporaries.h).
//
// On Windows (new_file_windows.cpp) the hidden file is the only way, and
// MoveFileExW without MOVEFILE_REPLACE_EXISTING gives it its name.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_access.h"
#include "platform/file_sync.h"

namespace tollvane {

// Creates `path` holding exactly `bytes`, with permission bits `permissions`
// less the umask (with kExactPermissions, platform/file_access.h: exactly
// those bits; on Windows only the owner's write bit counts). With a `group` (not kAnyGroup,
// platform/file_access.h) the file gets that group where the process may give it (it is a member,
// or root), and else no group permission bits, so that the group it would get by itself (the
// process's, or a set-group folder's) gains nothing. 0 on success; EEXIST when something stands at
// `path` (which is then left as it was); otherwise the system's error number, with nothing left
// behind. `sync` (platform/file_sync.h): with smNow the file is synced before it gets its name and
// the folder after; a failure of the latter leaves the file in place and answers the error.
int CreateNewFile(const std::string& path, std::string_view bytes, unsigned permissions = 0666,
                  long group = kAnyGroup, TSyncMode sync = smNone);

// A new file written in full that has no name yet (StageNewFile). It appears
// under its name only through `Name`, whole; dropped unnamed (destroyed, or
// the process ends or is killed) nothing of it stays, apart from a hidden
// temporary file where the process is killed on the named way.
class TUnnamedFile {
 public:
  TUnnamedFile() = default;
  ~TUnnamedFile();
  TUnnamedFile(TUnnamedFile&& other) noexcept;
  TUnnamedFile& operator=(TUnnamedFile&& other) noexcept;
  TUnnamedFile(const TUnnamedFile&) = delete;
  TUnnamedFile& operator=(const TUnnamedFile&) = delete;

  // Gives the file the name `path`, the one it was staged for, unless
  // something stands there. 0; EEXIST (what stands there is left as it was);
  // otherwise the system's error number. Either way the file is no longer
  // this object's, though its descriptor stays open until the object is
  // dropped (so that whichever thread destroys it pays for the close, not
  // the one that names many files). With smNow the folder entry is synced
  // after the name is given; a failure of that leaves the file in place and
  // answers the error.
  int Name(const std::string& path, TSyncMode sync);

 private:
  friend int StageNewFile(const std::string& path, std::string_view bytes, unsigned permissions,
                          long group, TSyncMode sync, TUnnamedFile& file);
  void Drop();
#ifdef _WIN32
  std::wstring temp_;  // the hidden file, written and closed
#else
  TFileHandle file_;   // a file without a name (O_TMPFILE), or the hidden file, held open
  std::string temp_;   // the hidden file's name, where it has one
  TFileHandle named_;  // the file once named, still open
#endif
};

// The first half of `CreateNewFile`: writes `bytes` into a new file without
// a name in the folder of `path`, with its permission bits and group as
// CreateNewFile gives them (and with smNow synced), into `file`. 0, or the
// system's error number with nothing left behind. Files for different paths
// may be staged on several threads at once.
int StageNewFile(const std::string& path, std::string_view bytes, unsigned permissions, long group,
                 TSyncMode sync, TUnnamedFile& file);

// True where giving a staged file its name answers EEXIST for whatever stands
// there (a file, a folder, a dangling link), so that no look beforehand is
// needed to tell an existing file from a failure.
bool NamingFindsExistingFiles();

// Whether `CreateNewFile(path, ...)` could create the file, judged without
// writing: 0, or the error number it would meet: a folder that is missing
// (ENOENT) or that this process may not write into (EACCES, EROFS), a name
// longer than the folder's file system allows or a path longer than the
// system takes (ENAMETOOLONG). A full disk cannot be foreseen.
int CheckCanCreate(const std::string& path);

}  // namespace tollvane
