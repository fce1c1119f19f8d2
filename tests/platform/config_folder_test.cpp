// Where the settings file is looked for: an absolute XDG_CONFIG_HOME, else the
// home folder's .config, the home folder from the password database when HOME
// is unset.
#include "platform/config_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tollvane {
namespace {

// Sets (or, with nullopt, unsets) an environment variable for its lifetime.
class TEnvironmentVariable {
 public:
  TEnvironmentVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~TEnvironmentVariable() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(ConfigFolderTest, OnlyAnAbsoluteConfigHomeCountsAndHomeFallsBackToThePasswordDatabase) {
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const std::string database = user->pw_dir;
  const struct {
    std::optional<std::string> configHome, home;
    std::string folder;
  } cases[] = {
      {"/etc/xdg-here", "/home/admin", "/etc/xdg-here"},
      {"relative/config", "/home/admin", "/home/admin/.config"},  // never the working folder
      {"", "/home/admin", "/home/admin/.config"},
      {std::nullopt, std::nullopt, database + "/.config"},
      {"relative", "", database + "/.config"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configHome.value_or("(unset)") + " " + c.home.value_or("(unset)"));
    const TEnvironmentVariable configHome("XDG_CONFIG_HOME", c.configHome);
    const TEnvironmentVariable home("HOME", c.home);
    EXPECT_EQ(UserConfigFile("tollvane", "tollvane.conf"), c.folder + "/tollvane/tollvane.conf");
  }
}

}  // namespace
}  // namespace tollvane
