/*
 * Gives the working folder a name that can be opened, and folds ASCII letters only, so the bytes
 * of multi-byte UTF-8 characters stay unchanged.
 */
#include "platform/file_names.h"

namespace tollvane {

std::string FolderName(std::string_view folder) {
  return folder.empty() ? std::string(".") : std::string(folder);
}

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

}  // namespace tollvane
