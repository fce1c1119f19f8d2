#include "generator/orphan_files.h"

#include <algorithm>

#include "platform/existing_file.h"
#include "platform/list_folder.h"

namespace tollvane {

int FindOrphanDeviceFiles(const TGenerationSettings& Settings, const THandledDeviceFiles& Listed,
                          std::vector<std::string>& Orphans) {
  const TDeviceFileFolder where = DeviceFileFolderOf(Settings);
  std::vector<std::string> names;
  if (const int error = ListFolder(where.Folder, names)) return error;
  for (const std::string& name : names) {
    if (MacAddressOfName(name, where.NamePrefix).empty()) continue;
    std::string path = where.Folder + name;
    if (Listed.Contains(path) || PathKindOf(path) != pkRegularFile) continue;
    Orphans.push_back(std::move(path));
  }
  std::sort(Orphans.begin(), Orphans.end());
  return 0;
}

}  // namespace tollvane
