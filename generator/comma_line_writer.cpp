#include "generator/comma_line_writer.h"

#include <utility>

#include "generator/text_file.h"

namespace tollvane {

namespace {

// The reasons CheckCommaEntry gives (comma_line_writer.h).
constexpr std::string_view kLineBreak = "holds a line break";
constexpr std::string_view kCtrlZ = "holds a Ctrl-Z (0x1A), where reading the list stops";
constexpr std::string_view kComma =
    "holds a comma, which only the last password of a line may hold";
constexpr std::string_view kCommaBeginsAccount =
    "holds a comma, which would begin a second account";
constexpr std::string_view kLeadingBlank = "begins with a blank, which the MAC list drops";
constexpr std::string_view kTrailingBlank = "ends with a blank, which the MAC list drops";
constexpr std::string_view kEmptyPassword = "is empty; the last password of a line must not be";
constexpr std::string_view kNotMac = "is not 12 hexadecimal digits";
constexpr std::string_view kLineTooLong = "is longer than a MAC list line may be (1048576 bytes)";
static_assert(TTextLineReader::kDefaultMaxLineLength == 1048576);

// How a field of a comma line is read: a name, or a password followed by a
// comma, ends at the next comma and loses its leading blanks; the password of
// a one-account line is the rest of the line and the last password of a
// two-account line the rest with its commas, both without blanks at either
// end and never empty.
enum TFieldRule { frName, frOnlyPass, frLastPass };

// Why the comma line cannot carry `value` as a field read by `rule`; empty if it can.
std::string_view FieldFault(std::string_view value, TFieldRule rule) {
  if (value.find_first_of("\r\n") != std::string_view::npos) return kLineBreak;
  if (value.find('\x1a') != std::string_view::npos) return kCtrlZ;
  if (rule != frLastPass && value.find(',') != std::string_view::npos) {
    return rule == frOnlyPass ? kCommaBeginsAccount : kComma;
  }
  const bool endsLine = rule == frOnlyPass || rule == frLastPass;
  if (value.empty()) return endsLine ? kEmptyPassword : "";
  if (IsBlankChar(value.front())) return kLeadingBlank;
  if (endsLine && IsBlankChar(value.back())) return kTrailingBlank;
  return "";
}

}  // namespace

std::vector<TCommaFieldFault> CheckCommaEntry(const TDeviceEntry& entry) {
  std::vector<TCommaFieldFault> faults;
  if (entry.MacAddress.size() != 12 || !IsHexMac(entry.MacAddress)) {
    faults.push_back({0, efMacAddress, kNotMac});
  }
  const auto check = [&](int account, const TPhoneAccount& a, TFieldRule passRule) {
    const std::pair<TEntryField, const std::string*> names[] = {{efDisplayName, &a.DisplayName},
                                                                {efUserName, &a.UserName},
                                                                {efRegisterName, &a.RegisterName}};
    for (const auto& [field, value] : names) {
      const std::string_view reason = FieldFault(*value, frName);
      if (!reason.empty()) faults.push_back({account, field, reason});
    }
    const std::string_view reason = FieldFault(a.RegisterPass, passRule);
    if (!reason.empty()) faults.push_back({account, efRegisterPass, reason});
  };
  check(1, entry.Account1, entry.HasSecondAccount ? frName : frOnlyPass);
  if (entry.HasSecondAccount) check(2, entry.Account2, frLastPass);
  if (faults.empty() &&
      FormatCommaLine(entry).size() - 1 > TTextLineReader::kDefaultMaxLineLength) {
    faults.push_back({0, efLine, kLineTooLong});
  }
  return faults;
}

std::string FormatCommaLine(const TDeviceEntry& entry) {
  std::string line = entry.MacAddress;
  const auto append = [&line](const TPhoneAccount& a) {
    for (const std::string* field :
         {&a.DisplayName, &a.UserName, &a.RegisterName, &a.RegisterPass}) {
      line += ',';
      line += *field;
    }
  };
  append(entry.Account1);
  if (entry.HasSecondAccount) append(entry.Account2);
  line += '\n';
  return line;
}

}  // namespace tollvane
