/*
 * Tells how a folder treats letter case in names, and identifies files by device and inode.
 * NameRuleOf asks three sources in turn: the folder's casefold flag, a probe of its entries, then
 * the file system's type. The first that answers wins, and exact names are the fallback.
 * FileNameKey turns a path into a key under the rule it is given, so keys are comparable only when
 * made under the same rule.
 */
#include "platform/file_names.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/file_access.h"

namespace tollvane {

namespace {

#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif

// File systems whose lookups fold letter case whatever their options say.
bool FoldsByType(long type) {
  constexpr long kExFat = 0x2011BAB0;
  constexpr long kCifs = 0xFF534D42;
  constexpr long kSmb2 = 0xFE534D42;
  switch (type) {
    case MSDOS_SUPER_MAGIC:
    case kExFat:
    case SMB_SUPER_MAGIC:
    case kCifs:
    case kSmb2:
      return true;
    default:
      return false;
  }
}

char SwapCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

// Looks up the first entries with a letter in the other case: the same file
// means the folder folds case, nothing or another file that it does not.
// False when no entry tells.
bool ProbeEntries(int folder, TNameRule& rule) {
  // closedir also closes the descriptor that fdopendir took over, so the walk gets a copy and the
  // caller's stays open for fstatat and fstatfs.
  const int copy = ::dup(folder);
  if (copy < 0) return false;
  DIR* const entries = ::fdopendir(copy);
  if (entries == nullptr) {
    ::close(copy);
    return false;
  }
  bool found = false;
  // Names without an ASCII letter, such as "." or "123", are passed over uncounted: 16 bounds the
  // names looked up, not those read.
  for (int tries = 0; tries < 16 && !found;) {
    const dirent* const entry = ::readdir(entries);
    if (entry == nullptr) break;
    std::string other = entry->d_name;
    for (char& c : other) c = SwapCase(c);
    if (other == entry->d_name) continue;
    ++tries;
    struct stat named, swapped;
    if (::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (::fstatat(folder, other.c_str(), &swapped, AT_SYMLINK_NOFOLLOW) != 0) {
      // Only ENOENT proves that the swapped name is absent; after another error the next entry is
      // tried.
      if (errno != ENOENT) continue;
      rule = nrExact;
    } else {
      const bool same = named.st_dev == swapped.st_dev && named.st_ino == swapped.st_ino;
      rule = same ? nrFoldsCase : nrExact;
    }
    found = true;
  }
  ::closedir(entries);
  return found;
}

}  // namespace

bool IsFolderDivider(char c) { return c == '/'; }

std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // "a/b.txt" gives "a/", "b.txt" an empty view; the result points into the caller's characters.
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

TNameRule NameRuleOf(const std::string& folder) {
  TFileHandle handle(::open(FolderName(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.IsOpen()) return nrExact;
  int flags = 0;
  if (::ioctl(handle.Get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0) {
    return nrFoldsCase;
  }
  TNameRule rule = nrExact;
  if (ProbeEntries(handle.Get(), rule)) return rule;
  struct statfs system;
  // Reached only when the probe was undecided, as in an empty folder.
  if (::fstatfs(handle.Get(), &system) == 0 && FoldsByType(static_cast<long>(system.f_type))) {
    return nrFoldsCase;
  }
  return nrExact;
}

std::string FileNameKey(std::string_view path, TNameRule rule) {
  return rule == nrFoldsCase ? FoldCase(path) : std::string(path);
}

int IdentifyFile(const std::string& path, TFileIdentity& identity) {
  struct stat info;
  // On failure `identity` stays as it was; a symbolic link is identified itself, not its target.
  if (::lstat(path.c_str(), &info) != 0) return errno;
  identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return 0;
}

}  // namespace tollvane
