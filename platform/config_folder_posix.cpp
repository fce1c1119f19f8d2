#include "platform/config_folder.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace tollvane {

namespace {

// $HOME, or, when it is unset or empty, the home folder that the password
// database gives this user; "" when neither says.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr) {
    return "";
  }
  return found->pw_dir;
}

}  // namespace

const char* UserConfigVariable() { return "XDG_CONFIG_HOME"; }

std::string UserConfigFile(std::string_view application, std::string_view fileName) {
  std::string path;
  // Only an absolute path counts; a relative one is ignored, as the XDG base
  // directory rules say, so the working folder never decides.
  const char* configHome = std::getenv(UserConfigVariable());
  if (configHome != nullptr && configHome[0] == '/') {
    path = configHome;
  } else {
    path = HomeFolder() + "/.config";
  }
  path.append("/").append(application).append("/").append(fileName);
  return path;
}

}  // namespace tollvane
