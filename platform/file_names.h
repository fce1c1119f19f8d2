// When two paths name one file: exactly when their texts are equal on POSIX
// systems; on Windows also when they differ in letter case or in "\" against
// "/", since its file systems take them for one name.
#pragma once

#include <string>
#include <string_view>

namespace tollvane {

// A text that is equal for two paths exactly when the system takes them for
// the same name (as far as their texts tell: links and "." or ".." aside).
std::string FileNameKey(std::string_view path);

}  // namespace tollvane
