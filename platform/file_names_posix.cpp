#include "platform/file_names.h"

namespace tollvane {

std::string FileNameKey(std::string_view path) { return std::string(path); }

}  // namespace tollvane
