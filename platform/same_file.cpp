/*
 * Compares what the paths lead to first, and falls back to folder and name when either leads
 * nowhere.
 */
#include "platform/same_file.h"

#include "platform/file_names.h"

namespace tollvane {

bool NameOneFile(const std::string& first, const std::string& second) {
  if (first == second) return true;
  TFileIdentity a, b;
  const bool firstThere = IdentifyTarget(first, a);
  const bool secondThere = IdentifyTarget(second, b);
  if (firstThere && secondThere) return a == b;
  if (!IdentifyTarget(FolderName(FolderOf(first)), a) ||
      !IdentifyTarget(FolderName(FolderOf(second)), b) || !(a == b)) {
    return false;
  }
  // The folders were found to be one just above, so the first one's rule serves for both names.
  const TNameRule rule = NameRuleOf(std::string(FolderOf(first)));
  return FileNameKey(std::string_view(first).substr(FolderOf(first).size()), rule) ==
         FileNameKey(std::string_view(second).substr(FolderOf(second).size()), rule);
}

}  // namespace tollvane
