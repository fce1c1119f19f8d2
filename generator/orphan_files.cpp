#include "generator/orphan_files.h"

#include <algorithm>

#include "platform/existing_file.h"
#include "platform/list_folder.h"

namespace tollvane {

int FindOrphanDeviceFiles(const TGenerationSettings& settings, const THandledDeviceFiles& listed,
                          std::vector<std::string>& orphans) {
  const TDeviceFileFolder where = DeviceFileFolderOf(settings);
  const std::size_t given = orphans.size();
  const int error = ForEachName(where.Folder, [&](std::string_view name) {
    if (MacAddressOfName(name, where.NamePrefix).empty()) return;
    std::string path = where.Folder + std::string(name);
    if (listed.Contains(path) || PathKindOf(path) != pkRegularFile) return;
    orphans.push_back(std::move(path));
  });
  if (error != 0) {
    orphans.resize(given);  // none of a folder that could not be read to its end
    return error;
  }
  std::sort(orphans.begin(), orphans.end());
  return 0;
}

}  // namespace tollvane
