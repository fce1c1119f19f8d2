#include "platform/config_folder.h"

#include <cstdlib>

#include "platform/windows_files.h"

// After <windows.h>, which it needs.
#include <shlobj.h>

namespace tollvane {

namespace {

// %APPDATA%, or the folder it names by default when it is unset.
std::wstring RoamingAppData() {
  const wchar_t* appData = ::_wgetenv(L"APPDATA");
  if (appData != nullptr && *appData != L'\0') return appData;
  PWSTR known = nullptr;
  std::wstring folder;
  if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known) == S_OK) folder = known;
  ::CoTaskMemFree(known);
  return folder;
}

}  // namespace

const char* UserConfigVariable() { return "APPDATA"; }

std::string UserConfigFile(std::string_view application, std::string_view fileName) {
  std::string path = windows::Utf8FromWide(RoamingAppData());
  path.append("\\").append(application).append("\\").append(fileName);
  return path;
}

}  // namespace tollvane
