#include "generator/default_key.h"

#include <cerrno>
#include <cstdlib>

#include "generator/key_text.h"
#include "platform/config_folder.h"
#include "platform/file_access.h"
#include "platform/new_file.h"

namespace tollvane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

// The raw value of the first [General] DefaultKey of `text` into `value`
// (untouched when there is none); an error text when `text` is no INI text.
std::string FindDefaultKey(std::string_view text, std::string& value, bool& found) {
  if (text.find('\0') != std::string_view::npos) return "not a text file (it holds a NUL byte)";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  bool inGeneral = true;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = TrimSpaces(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (line.front() == '[' && line.back() == ']') {
      inGeneral = TrimSpaces(line.substr(1, line.size() - 2)) == "General";
    } else if (equals == std::string_view::npos || TrimSpaces(line.substr(0, equals)).empty()) {
      return "line " + std::to_string(lineNumber) +
             " is neither a section, a setting nor a comment";
    } else if (inGeneral && !found && TrimSpaces(line.substr(0, equals)) == "DefaultKey") {
      value = UnquoteValue(TrimSpaces(line.substr(equals + 1)));
      found = true;
    }
  }
  return {};
}

}  // namespace

std::string DefaultKeySettingsPath() { return UserConfigFile("tollvane", "tollvane.conf"); }

TDefaultKey LoadDefaultKey(const std::string& path) {
  int error = 0;
  const TFileHandle file = OpenRegularFileForReading(path, error);
  if (error == ENOENT) {
    // Nothing there, or no folder for it: the preset. A link to nothing is
    // something the user put there, and no settings file.
    if (!PathExists(path)) return {std::string(kPresetDefaultKey), {}};
    return {{}, "a symbolic link to a file that does not exist"};
  }
  std::string text;
  if (error == 0) error = ReadToEnd(file.Get(), text, kMaxSettingsFileBytes);
  if (error == EFBIG) return {{}, "larger than 64 KiB"};
  if (error != 0) return {{}, RegularFileErrorText(error)};

  std::string value;
  bool found = false;
  if (std::string problem = FindDefaultKey(text, value, found); !problem.empty()) {
    return {{}, std::move(problem)};
  }
  if (!found) return {std::string(kPresetDefaultKey), {}};
  TDefaultKey result;
  switch (DecodeKeyText(value, result.Key)) {
    case ktOk:
      break;
    case ktTooLong:
      result.Error = "DefaultKey is longer than 8 characters";
      break;
    case ktNotLatin1:
      result.Error = "DefaultKey holds a character beyond Latin-1";
      break;
  }
  return result;
}

}  // namespace tollvane
