/*
 * Turns a MAC list into actions, one for each line passed to ParseLine; the caller carries them
 * out. In the comma format a line stands by itself. In the block format the MACID line and the
 * configuration lines are kept in the parser until END or an empty line returns them as one entry.
 * Lines must therefore come in order, beginning with number 1, the one line that can switch the
 * format.
 */
#include "generator/mac_list_parser.h"

#include <utility>

#include "generator/mac_table.h"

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
      // What is left from the field that lacks its comma: after "Ann,201" the detail is "201".
      detail = rest;
      return false;
    }
  }
  rest = TrimBlanks(rest);
  return true;
}

}  // namespace

// The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass for
// a blank. LF and CR count as blanks, so trimming also takes off the line end.
bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimBlanks(std::string_view text) {
  text = TrimLeft(text);
  std::size_t n = text.size();
  while (n > 0 && IsBlankChar(text[n - 1])) --n;
  return text.substr(0, n);
}

TLineAction TMacListParser::ParseLine(std::string_view line, int lineNumber) {
  const std::string_view t = TrimLeft(line);
  if (!t.empty() && (t[0] == '$' || t[0] == '#')) {
    if (lineNumber == 1 && t.substr(1, 3) == "New") format_ = mfBlock;
    return {};
  }
  if (format_ == mfBlock) return ParseBlockLine(line, t);

  const std::size_t comma = line.find(',');
  // Measured on the untrimmed line, so a blank in front of the MAC address gets the line rejected.
  // This also settles the length, which IsHexMac does not look at.
  if (comma == std::string_view::npos || comma != 12) return Reject(line);
  TLineAction action;
  TDeviceEntry& entry = action.Entry;
  entry.MacAddress = line.substr(0, comma);
  if (!IsHexMac(entry.MacAddress)) return Reject(kBadMacDetail);

  std::string_view rest = TrimLeft(line.substr(comma + 1));
  std::string detail;
  if (!TakeNames(rest, entry.Account1, detail)) return Reject(detail);
  // A comma after the first password announces a second account, whose other fields must then
  // follow. That is why only the last password of a line can hold commas.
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
    // Starting a block discards the lines of the one before; if neither END nor an empty line
    // came, that block is not written.
    blockLines_.clear();
    blockWritten_ = false;
    return {};
  }
  if (trimmed.starts_with("END")) {
    // Counts END lines alone; an empty line writes the block too but leaves the count as it is.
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
  // Gives the old value and sets the flag in one step: END yields false, an empty line right after
  // it yields true. The block's address and lines are kept, so the second entry repeats the first.
  action.RepeatsEntry = std::exchange(blockWritten_, true);
  action.Entry.Format = mfBlock;
  action.Entry.MacAddress = blockMac_;
  action.Entry.ConfigLines = blockLines_;
  return action;
}

}  // namespace tollvane
