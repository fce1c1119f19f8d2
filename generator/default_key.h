// The default key: the `DefaultKey` setting in the INI file
// $XDG_CONFIG_HOME/tollvane/tollvane.conf (~/.config/tollvane/tollvane.conf
// when the variable is unset or empty; %APPDATA%\tollvane\tollvane.conf on
// Windows), group [General]. When the file or the key is absent the preset
// "Fjord572" applies.
#pragma once

#include <string>
#include <string_view>

namespace tollvane {

inline constexpr std::string_view kPresetDefaultKey = "Fjord572";

// Path of the settings file, from the environment.
std::string DefaultKeySettingsPath();

// The `DefaultKey` of the settings file at `path`, or the preset.
std::string LoadDefaultKey(const std::string& path);
inline std::string LoadDefaultKey() { return LoadDefaultKey(DefaultKeySettingsPath()); }

}  // namespace tollvane
