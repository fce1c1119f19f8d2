// The error texts of the file-access layer that are the same on every system.
#include <cerrno>

#include "platform/file_access.h"

namespace tollvane {

std::string RegularFileErrorText(int error) {
  return error == EINVAL ? "not a regular file" : ErrorText(error);
}

}  // namespace tollvane
