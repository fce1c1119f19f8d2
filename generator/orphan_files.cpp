#include "generator/orphan_files.h"

#include <algorithm>

#include "generator/device_writer.h"
#include "platform/existing_file.h"
#include "platform/list_folder.h"

namespace tollvane {

namespace {

constexpr std::size_t kMacDigits = 12;
constexpr std::string_view kExtension = ".dat";

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

bool IsDeviceFileName(std::string_view name, std::string_view FilePrefix) {
  if (name.size() != FilePrefix.size() + kMacDigits + kExtension.size()) return false;
  if (!name.starts_with(FilePrefix) || !name.ends_with(kExtension)) return false;
  const std::string_view mac = name.substr(FilePrefix.size(), kMacDigits);
  return std::all_of(mac.begin(), mac.end(), IsHexDigit);
}

int FindOrphanDeviceFiles(const TGenerationSettings& Settings,
                          const std::unordered_set<std::string>& ListedPaths,
                          std::vector<std::string>& Orphans) {
  const std::string folder = OutputFolderOf(Settings);
  std::vector<std::string> names;
  if (const int error = ListFolder(folder, names)) return error;
  for (const std::string& name : names) {
    if (!IsDeviceFileName(name, Settings.FilePrefix)) continue;
    std::string path = folder + name;
    if (ListedPaths.contains(path) || PathKindOf(path) != pkRegularFile) continue;
    Orphans.push_back(std::move(path));
  }
  std::sort(Orphans.begin(), Orphans.end());
  return 0;
}

}  // namespace tollvane
