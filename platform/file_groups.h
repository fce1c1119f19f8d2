// The groups a process may give the files it creates, for files that another
// user (a TFTP or web server) is to read through its group.
#pragma once

#include <string>

namespace tollvane {

// The group named `name`, or numbered by it (decimal digits). 0 with the
// group in `group`; ENOENT for a name no group has; EINVAL for a number out
// of range; ENOTSUP where files have no groups (Windows).
int LookUpGroup(const std::string& name, long& group);

// True when the process may give its files `group`: it runs as root, or the
// group is its effective group or one of its supplementary groups.
bool MayGiveGroup(long group);

}  // namespace tollvane
