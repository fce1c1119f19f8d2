// Where the settings file is looked for: an absolute XDG_CONFIG_HOME, else the
// home folder's .config, the home folder from the password database when HOME
// is unset.
#include "platform/config_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/settings_folder.h"

namespace tollvane {
namespace {

using testing::TEnvironmentVariable;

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
