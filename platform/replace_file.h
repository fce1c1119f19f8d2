// Replaces the file at `path` with one holding exactly `bytes`, in one step: 0 or errno.
#pragma once

#include <string>
#include <string_view>

namespace tollvane {

int ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace tollvane
