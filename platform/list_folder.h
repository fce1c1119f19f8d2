// The names in a folder, for finding files by the shape of their name.
#pragma once

#include <string>
#include <vector>

namespace tollvane {

// Appends the name of every entry of `folder` ("" for the working directory),
// "." and ".." left out, in no particular order, to `names`. 0, or the
// system's error number.
int ListFolder(const std::string& folder, std::vector<std::string>& names);

}  // namespace tollvane
