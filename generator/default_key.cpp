#include "generator/default_key.h"

#include <cerrno>
#include <cstdlib>

#include "generator/edit_distance.h"
#include "generator/key_text.h"
#include "platform/config_folder.h"
#include "platform/file_access.h"
#include "platform/file_names.h"

namespace tollvane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

constexpr std::string_view kSection = "General";
constexpr std::string_view kSetting = "DefaultKey";

// The value as an INI file stores it: plain, or in double quotes with \" and
// \\ escapes. False for an opening quote that is never closed.
bool UnquoteValue(std::string_view value, std::string& out) {
  out.clear();
  if (!value.starts_with('"')) {
    out.assign(value);
    return true;
  }
  for (std::size_t i = 1; i < value.size(); ++i) {
    if (value[i] == '"') return i + 1 == value.size();
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    out.push_back(value[i]);
  }
  return false;
}

// The edits (a letter added, dropped, changed, or two neighbours swapped)
// that turn `written` into `meant`, letter case aside.
std::size_t TypingDistance(std::string_view written, std::string_view meant) {
  return EditDistance(FoldCase(written), FoldCase(meant), ekLettersAndSwaps);
}

// " (did you mean <meant>?)" when `written` is `meant` in other letter case
// or with a typo or two; else `otherwise`.
std::string Hint(std::string_view written, std::string_view meant, std::string_view shown,
                 std::string_view otherwise) {
  if (TypingDistance(written, meant) <= 2) return " (did you mean " + std::string(shown) + "?)";
  return std::string(otherwise);
}

std::string LineError(int lineNumber, std::string_view problem) {
  return "line " + std::to_string(lineNumber) + ": " + std::string(problem);
}

// The raw value of the [General] DefaultKey of `text` into `value` (untouched
// when there is none); an error text when `text` is no INI text or holds
// anything else: another section, another name, a second DefaultKey.
std::string FindDefaultKey(std::string_view text, std::string& value, bool& found) {
  if (text.find('\0') != std::string_view::npos) return "not a text file (it holds a NUL byte)";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  int lineNumber = 0;
  int foundOn = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = TrimSpaces(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (line.front() == '[' && line.back() == ']') {
      const std::string_view section = TrimSpaces(line.substr(1, line.size() - 2));
      if (section == kSection) continue;
      return LineError(
          lineNumber, "unknown section [" + std::string(section) + "]" +
                          Hint(section, kSection, "[General]", " (the only section is [General])"));
    }
    const std::string_view name =
        equals == std::string_view::npos ? std::string_view() : TrimSpaces(line.substr(0, equals));
    if (name.empty()) {
      return "line " + std::to_string(lineNumber) +
             " is neither a section, a setting nor a comment";
    }
    if (name != kSetting) {
      return LineError(lineNumber,
                       "unknown setting " + std::string(name) +
                           Hint(name, kSetting, kSetting, " (the only setting is DefaultKey)"));
    }
    if (found) {
      return LineError(lineNumber, "DefaultKey is set a second time (first on line " +
                                       std::to_string(foundOn) + ")");
    }
    if (!UnquoteValue(TrimSpaces(line.substr(equals + 1)), value)) {
      return LineError(lineNumber,
                       "the quoted value of DefaultKey does not end with its closing quote");
    }
    found = true;
    foundOn = lineNumber;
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
