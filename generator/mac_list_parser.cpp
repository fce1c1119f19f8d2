#include "generator/mac_list_parser.h"

#include <utility>

#include "generator/mac_table.h"
#include "generator/text_file.h"

namespace tollvane {

namespace {

constexpr std::string_view kBadMacDetail = "MAC address contain non digital character !!!";
constexpr std::string_view kTooManyLinesDetail =
    "More than 50 configuration lines in this block, line ignored !!!";

std::string_view TrimLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlankChar(text[i])) ++i;
  return text.substr(i);
}

TLineAction Reject(std::string_view detail) {
  TLineAction action;
  action.Kind = laReject;
  action.Detail = detail;
  return action;
}

// Takes the field in front of the next comma of `rest` into `field`, and moves
// `rest` behind that comma (leading blanks dropped). False when there is no comma.
bool TakeField(std::string_view& rest, std::string& field) {
  const std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return false;
  field = rest.substr(0, comma);
  rest = TrimLeft(rest.substr(comma + 1));
  return true;
}

// Display name, user name and register name of an account; the rest then
// loses its blanks at both ends. False with `detail` set when a comma is missing.
bool TakeNames(std::string_view& rest, TPhoneAccount& account, std::string& detail) {
  for (std::string* field : {&account.DisplayName, &account.UserName, &account.RegisterName}) {
    if (!TakeField(rest, *field)) {
      detail = rest;
      return false;
    }
  }
  rest = TrimBlanks(rest);
  return true;
}

// The reasons CheckCommaEntry gives (mac_list_parser.h).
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

bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimBlanks(std::string_view text) {
  text = TrimLeft(text);
  std::size_t n = text.size();
  while (n > 0 && IsBlankChar(text[n - 1])) --n;
  return text.substr(0, n);
}

bool IsHexMac(std::string_view text) {
  for (char c : text) {
    if (HexDigitValue(c) < 0) return false;
  }
  return true;
}

TLineAction TMacListParser::ParseLine(std::string_view line, int lineNumber) {
  const std::string_view t = TrimLeft(line);
  if (!t.empty() && (t[0] == '$' || t[0] == '#')) {
    if (lineNumber == 1 && t.substr(1, 3) == "New") format_ = mfBlock;
    return {};
  }
  if (format_ == mfBlock) return ParseBlockLine(line, t);

  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos || comma != 12) return Reject(line);
  TLineAction action;
  TDeviceEntry& entry = action.Entry;
  entry.MacAddress = line.substr(0, comma);
  if (!IsHexMac(entry.MacAddress)) return Reject(kBadMacDetail);

  std::string_view rest = TrimLeft(line.substr(comma + 1));
  std::string detail;
  if (!TakeNames(rest, entry.Account1, detail)) return Reject(detail);
  const std::size_t passEnd = rest.find(',');
  if (passEnd == std::string_view::npos) {
    if (rest.empty()) return Reject("");
    entry.Account1.RegisterPass = rest;
  } else {
    entry.Account1.RegisterPass = rest.substr(0, passEnd);
    entry.HasSecondAccount = true;
    rest = TrimLeft(rest.substr(passEnd + 1));
    if (!TakeNames(rest, entry.Account2, detail)) return Reject(detail);
    if (rest.empty()) return Reject("");
    entry.Account2.RegisterPass = rest;
  }
  action.Kind = laWrite;
  return action;
}

TLineAction TMacListParser::ParseBlockLine(std::string_view line, std::string_view trimmed) {
  if (trimmed.starts_with("MACID=")) {
    // Counted from the line's first character, leading blanks included.
    const std::string_view mac = line.substr(std::min<std::size_t>(6, line.size()), 12);
    if (!IsHexMac(mac)) {
      TLineAction action;
      action.Kind = laAbort;
      action.Detail = kBadMacDetail;
      return action;
    }
    blockMac_ = mac;
    blockLines_.clear();
    blockWritten_ = false;
    return {};
  }
  if (trimmed.starts_with("END")) {
    ++endCount_;
    return WriteBlock();
  }
  const std::string_view content = TrimBlanks(line);
  if (content.empty()) return WriteBlock();
  if (blockLines_.size() >= MaxConfigLines) return Reject(kTooManyLinesDetail);
  blockLines_.emplace_back(content);
  return {};
}

TLineAction TMacListParser::WriteBlock() {
  TLineAction action;
  action.Kind = laWrite;
  action.RepeatsEntry = std::exchange(blockWritten_, true);
  action.Entry.Format = mfBlock;
  action.Entry.MacAddress = blockMac_;
  action.Entry.ConfigLines = blockLines_;
  return action;
}

}  // namespace tollvane
