// A run's log file: written as the run goes into a new file beside its name,
// which it takes only when the run is over, as a device file does. Until then
// whatever stands at the name stays as it was, so a log never empties a file
// before the run has read it, and a run killed in the middle leaves the old
// file (and, where a hidden file was used, that hidden file, which blocks
// nothing: with unnamed files only one killed in the moment between its two
// last steps, which holds the whole log).
//
// What may stand at the name (LookAtLogTarget):
//   nothing                         the log is a new file: 0600 less the umask
//   a regular file of one's own     replaced (renamed over): the log keeps its
//   (root: root's) with one link    permission bits where they are no more open
//                                   than 0640 (0600 and a group read), else it
//                                   gets 0600; and its group where the process
//                                   may give it, else no group bits
//   anything else                   refused: a folder, a symbolic link, a FIFO,
//                                   a device, a socket, a file with other hard
//                                   links, another user's file
// A log takes nothing else from the file it replaces: no ACL, no extended
// attribute, so it is never more open than that.
//
// The log is written without a name (O_TMPFILE) and linked into place; one
// that replaces a file is linked under a hidden name (platform/
// temporary_file.h) just before it is renamed over it. Where the file system
// cannot make unnamed files, the log is written under the hidden name
// (created 0600) from the start. The name is looked at once more just before:
// what stands there then must still be nothing or one's own regular file with
// one link; a new log never replaces a file that appeared meanwhile.
//
// On Windows (log_file_windows.cpp) the log is written to a hidden file and
// moved into place (MoveFileExW); there are no permission bits: the log gets
// the access list its folder gives a new file, also when it replaces one.
// Another user's file (as replace_file.h tells it), a reparse point (a
// symbolic link, a junction), a device and a file with other hard links are
// refused there too.
#pragma once

#include <cstdio>
#include <string>

#include "platform/file_sync.h"

namespace tollvane {

enum TLogTargetKind {
  ltNothing,       // nothing stands there: the log will be a new file
  ltOwnFile,       // a regular file of one's own with one link: the log replaces it
  ltFolder,        // refused, as every kind from here on
  ltSymbolicLink,  // a symbolic link, even a dangling one (Windows: any reparse point)
  ltFifo,
  ltDevice,        // a character or block device (Windows: a device name such as NUL)
  ltOther,         // a socket, or anything else that is no regular file
  ltHardLinked,    // one's own regular file with more than one link
  ltAnotherUsers,  // a regular file that another user owns
};

inline bool IsRefused(TLogTargetKind kind) { return kind > ltOwnFile; }

// The answer of LookAtLogTarget, TLogFile::Open and TLogFile::Name when what
// stands at the name is refused; the kind says what it is.
inline constexpr int kLogTargetRefused = -1001;

// Looks at what stands at `path`, without following a link or opening
// anything. 0 with the answer in `kind`, or the system's error number when it
// cannot be looked at (a folder it may not search).
int LookAtLogTarget(const std::string& path, TLogTargetKind& kind);

// One log file, from its opening to its name. Dropped without a name (the
// object destroyed first), nothing of it stays.
class TLogFile {
 public:
  TLogFile() = default;
  ~TLogFile();
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Looks at `path` and opens the new file for the log beside it. 0; or
  // kLogTargetRefused with what stands there in `kind`; or the system's error
  // number (a missing folder, one it may not write into).
  int Open(const std::string& path, TLogTargetKind& kind);

  // Where the log is written, after a successful Open; binary, buffered.
  std::FILE* Stream() const { return stream_; }

  // Closes the stream and gives the file the name it was opened for: synced
  // before (smNone: not), and with smNow its folder after. The name is given
  // also when an error of the stream or the sync came first: what it holds
  // is the log as far as it was written. 0; the first error of the stream or
  // the sync; kLogTargetRefused with `kind` when something refused stands at
  // the name now; EEXIST when something stands where nothing stood at Open;
  // or the system's error number of the naming. Once only.
  int Name(TSyncMode sync, TLogTargetKind& kind);

 private:
  void Drop();
#ifndef _WIN32
  int LinkHidden();
#endif

  std::string path_;
  std::FILE* stream_ = nullptr;
  bool replaces_ = false;
#ifdef _WIN32
  std::wstring temp_;  // the hidden file
#else
  int unnamed_ = -1;  // the file without a name (O_TMPFILE), or else
  std::string temp_;  // the hidden file
#endif
};

}  // namespace tollvane
