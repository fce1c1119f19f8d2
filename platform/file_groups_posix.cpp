/*
 * Resolves a group name or number to a group ID and checks whether this process belongs to that
 * group or runs as root. A name of digits alone is taken as a number and never looked up, so such
 * a number need not belong to an existing group.
 */
#include "platform/file_groups.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include <grp.h>
#include <unistd.h>

namespace tollvane {

int LookUpGroup(const std::string& name, long& group) {
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
    errno = 0;
    char* end = nullptr;
    const unsigned long number = std::strtoul(name.c_str(), &end, 10);
    // The highest gid_t value is refused too, since chown reads it as "leave unchanged": with a
    // 32-bit gid_t, 4294967294 passes and 4294967295 does not.
    if (errno != 0 || number >= static_cast<unsigned long>(static_cast<gid_t>(-1))) return EINVAL;
    group = static_cast<long>(number);
    return 0;
  }
  std::vector<char> buffer(4096);
  for (;;) {
    struct group entry;
    struct group* found = nullptr;
    const int error = ::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    // The entry did not fit: the buffer doubles from 4096 bytes up to 16 MiB, after which ERANGE
    // is returned.
    if (error == ERANGE && buffer.size() < (std::size_t{1} << 24)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (found == nullptr) return error != 0 && error != ENOENT ? error : ENOENT;
    group = static_cast<long>(found->gr_gid);
    return 0;
  }
}

bool MayGiveGroup(long group) {
  if (::geteuid() == 0) return true;
  const auto gid = static_cast<gid_t>(group);
  if (::getegid() == gid) return true;
  // A size of 0 only asks for the number of groups, which sizes the array for the second call.
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  }
  return false;
}

}  // namespace tollvane
