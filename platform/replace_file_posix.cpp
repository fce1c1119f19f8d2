// Replacing a file on POSIX systems: the new bytes are created complete under a
// hidden random name beside it, then renamed over it.
#include "platform/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/new_file.h"

namespace tollvane {

int ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  const std::string folder(FolderOf(path));
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, ".tollvane-%016llx.tmp",
                  static_cast<unsigned long long>(random()));
    const std::string temp = folder + name;
    const int error = CreateNewFile(temp, bytes);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    if (std::rename(temp.c_str(), path.c_str()) == 0) return 0;
    const int renameError = errno;
    std::remove(temp.c_str());
    return renameError;
  }
  return EEXIST;
}

}  // namespace tollvane
