// Device files that the list no longer names. They are the regular files in
// the folder of a run's device files (the output folder, or the folder inside
// it that the prefix names) whose names are device file names for the prefix
// (MacAddressOfName) and that no entry of the list names, as that folder
// compares names. They are only found, never removed: whether a telephone is
// gone is the administrator's call.
#pragma once

#include <string>
#include <vector>

#include "generator/device_file_name.h"
#include "generator/generation_settings.h"

namespace tollvane {

// The paths of the device files of `settings` that `listed` does not name
// (THandledDeviceFiles::Named: the store's names of the list's entries),
// sorted, into `orphans`. 0, or the system's error number when the folder
// cannot be read.
int FindOrphanDeviceFiles(const TGenerationSettings& settings, const THandledDeviceFiles& listed,
                          std::vector<std::string>& orphans);

}  // namespace tollvane
