// What the Windows sources of the file-access layer share; compiled on
// Windows only, and included by nothing outside platform/.
//
// The core hands paths around as UTF-8; here they become the UTF-16 that the
// wide system calls take. Every failure leaves as an errno value, so the
// layers above see the same error numbers as on POSIX systems; a Windows error
// that has no errno counterpart (an invalid name, an unsupported request)
// leaves as kWindowsErrorBase + its code, which ErrorText names in Windows'
// own words.
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

namespace tollvane::windows {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// `path` for the wide system calls: as it is while it is short, its full form
// with the "\\?\" prefix (which knows no MAX_PATH) when it is long.
std::wstring SystemPath(std::string_view path);

// Above every errno value: kWindowsErrorBase + a Windows error code.
inline constexpr int kWindowsErrorBase = 0x10000;

// The errno value for a Windows error code (GetLastError()), or
// kWindowsErrorBase + the code when no errno value says the same.
int ErrnoFromWindowsError(DWORD error);
inline int LastErrno() { return ErrnoFromWindowsError(::GetLastError()); }

// Longest name of one folder entry that Windows' file systems take, in UTF-16 units.
inline constexpr std::size_t kMaxNameLength = 255;

// Whether the last part of `path` (behind its folder) is too long to be a
// file name; measured in UTF-16 units, as the file systems count.
bool NameTooLong(std::string_view path);

// 0 when a regular file stands at the system path `path`; a reparse point (a
// symbolic link, a junction) is not followed. ENOENT when nothing stands
// there, EISDIR for a folder, EINVAL for a reparse point or a device, or the
// errno of the system's answer.
int CheckRegularFile(const std::wstring& path);

// 0 when the file at the system path `path` is one's own: its owner is the
// process's user or the owner the process's new files get (Administrators,
// for an elevated administrator); kOwnedByAnotherUser when it is not; the
// errno of the system's answer when it cannot be told.
int CheckOwnFile(const std::wstring& path);

// Gives the file at `to` the owner and the access list (DACL) of the file at
// `from`, its protection from the folder's inheritance included. 0, or errno.
int CopySecurity(const std::wstring& from, const std::wstring& to);

// Writes `bytes` to a new hidden file in `folder` (a folder part as FolderOf
// gives it, "" for the working directory) under a random name never used
// before, created exclusively and retried on a clash. Before the file is
// closed its attributes become `attributes`, so the caller's rename shows no
// hidden file; with `flush` its bytes are on stable storage too
// (FlushFileBuffers). 0 and the file's system path in `temp`, or errno with
// nothing left behind.
int WriteTemporaryFile(std::string_view folder, std::string_view bytes, DWORD attributes,
                       bool flush, std::wstring& temp);

}  // namespace tollvane::windows
