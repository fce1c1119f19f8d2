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
  const std::string head = where.Folder + where.NamePrefix;
  TDeviceFileName device;
  for (const std::string& name : names) {
    const std::string_view mac = MacAddressOfName(name, where.NamePrefix);
    if (mac.empty()) continue;
    BuildDeviceFileName(head, mac, device);
    if (listed.Named(device) || PathKindOf(device.Path) != pkRegularFile) continue;
    orphans.push_back(device.Path);
  }
  std::sort(orphans.begin(), orphans.end());
  return 0;
}

}  // namespace tollvane
