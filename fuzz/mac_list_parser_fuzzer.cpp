// Feeds the lines of the input, with their LF, to one TMacListParser, line
// numbers from 1, and checks what every answer must satisfy:
//   - "$" and "#" lines are skipped; line 1 alone decides the format;
//   - comma format: never an abort; a write has a 12-hex-digit MAC address
//     that starts the line, fields in the line's order, no field holding a
//     comma that ends at one, and the password(s) never empty or blank-edged;
//     the entry, written back as a comma line, is read back as itself (for
//     lines as the list's reader gives them: no CR, no Ctrl-Z);
//   - block format: a MACID line aborts exactly when its address is no hex;
//     a write carries the block's address and its lines, at most 50, none
//     empty or blank-edged; END lines, and nothing else, raise the END count.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "generator/comma_line_writer.h"
#include "generator/mac_list_parser.h"

namespace {

using namespace tollvane;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view Trim(std::string_view text) {
  text = TrimLeft(text);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool BlankEdged(std::string_view text) {
  return !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
}

bool HasLeadingBlank(std::string_view text) { return !text.empty() && IsBlank(text.front()); }

void CheckCommaEntry(std::string_view line, const TDeviceEntry& entry) {
  FUZZ_CHECK(entry.Format == mfComma);
  FUZZ_CHECK(entry.ConfigLines.empty());
  FUZZ_CHECK(entry.MacAddress.size() == 12);
  FUZZ_CHECK(IsHexMac(entry.MacAddress));
  FUZZ_CHECK(line.starts_with(entry.MacAddress + ","));

  const TPhoneAccount& a1 = entry.Account1;
  const TPhoneAccount& a2 = entry.Account2;
  std::vector<const std::string*> names = {&a1.DisplayName, &a1.UserName, &a1.RegisterName};
  if (entry.HasSecondAccount) {
    names.insert(names.end(), {&a1.RegisterPass, &a2.DisplayName, &a2.UserName, &a2.RegisterName});
  }
  for (const std::string* field : names) {
    FUZZ_CHECK(field->find(',') == std::string::npos);
    FUZZ_CHECK(!HasLeadingBlank(*field));
  }
  const std::string& lastPass = entry.HasSecondAccount ? a2.RegisterPass : a1.RegisterPass;
  FUZZ_CHECK(!lastPass.empty());
  FUZZ_CHECK(!BlankEdged(lastPass));
  if (!entry.HasSecondAccount) {
    FUZZ_CHECK(a1.RegisterPass.find(',') == std::string::npos);
    FUZZ_CHECK(std::count(line.begin(), line.end(), ',') == 4);
    FUZZ_CHECK(a2.DisplayName.empty() && a2.UserName.empty() && a2.RegisterName.empty() &&
               a2.RegisterPass.empty());
  } else {
    FUZZ_CHECK(std::count(line.begin(), line.end(), ',') >= 8);
  }

  // The fields stand in the line in this order.
  names.push_back(&lastPass);
  std::size_t at = 13;
  for (const std::string* field : names) {
    at = line.find(*field, at);
    FUZZ_CHECK(at != std::string_view::npos);
    at += field->size();
  }
}

bool SameAccount(const TPhoneAccount& a, const TPhoneAccount& b) {
  return a.DisplayName == b.DisplayName && a.UserName == b.UserName &&
         a.RegisterName == b.RegisterName && a.RegisterPass == b.RegisterPass;
}

bool SameCommaEntry(const TDeviceEntry& a, const TDeviceEntry& b) {
  return a.MacAddress == b.MacAddress && SameAccount(a.Account1, b.Account1) &&
         a.HasSecondAccount == b.HasSecondAccount &&
         (!a.HasSecondAccount || SameAccount(a.Account2, b.Account2));
}

// What the block format keeps between lines, tracked beside the parser.
struct TBlockModel {
  std::string mac;
  std::vector<std::string> lines;
};

void CheckBlockEntry(const TDeviceEntry& entry, const TBlockModel& model) {
  FUZZ_CHECK(entry.Format == mfBlock);
  FUZZ_CHECK(entry.MacAddress.size() <= 12);
  FUZZ_CHECK(IsHexMac(entry.MacAddress));
  FUZZ_CHECK(entry.MacAddress == model.mac);
  FUZZ_CHECK(entry.ConfigLines.size() <= MaxConfigLines);
  FUZZ_CHECK(entry.ConfigLines == model.lines);
  for (const std::string& line : entry.ConfigLines) {
    FUZZ_CHECK(!line.empty());
    FUZZ_CHECK(!BlankEdged(line));
    FUZZ_CHECK(line.find('\n') == std::string::npos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::AsText(data, size);
  TMacListParser parser;
  TBlockModel model;
  bool block = false;
  int lineNumber = 0;
  for (std::size_t start = 0; start < input.size();) {
    const std::size_t lf = input.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? input.size() : lf + 1;
    const std::string_view line = input.substr(start, end - start);
    start = end;
    ++lineNumber;

    const std::string_view t = TrimLeft(line);
    const bool marker = !t.empty() && (t[0] == '$' || t[0] == '#');
    if (lineNumber == 1) block = marker && t.substr(1, 3) == "New";
    const int endsBefore = parser.EndCount();
    const TLineAction action = parser.ParseLine(line, lineNumber);
    FUZZ_CHECK(parser.Format() == (block ? mfBlock : mfComma));

    if (marker) {
      FUZZ_CHECK(action.Kind == laSkip);
      FUZZ_CHECK(parser.EndCount() == endsBefore);
      continue;
    }
    if (!block) {
      FUZZ_CHECK(action.Kind == laReject || action.Kind == laWrite);
      if (std::count(line.begin(), line.end(), ',') < 4) FUZZ_CHECK(action.Kind == laReject);
      if (action.Kind == laWrite) CheckCommaEntry(line, action.Entry);
      if (action.Kind == laWrite && line.find_first_of("\r\x1a") == std::string_view::npos) {
        FUZZ_CHECK(tollvane::CheckCommaEntry(action.Entry).empty());
        TMacListParser again;
        const TLineAction back = again.ParseLine(FormatCommaLine(action.Entry), 2);
        FUZZ_CHECK(back.Kind == laWrite);
        FUZZ_CHECK(SameCommaEntry(back.Entry, action.Entry));
      }
      continue;
    }

    const bool isEnd = t.starts_with("END");
    FUZZ_CHECK(parser.EndCount() == endsBefore + (isEnd ? 1 : 0));
    if (t.starts_with("MACID=")) {
      const std::string_view mac = line.substr(std::min<std::size_t>(6, line.size()), 12);
      if (!IsHexMac(mac)) {
        FUZZ_CHECK(action.Kind == laAbort);
        FUZZ_CHECK(action.Detail == "MAC address contain non digital character !!!");
        return 0;  // the run ends here
      }
      FUZZ_CHECK(action.Kind == laSkip);
      model.mac = mac;
      model.lines.clear();
    } else if (isEnd || Trim(line).empty()) {
      FUZZ_CHECK(action.Kind == laWrite);
      CheckBlockEntry(action.Entry, model);
    } else if (model.lines.size() < MaxConfigLines) {
      FUZZ_CHECK(action.Kind == laSkip);
      model.lines.emplace_back(Trim(line));
    } else {
      FUZZ_CHECK(action.Kind == laReject);
      FUZZ_CHECK(!action.Detail.empty());
    }
  }
  return 0;
}
