#include "platform/config_folder.h"

#include <cstdlib>

namespace tollvane {

std::string UserConfigFile(std::string_view application, std::string_view fileName) {
  std::string path;
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome != nullptr && *configHome != '\0') {
    path = configHome;
  } else {
    const char* home = std::getenv("HOME");
    path = std::string(home != nullptr ? home : "") + "/.config";
  }
  path.append("/").append(application).append("/").append(fileName);
  return path;
}

}  // namespace tollvane
