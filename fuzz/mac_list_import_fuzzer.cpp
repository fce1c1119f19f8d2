// Imports the input as a CSV export and checks what every result must satisfy:
//   - a result that is not usable has no list and at least one refusal;
//   - a usable one is a comment line and then one comma line per telephone,
//     each of which the list's parser takes as a telephone, no two of them
//     with one MAC address in whatever letter case;
//   - refusals stand in row order, each row past the header.
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "generator/mac_list_import.h"
#include "generator/mac_list_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tollvane;
  const TImportResult result = ImportMacList(fuzz::AsText(data, size));
  if (!result.Usable) {
    FUZZ_CHECK(result.MacList.empty() && result.Telephones == 0);
    FUZZ_CHECK(!result.Refusals.empty());
    return 0;
  }
  int previousRow = 1;
  for (const TImportRefusal& refusal : result.Refusals) {
    FUZZ_CHECK(refusal.Row > previousRow || (refusal.Row == previousRow && previousRow > 1));
    previousRow = refusal.Row;
  }
  TMacListParser parser;
  const std::string_view list = result.MacList;
  int lineNumber = 0, telephones = 0;
  std::set<std::string> macs;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t lf = list.find('\n', at);
    FUZZ_CHECK(lf != std::string_view::npos);
    const std::string_view line = list.substr(at, lf + 1 - at);
    FUZZ_CHECK(line.find_first_of("\r\x1a") == std::string_view::npos);
    const TLineAction action = parser.ParseLine(line, ++lineNumber);
    FUZZ_CHECK(action.Kind == (lineNumber == 1 ? laSkip : laWrite));
    telephones += action.Kind == laWrite;
    if (action.Kind == laWrite) {
      std::string mac = action.Entry.MacAddress;
      for (char& c : mac) c = c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c;
      FUZZ_CHECK(macs.insert(mac).second);
    }
    at = lf + 1;
  }
  FUZZ_CHECK(telephones == result.Telephones);
  FUZZ_CHECK(parser.Format() == mfComma);
  return 0;
}
