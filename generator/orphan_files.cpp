/*
 * Goes through the device-file folder by name and gathers the paths of the regular files there
 * that carry a device file name the list lacks.
 */
#include "generator/orphan_files.h"

#include <algorithm>

#include "platform/existing_file.h"
#include "platform/list_folder.h"

namespace tollvane {

int FindOrphanDeviceFiles(const TGenerationSettings& settings, const THandledDeviceFiles& listed,
                          std::vector<std::string>& orphans) {
  const TDeviceFileFolder where = DeviceFileFolderOf(settings);
  // Paths already in `orphans` are kept when the listing fails, but sorted in with the new ones
  // when it succeeds.
  const std::size_t given = orphans.size();
  const std::string head = where.Folder + where.NamePrefix;
  TDeviceFileName device;
  const int error = ForEachName(where.Folder, [&](std::string_view name) {
    const std::string_view mac = MacAddressOfName(name, where.NamePrefix);
    if (mac.empty()) return;
    BuildDeviceFileName(head, mac, device);
    // The list is asked first, so PathKindOf runs only for unlisted names.
    if (listed.Named(device) || PathKindOf(device.Path) != pkRegularFile) return;
    orphans.push_back(device.Path);
  });
  if (error != 0) {
    orphans.resize(given);  // none of a folder that could not be read to its end
    return error;
  }
  std::sort(orphans.begin(), orphans.end());
  return 0;
}

}  // namespace tollvane
