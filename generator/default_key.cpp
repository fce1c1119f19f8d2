#include "generator/default_key.h"

#include <fstream>

#include "platform/config_folder.h"

namespace tollvane {

namespace {

std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A value as an INI file stores it: plain, or in double quotes with \" and \\ escapes.
std::string UnquoteValue(std::string_view value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  std::string out;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\' && i + 2 < value.size()) ++i;
    out.push_back(value[i]);
  }
  return out;
}

}  // namespace

std::string DefaultKeySettingsPath() { return UserConfigFile("tollvane", "tollvane.conf"); }

std::string LoadDefaultKey(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  bool inGeneral = false;
  while (std::getline(file, line)) {
    const std::string_view text = TrimSpaces(line);
    if (text.starts_with('[')) {
      inGeneral = text == "[General]";
      continue;
    }
    if (!inGeneral) continue;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    if (TrimSpaces(text.substr(0, equals)) == "DefaultKey") {
      return UnquoteValue(TrimSpaces(text.substr(equals + 1)));
    }
  }
  return std::string(kPresetDefaultKey);
}

}  // namespace tollvane
