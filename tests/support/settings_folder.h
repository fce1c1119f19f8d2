// The settings folder of a test, named by the platform's own variable
// (XDG_CONFIG_HOME, APPDATA on Windows), so that a test never meets the
// user's DefaultKey and can give one of its own.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/config_folder.h"
#include "tests/support/scratch_dir.h"

namespace tollvane::testing {

// "<variable>=<folder>", for the environment of a child process.
inline std::string SettingsFolderVariable(const std::string& folder) {
  return std::string(UserConfigVariable()) + "=" + folder;
}

// Sets (or, with nullopt, unsets) an environment variable of this process for
// its lifetime; values are UTF-8.
class TEnvironmentVariable {
 public:
  TEnvironmentVariable(const std::string& name, const std::optional<std::string>& value)
      : name_(name), saved_(Get(name)) {
    Set(name_, value);
  }
  ~TEnvironmentVariable() { Set(name_, saved_); }
  TEnvironmentVariable(const TEnvironmentVariable&) = delete;
  TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

 private:
#ifdef _WIN32
  static std::optional<std::string> Get(const std::string& name) {
    const wchar_t* value = ::_wgetenv(Utf8Path(name).c_str());
    if (value == nullptr) return std::nullopt;
    return Utf8Text(std::filesystem::path(value));
  }
  // An empty value removes a variable on Windows.
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    ::_wputenv_s(Utf8Path(name).c_str(), value ? Utf8Path(*value).c_str() : L"");
  }
#else
  static std::optional<std::string> Get(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return value;
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
#endif

  std::string name_;
  std::optional<std::string> saved_;
};

// The settings folder of this process is `folder` while it lives.
class TSettingsFolder {
 public:
  explicit TSettingsFolder(const std::string& folder) : variable_(UserConfigVariable(), folder) {}

 private:
  TEnvironmentVariable variable_;
};

}  // namespace tollvane::testing
