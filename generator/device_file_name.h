// A device file's name, both ways, and when two names are one file.
//
// The device file of a telephone is
//   output folder + FilePrefix + MAC address (as the list writes it) + ".dat"
// where the output folder is `OutputFolder` when set, else the folder of
// `TemplatePath`, and the prefix may name a folder inside it ("sub/p-"). So
// every device file of one run stands in one folder under one name prefix,
// and two of its names differ only in their 12 hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "generator/generation_settings.h"
#include "generator/mac_table.h"
#include "platform/file_names.h"

namespace tollvane {

// Folder of `templatePath` (up to and including its last divider), prefix, MAC address, ".dat".
std::string BuildOutputPath(std::string_view templatePath, std::string_view filePrefix,
                            std::string_view macAddress);

// The folder the device files of a run go to, ending in a divider unless it
// is the working directory (""): `OutputFolder` when set (with "/" added
// unless it ends in one), else the folder of `TemplatePath`.
std::string OutputFolderOf(const TGenerationSettings& settings);

// The output folder, `FilePrefix`, `macAddress`, ".dat".
std::string BuildOutputPath(const TGenerationSettings& settings, std::string_view macAddress);

// Where the device files of a run stand: the output folder and the folder
// part of the prefix; and the rest of the prefix, which begins every name.
struct TDeviceFileFolder {
  std::string Folder;  // "" for the working directory
  std::string NamePrefix;
};
TDeviceFileFolder DeviceFileFolderOf(const TGenerationSettings& settings);

// The MAC address that `name` (no folder) holds when it is `namePrefix`, 12
// hexadecimal digits in either case and ".dat"; empty when it is no device
// file name.
std::string_view MacAddressOfName(std::string_view name, std::string_view namePrefix);

// Whether `path` may be the device file of an entry of `settings`, whatever
// the list holds: it stands in their folder (the same on disk, or by name)
// and its name is the prefix, a MAC address of up to 12 hexadecimal digits
// (a block list's MACID line may give fewer, a block before the first MACID
// line none) and ".dat", as that folder compares names. Nothing is read.
bool MayBeDeviceFileOf(const TGenerationSettings& settings, const std::string& path);

// A device file as the run names it: its path, whose first `FolderSize`
// bytes are the folder and name prefix that every device file of the run
// shares, and the key of its MAC address (generator/mac_table.h), so that no
// one need read the address back out of the path. `MacKey` is 0 where the
// address is no 12 hexadecimal digits (a block list's MACID line may give
// fewer): the whole path then tells the file.
struct TDeviceFileName {
  TDeviceFileName() = default;
  // The name of a path that comes without one (a test's): the key read back
  // out of it, as the run would have given it. The programs build every
  // name with BuildDeviceFileName and never take this way.
  TDeviceFileName(std::string path);  // NOLINT(google-explicit-constructor): a path is a name
  TDeviceFileName(const char* path) : TDeviceFileName(std::string(path)) {}

  std::string Path;
  std::size_t FolderSize = 0;
  std::uint64_t MacKey = 0;

  std::string_view Folder() const { return std::string_view(Path).substr(0, FolderSize); }
};

// The folder and name prefix of the device files of `settings`: the output
// folder and `FilePrefix`.
std::string DeviceFileHead(const TGenerationSettings& settings);

// Into `name` (its buffer kept): the device file of `macAddress` under
// `head` (DeviceFileHead).
void BuildDeviceFileName(std::string_view head, std::string_view macAddress, TDeviceFileName& name);

// The device files a run is done with (written, replaced or compared), so
// that an entry naming one of them again, however the list spells its MAC
// address, finds it existing; and apart from those the names the list gave
// (`Named`), for the files in the folder that it does not name
// (generator/orphan_files.h).
//
// By name, two names are one file when their folder takes them for one name:
// its rule (NameRuleOf) is looked up once, at the first name of the folder.
// On disk (hkOnDisk) a name is handled too when the file standing at it is a
// handled one (IdentifyFile): right whatever the file system folds, once the
// files are there. A dry run, which writes nothing, knows the names alone.
//
// The names of a run differ only in their MAC addresses, so a name is kept as
// its key (the case of its letters not at all where the folder folds it),
// beside the folder and prefix that the first name gave. A name without a key
// is kept whole.
class THandledDeviceFiles {
 public:
  enum TKind {
    hkByName,  // names only: a dry run, the list's own entries
    hkOnDisk,  // names and the identity of the files written
  };
  explicit THandledDeviceFiles(TKind kind = hkByName) : kind_(kind) {}

  // After the file `name` was written, replaced or compared; it is named too.
  void Add(const TDeviceFileName& name);
  bool Contains(const TDeviceFileName& name) const;
  // An entry of the list names `name`.
  void Name(const TDeviceFileName& name);
  // Whether an entry of the list named it (or it was added), by name alone.
  bool Named(const TDeviceFileName& name) const;

 private:
  enum TMark : std::uint64_t { kHandled = 2, kNamed = 4 };  // the free bits of a key
  TNameRule RuleOf(const std::string& path) const;
  // The key `name` is kept under: false where it is kept whole.
  bool KeyOf(const TDeviceFileName& name, std::uint64_t& key) const;
  void Mark(const TDeviceFileName& name, std::uint64_t marks);
  std::uint64_t MarksOf(const TDeviceFileName& name) const;

  TKind kind_;
  mutable std::string folder_;  // the folder whose rule is known
  mutable TNameRule rule_ = nrExact;
  mutable bool probed_ = false;
  mutable std::string head_;  // folder and prefix of the names in `macs_`
  mutable bool headKnown_ = false;
  TMacTable macs_{~std::uint64_t{kHandled | kNamed}};
  std::unordered_map<std::string, std::uint64_t> names_;  // names kept whole, by FileNameKey
  std::unordered_set<TFileIdentity, TFileIdentityHash> files_;
};

}  // namespace tollvane
