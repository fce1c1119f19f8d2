// Getting written files onto stable storage, so that a file reported as
// written survives a power cut with the bytes it was given.
//
// A file that the system has only in its cache can come back empty after a
// power cut, or not at all, even though its name was on disk: the data and
// the folder entry reach the disk on their own schedules. Three promises:
//
//   smNone   nothing is synced; the caller (or the system, in its own time)
//            does it
//   smAtEnd  the caller syncs once at the end with TFileSystemSync, whose
//            Sync covers the data and the folder entries of every file
//            written meanwhile into that file system. A replaced file is
//            synced before it takes the old one's name even so, so that the
//            old file or the new one survives a power cut, never an empty one
//   smNow    the file and its folder entry are on stable storage when the
//            call that writes it returns
//
// One syncfs reaches the disk only where the file system writes back all it
// holds for it: taken as known for ext2/3/4, XFS, Btrfs and F2FS (and tmpfs,
// which has no disk), by the type statfs gives the folder. Elsewhere (FUSE,
// vfat, exFAT, NFS, SMB, and whatever else) it may reach nothing: a FUSE
// file system gets no request from it. There the caller syncs each file
// before it gives it its name (Watch says so), and the end's Sync syncs the
// folder's entries too.
//
// On Windows every file is flushed (FlushFileBuffers) before its move, which
// MOVEFILE_WRITE_THROUGH makes durable, so smAtEnd leaves nothing for the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_access.h"

namespace tollvane {

enum TSyncMode {
  smNone,
  smAtEnd,
  smNow,
};

// Syncs the data and the attributes of the open file `fd` (fsync). 0 or errno.
int SyncFile(int fd);

// Syncs the entries of the folder part `folder` (FolderOf: "" for the working
// folder), so that a name given or changed there survives a power cut. 0 or
// errno; nothing to do on Windows.
int SyncFolder(const std::string& folder);

// Syncs the file systems of the folders it was shown, once, at the end of a
// run (syncfs). Each folder is opened when it is first shown, before any file
// is written there: the system then reports to Sync a write-back that failed
// at any time after that, also one it tried by itself in between.
class TFileSystemSync {
 public:
  // Before a file is written into the folder part `folder` (FolderOf). True
  // when Sync brings the data of the files written there onto stable
  // storage; false where the caller must sync each file itself (SyncFile)
  // before it is named.
  bool Watch(std::string_view folder);
  // 0 when everything written into the watched folders' file systems is on
  // stable storage; else the first error (EIO, ENOSPC, ...); every one is
  // synced all the same. Where a folder could not be opened (one that may be
  // written but not read) the whole system is synced (sync), which reports
  // no error. A folder that syncfs does not cover is synced itself (fsync),
  // for the names given there.
  int Sync();

 private:
  struct TWatched {
    std::string Folder;
    TFileHandle Handle;
    bool WholeSystem = false;  // not opened, but may be written into
    bool Covered = true;       // its file system is one that syncfs covers
  };
  std::vector<TWatched> watched_;
};

}  // namespace tollvane
