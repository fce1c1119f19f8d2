#include "generator/orphan_files.h"

#include <algorithm>

#include "platform/existing_file.h"
#include "platform/list_folder.h"

namespace tollvane {

int FindOrphanDeviceFiles(const TGenerationSettings& settings, const THandledDeviceFiles& listed,
                          std::vector<std::string>& orphans) {
  const TDeviceFileFolder where = DeviceFileFolderOf(settings);
  std::vector<std::string> names;
  if (const int error = ListFolder(where.Folder, names)) return error;
  for (const std::string& name : names) {
    if (MacAddressOfName(name, where.NamePrefix).empty()) continue;
    std::string path = where.Folder + name;
    if (listed.Contains(path) || PathKindOf(path) != pkRegularFile) continue;
    orphans.push_back(std::move(path));
  }
  std::sort(orphans.begin(), orphans.end());
  return 0;
}

}  // namespace tollvane
