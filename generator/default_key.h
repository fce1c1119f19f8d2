// The default key: the `DefaultKey` setting in the INI file
// $XDG_CONFIG_HOME/tollvane/tollvane.conf (~/.config/tollvane/tollvane.conf
// when the variable is unset or empty; %APPDATA%\tollvane\tollvane.conf on
// Windows).
//
// The preset "Fjord572" applies only when there is no settings file (nothing
// at its path, or no folder for it), or when the file is fine but holds no
// `DefaultKey`. A file that exists but cannot be used is an error, never a
// fallback to the preset: one that cannot be opened or read, that is no
// regular file (a folder, a device, a link to nothing), that is larger than
// 64 KiB, that is no text (a NUL byte, a line that is neither a section, a
// setting nor a comment), that holds anything but `DefaultKey` in [General]
// (another section, another name, a second `DefaultKey`: a misspelt name
// must not quietly mean the preset), or whose `DefaultKey` is no valid key
// (more than 8 characters, or a character beyond Latin-1; key_text.h). An
// error on a line names it ("line 2: unknown setting defaultkey (did you mean
// DefaultKey?)"), with that hint when the name or section differs from the
// right one only in letter case or by a typo or two.
//
// The file is read the way the INI files of the window toolkit are written:
// UTF-8 text, an optional byte-order mark, "[Section]" lines, "name=value"
// lines, comments starting with ";" or "#". Settings before the first section
// belong to [General]. A value may stand in double quotes, with \" and \\;
// then it must end with its closing quote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tollvane {

inline constexpr std::string_view kPresetDefaultKey = "Fjord572";
inline constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;

struct TDefaultKey {
  std::string Key;    // the key bytes (Latin-1), at most 8; empty on an error
  std::string Error;  // why the settings file cannot be used; empty if it can
  bool Ok() const { return Error.empty(); }
};

// Path of the settings file, from the environment.
std::string DefaultKeySettingsPath();

// The default key from the settings file at `path`.
TDefaultKey LoadDefaultKey(const std::string& path);
inline TDefaultKey LoadDefaultKey() { return LoadDefaultKey(DefaultKeySettingsPath()); }

}  // namespace tollvane
