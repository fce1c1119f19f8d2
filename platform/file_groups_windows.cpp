// Files on Windows have an access list, no group: --group has nothing to set.
#include "platform/file_groups.h"

#include <cerrno>

namespace tollvane {

int LookUpGroup(const std::string& /*name*/, long& /*group*/) { return ENOTSUP; }

bool MayGiveGroup(long /*group*/) { return false; }

}  // namespace tollvane
