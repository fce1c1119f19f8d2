// The names in a folder, for finding files by the shape of their name.
//
// The folder is read as it is walked: a walk keeps no list, so that a folder
// of a million device files costs no more than one of ten.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane {

// Calls `visit` with the name of every entry of `folder` ("" for the
// working directory), "." and ".." left out, in no particular order, while
// the folder is read. 0, or the system's error number (names visited before
// a failure stay visited).
int ForEachName(const std::string& folder, const std::function<void(std::string_view)>& visit);

// Appends the name of every entry of `folder`, as ForEachName visits them,
// to `names`. 0, or the system's error number.
int ListFolder(const std::string& folder, std::vector<std::string>& names);

}  // namespace tollvane
