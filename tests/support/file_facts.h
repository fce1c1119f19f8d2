// What a test looks at on disk (the names in a folder, the status of a
// path) and the modes and owners it gives.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#endif

#include "tests/support/scratch_dir.h"

namespace tollvane::testing {

// The names in `folder` (UTF-8), sorted.
inline std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(Utf8Text(e.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

#ifndef _WIN32
// The status of `path` itself (a link is not followed); where there is none,
// the test fails.
inline struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Gives `path` the mode bits `mode`; where it cannot, the test fails.
inline void Chmod(const std::string& path, mode_t mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Gives `path` itself (a link is not followed) `owner` and `group`; where it
// cannot, the test fails.
inline void Chown(const std::string& path, uid_t owner, gid_t group) {
  ASSERT_EQ(::lchown(path.c_str(), owner, group), 0) << path;
}
#endif

}  // namespace tollvane::testing
