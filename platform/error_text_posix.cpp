#include <cstring>

#include "platform/file_access.h"

namespace tollvane {

std::string ErrorText(int error) {
  if (error == kOwnedByAnotherUser) return "owned by another user, not replaced";
  return std::strerror(error);
}

}  // namespace tollvane
