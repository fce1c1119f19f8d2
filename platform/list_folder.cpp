/*
 * Collects a folder's names through ForEachName; names gathered before an error remain.
 */
#include "platform/list_folder.h"

namespace tollvane {

int ListFolder(const std::string& folder, std::vector<std::string>& names) {
  return ForEachName(folder, [&names](std::string_view name) { names.emplace_back(name); });
}

}  // namespace tollvane
