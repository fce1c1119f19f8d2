// What both systems share: a new file is staged in full, then named.
#include "platform/new_file.h"

namespace tollvane {

int CreateNewFile(const std::string& path, std::string_view bytes, unsigned permissions, long group,
                  TSyncMode sync) {
  TUnnamedFile file;
  if (const int error = StageNewFile(path, bytes, permissions, group, sync, file)) return error;
  return file.Name(path, sync);
}

}  // namespace tollvane
