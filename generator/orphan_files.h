// Device files that the list no longer names. In the output folder of a run
// they are the regular files named `FilePrefix` + 12 hexadecimal digits
// (either case) + ".dat" that no entry of the list writes. They are only
// found, never removed: whether a telephone is gone is the administrator's
// call.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "generator/generation_run.h"

namespace tollvane {

// Whether `name` (no folder) is a device file name for `FilePrefix`.
bool IsDeviceFileName(std::string_view name, std::string_view FilePrefix);

// The paths of the device files in the output folder of `Settings` that are
// not in `ListedPaths` (the output path of every entry of the list, as
// BuildOutputPath gives it), sorted, into `Orphans`. 0, or the system's error
// number when the folder cannot be read.
int FindOrphanDeviceFiles(const TGenerationSettings& Settings,
                          const std::unordered_set<std::string>& ListedPaths,
                          std::vector<std::string>& Orphans);

}  // namespace tollvane
