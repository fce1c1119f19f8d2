// Paths and names: the folder part of a path, whether anything stands at a
// path, and when two names are one file.
//
// By their texts: a folder either takes names exactly, byte for byte (most
// POSIX file systems), or folds their letter case (Windows; vfat, exFAT and
// SMB shares; ext4 and f2fs folders with casefold). On Windows "\" and "/"
// divide folders alike as well. NameRuleOf finds a folder's rule by looking,
// never by writing.
//
// By what stands on disk: a file's identity (device and inode; volume serial
// and file index on Windows) tells two names of one file apart from two files,
// whatever the file system folds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tollvane {

// Whether `c` divides folders in a path: "/", and on Windows "\" too.
bool IsFolderDivider(char c);

// The folder part of a file path: up to and including its last "/", or "".
// On Windows "\" divides folders too, and a bare drive ("C:name") is a folder.
std::string_view FolderOf(std::string_view path);

// The folder part `folder` (as FolderOf gives it; "" for the working folder)
// as a name of the folder itself, to open or to show: "." for "".
std::string FolderName(std::string_view folder);

// True when anything stands at `path`: a file, a folder, a link (even a
// dangling one), a device.
bool PathExists(const std::string& path);

// Letters a to z as A to Z; every other byte as it stands.
std::string FoldCase(std::string_view text);

enum TNameRule {
  nrExact,      // names are equal when their bytes are
  nrFoldsCase,  // names that differ only in letter case are one name
};

// The rule of `folder` ("" for the working directory): on Windows nrFoldsCase;
// elsewhere found from the folder's file system and flags, or by looking up
// the name of one of its entries in the other letter case. nrExact when
// nothing tells (a folder that cannot be read, or holds no name with a letter).
TNameRule NameRuleOf(const std::string& folder);

// A text that is equal for two paths of one folder exactly when a folder of
// `rule` takes them for the same name (links and "." or ".." aside). On
// Windows the case is folded as its file systems fold it, and "/" reads as "\".
std::string FileNameKey(std::string_view path, TNameRule rule);

// The identity of a file on its system.
struct TFileIdentity {
  std::uint64_t Device = 0;  // device; volume serial number on Windows
  std::uint64_t Index = 0;   // inode; file index on Windows
  bool operator==(const TFileIdentity&) const = default;
};

struct TFileIdentityHash {
  std::size_t operator()(const TFileIdentity& id) const {
    return std::hash<std::uint64_t>()(id.Index * 0x9E3779B97F4A7C15ULL ^ id.Device);
  }
};

// The identity of what stands at `path` (a link itself, not followed). 0, or
// the system's error number (ENOENT when nothing stands there).
int IdentifyFile(const std::string& path, TFileIdentity& identity);

}  // namespace tollvane
