// The error texts of the file-access layer, the same on every system.
#include <cerrno>
#include <cstring>

#include "platform/file_access.h"

namespace tollvane {

std::string ErrorText(int error) {
  if (error == kOwnedByAnotherUser) return "owned by another user, not replaced";
  return std::strerror(error);
}

std::string RegularFileErrorText(int error) {
  return error == EINVAL ? "not a regular file" : ErrorText(error);
}

}  // namespace tollvane
