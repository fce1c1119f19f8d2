#include "platform/file_names.h"

#include <algorithm>

#include "platform/windows_files.h"

namespace tollvane {

std::string FileNameKey(std::string_view path) {
  std::wstring wide = windows::WideFromUtf8(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  // Upper case without a language's rules, as the file systems fold names.
  if (!wide.empty()) {
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                    static_cast<int>(wide.size()), wide.data(), static_cast<int>(wide.size()),
                    nullptr, nullptr, 0);
  }
  return windows::Utf8FromWide(wide);
}

}  // namespace tollvane
