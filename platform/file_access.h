// Raw file access: an owned descriptor, and reads and writes that finish their
// job. Every failure is answered with the system's error number (errno), so a
// caller can tell a full disk from a missing folder; 0 means success.
//
// Reads and writes retry when a signal interrupts them (EINTR) and go on after
// a short count; nothing here buffers or translates bytes.
//
// Beside the system's error numbers this layer answers one of its own,
// kOwnedByAnotherUser, for a regular file that it leaves as it is because
// another user owns it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace tollvane {

// A regular file that another user than the one running the process owns (on
// Windows: whose owner is neither the user nor the owner the user's new files
// get); never replaced. ErrorText: "owned by another user, not replaced".
inline constexpr int kOwnedByAnotherUser = -1000;

// A group as the system numbers it (a POSIX group ID), or kAnyGroup.
inline constexpr long kAnyGroup = -1;

// Or'ed into the permission bits of a new file (platform/new_file.h): the
// file gets exactly these bits, the umask does not apply. For bits that an
// administrator names (--mode), which a umask of 077 would otherwise undo.
inline constexpr unsigned kExactPermissions = 0100000;

// The permission bits and group that a replacement gets instead of the old
// file's (platform/replace_file.h): -1 and kAnyGroup keep the old file's.
struct TGivenAccess {
  int Permissions = -1;
  long Group = kAnyGroup;
};

// A file descriptor that closes itself. Move-only.
class TFileHandle {
 public:
  TFileHandle() = default;
  explicit TFileHandle(int fd) : fd_(fd) {}
  ~TFileHandle();
  TFileHandle(TFileHandle&& other) noexcept : fd_(other.Release()) {}
  TFileHandle& operator=(TFileHandle&& other) noexcept;
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  int Release();
  // Closes now; the error of close(2), which may report a write that failed late.
  int Close();

 private:
  int fd_ = -1;
};

// Opens `path` read-only; `error` gets errno when it fails.
TFileHandle OpenForReading(const std::string& path, int& error);

// How an input is opened that must be a regular file: without waiting (a FIFO
// answers at once), then checked. Anything but a regular file fails with
// EISDIR for a folder and EINVAL otherwise.
TFileHandle OpenRegularFileForReading(const std::string& path, int& error);

// A descriptor of its own for standard input (closing it leaves standard input
// open).
TFileHandle OpenStandardInput(int& error);

// The permission bits (0777) of the open file `fd`: 0 for a regular file;
// EINVAL for anything else (a pipe, a FIFO, a terminal), errno if fstat fails.
int RegularFilePermissions(int fd, unsigned& permissions);

// The group of the open file `fd`; kAnyGroup where it cannot be told or the
// system gives files no group (Windows).
long FileGroup(int fd);

// Creates `path` for reading and writing, or empties the file that is there,
// with permission bits 0666 less the umask.
TFileHandle CreateOrTruncate(const std::string& path, int& error);

// What the system tells of an open file.
struct TFileInfo {
  bool IsFolder = false;
  std::int64_t Size = 0;  // in bytes; 0 for a pipe
};
int InspectFile(int fd, TFileInfo& info);

// Reads up to `count` bytes; `got` is how many arrived (fewer only at the end
// of the data).
int ReadFull(int fd, void* buffer, std::size_t count, std::size_t& got);

// Reads what one read(2) delivers (0 at the end of the data) into `buffer`.
int ReadSome(int fd, void* buffer, std::size_t count, std::size_t& got);

// Appends the rest of `fd` to `out`. More than `limit` bytes fail with EFBIG,
// after reading no more than `limit` + 1 of them.
int ReadToEnd(int fd, std::string& out,
              std::size_t limit = std::numeric_limits<std::size_t>::max());

// Writes all of `bytes`.
int WriteAll(int fd, std::string_view bytes);

// The system's text for an error number ("No space left on device"); on
// Windows also for a Windows error without an errno counterpart
// ("The filename, directory name, or volume label syntax is incorrect.").
std::string ErrorText(int error);

// ErrorText for the errors of OpenRegularFileForReading, whose EINVAL (no
// regular file, no folder) reads "not a regular file".
std::string RegularFileErrorText(int error);

}  // namespace tollvane
