// A scratch folder per test, removed with everything in it afterwards.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace tollvane::testing {

// The path named by the UTF-8 text `path`, as the system takes it (on Windows
// a plain string would be read in the ANSI code page).
inline std::filesystem::path Utf8Path(std::string_view path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// The UTF-8 text of `path`, as the core takes paths.
inline std::string Utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class TScratchDir {
 public:
  // A new folder only this user may enter, under a name no other test has.
  explicit TScratchDir(
      const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::random_device random;
    for (;;) {
      char name[40];
      std::snprintf(name, sizeof name, "tollvane-test-%08x%08x", random(), random());
      path_ = parent / name;
      std::error_code error;
      if (std::filesystem::create_directory(path_, error)) break;
      if (error) std::abort();
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  ~TScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Path of `name` (UTF-8) inside the folder, as UTF-8 text.
  std::string File(std::string_view name) const { return Utf8Text(path_ / Utf8Path(name)); }

  // Writes `bytes` exactly to `name`; returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    std::ofstream(Utf8Path(path), std::ios::binary).write(bytes.data(), bytes.size());
    return path;
  }

 private:
  std::filesystem::path path_;
};

// The whole content of a file, or "<missing>".
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(Utf8Path(path), std::ios::binary);
  if (!in) return "<missing>";
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tollvane::testing
