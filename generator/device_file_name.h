// A device file's name, both ways, and when two names are one file.
//
// The device file of a telephone is
//   output folder + FilePrefix + MAC address (as the list writes it) + ".dat"
// where the output folder is `OutputFolder` when set, else the folder of
// `TemplatePath`, and the prefix may name a folder inside it ("sub/p-"). So
// every device file of one run stands in one folder under one name prefix,
// and two of its names differ only in their 12 hexadecimal digits.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "generator/generation_settings.h"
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
// The paths of a run differ only in their MAC addresses, so a name's key
// could come down to the address's 48 bits and the case of its letters.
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
  std::string Key(const std::string& path) const;

  TKind kind_;
  mutable std::string folder_;  // the folder whose rule is known
  mutable TNameRule rule_ = nrExact;
  mutable bool probed_ = false;
  std::unordered_set<std::string> names_;
  std::unordered_set<TFileIdentity, TFileIdentityHash> files_;
};

}  // namespace tollvane
