/*
 * Walks a folder with readdir, handing each name straight to the visitor.
 */
#include "platform/list_folder.h"

#include <cerrno>
#include <memory>

#include <dirent.h>

#include "platform/file_names.h"

namespace tollvane {

int ForEachName(const std::string& folder, const std::function<void(std::string_view)>& visit) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(FolderName(folder).c_str()), &::closedir);
  if (dir == nullptr) return errno;
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand, also
    // of what `visit` left, tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) return errno;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") visit(name);
  }
}

}  // namespace tollvane
