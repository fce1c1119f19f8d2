/*
 * Copies strerror's text into a string, since a later call may overwrite its buffer.
 */
#include <cstring>

#include "platform/file_access.h"

namespace tollvane {

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace tollvane
