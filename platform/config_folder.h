// Where this user's settings files live: $XDG_CONFIG_HOME on POSIX systems
// when it is an absolute path, else ~/.config (the home folder from $HOME, or
// from the password database when HOME is unset or empty); %APPDATA% on
// Windows (the roaming application data folder, where QSettings keeps
// user-scope INI files).
#pragma once

#include <string>
#include <string_view>

namespace tollvane {

// The path of `application`'s settings file `fileName` in this user's settings
// folder: <folder>/<application>/<fileName>, with the system's divider.
std::string UserConfigFile(std::string_view application, std::string_view fileName);

// The environment variable that names the settings folder: "XDG_CONFIG_HOME",
// "APPDATA" on Windows.
const char* UserConfigVariable();

}  // namespace tollvane
