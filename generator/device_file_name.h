// A device file's name, both ways, and when two names are one file.
//
// The device file of a telephone is
//   output folder + FilePrefix + MAC address (as the list writes it) + ".dat"
// where the output folder is `OutputFolder` when set, else the folder of
// `TemplatePath`, and the prefix may name a folder inside it ("sub/p-"). So
// every device file of one run stands in one folder under one name prefix,
// and two of its names differ only in their 12 hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// The device files a run is done with (written, replaced or compared), so
// that an entry naming one of them again, however the list spells its MAC
// address, finds it existing. Takes the run's device file paths
// (BuildOutputPath).
//
// By name, two paths are one file when their folder takes them for one name:
// its rule (NameRuleOf) is looked up once, at the first path of the folder.
// On disk (hkOnDisk) a path is handled too when the file standing at it is a
// handled one (IdentifyFile): right whatever the file system folds, once the
// files are there. A dry run, which writes nothing, knows the names alone.
//
// The paths of a run differ only in their MAC addresses, so a name is kept as
// the 8 bytes of its address and the case of its letters (generator/
// mac_table.h; the case not at all where the folder folds it), beside the
// folder and prefix that the first path gave. A path of another form (a
// block list's MAC address of fewer digits) is kept whole.
class THandledDeviceFiles {
 public:
  enum TKind {
    hkByName,  // names only: a dry run, the list's own entries
    hkOnDisk,  // names and the identity of the files written
  };
  explicit THandledDeviceFiles(TKind kind = hkByName) : kind_(kind) {}

  // After the file at `path` was written, replaced or compared.
  void Add(const std::string& path);
  bool Contains(const std::string& path) const;

 private:
  TNameRule RuleOf(const std::string& path) const;
  // The key of `path` when it is the folder and prefix of the run, 12
  // hexadecimal digits and ".dat".
  bool MacKey(const std::string& path, std::uint64_t& key) const;

  TKind kind_;
  mutable std::string folder_;  // the folder whose rule is known
  mutable TNameRule rule_ = nrExact;
  mutable bool probed_ = false;
  mutable std::string head_;  // folder and prefix of the names in `macs_`
  mutable bool headKnown_ = false;
  TMacTable macs_;
  std::unordered_set<std::string> names_;  // paths of another form, by FileNameKey
  std::unordered_set<TFileIdentity, TFileIdentityHash> files_;
};

}  // namespace tollvane
