/*
 * Builds a comma-format MAC list from CSV text, one row at a time. ImportMacList reads the header
 * record first, since the column map made from it tells both which cell holds which field and how
 * many values of a row are kept. Rows then go through ImportRow, which fills a TDeviceEntry,
 * gathers the reasons against it and appends a line when there are none. Refusals reach the
 * observer as they are found, by way of one TRefusals object that also keeps the count of refused
 * rows.
 */
#include "generator/mac_list_import.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "generator/comma_line_writer.h"
#include "generator/csv_reader.h"
#include "generator/mac_list_parser.h"
#include "generator/mac_table.h"

namespace tollvane {

namespace {

constexpr std::string_view kListHeader =
    "# MAC address, display name, user name, register name, password[, second account]\n";

constexpr std::string_view kUtf16 = "is UTF-16 text; save the sheet as CSV in UTF-8";
constexpr std::string_view kEmpty = "holds no header row";
constexpr std::string_view kNoMacColumn = "no column for the MAC address (MAC, MAC address)";
constexpr std::string_view kNoPassColumn =
    "no column for the password (Password, Register password)";
constexpr std::string_view kNoPass2Column =
    "columns of a second account, but no column for its password (Password 2)";
// Like kRepeatedMac and kControl below, the opening of a reason: the code that uses it appends the
// column label, the row number or the character's code.
constexpr std::string_view kSameField = "names the same field as column ";
constexpr std::string_view kBeyondHeader = "stands beyond the columns the header names";
constexpr std::string_view kEmptyMac = "is empty";
constexpr std::string_view kRepeatedMac = "is the MAC address of row ";
constexpr std::string_view kNotMac =
    "is not a MAC address such as 0004F2A1B2C3, 00:04:F2:A1:B2:C3, 00-04-F2-A1-B2-C3 or "
    "0004.F2A1.B2C3";
constexpr std::string_view kTooManyColumns =
    "has more than 16384 columns, more than a spreadsheet holds";
// kTooManyColumns spells the limit out as text, so the build stops here if the constant changes
// and the message does not.
static_assert(kMaxCsvColumns == 16384);
constexpr std::string_view kControl = "holds a control character (";
constexpr std::string_view kMakesLineTooLong =
    "makes the line longer than a MAC list line may be (1048576 bytes)";

// Where the refusals go, with the count of the rows past the header refused.
class TRefusals {
 public:
  explicit TRefusals(TImportObserver& observer) : observer_(observer) {}
  // Several reasons for one row count as one refused row: refusals for rows 3, 3 and 5 leave rows_
  // at 2. This compares with the last row alone, so the reasons of a row must come one after
  // another. Row 0 (the CSV as a whole) and row 1 set any_ but are not counted.
  void Add(int row, std::string column, std::string_view reason) {
    observer_.OnRefusal({row, std::move(column), std::string(reason)});
    if (row > 1 && row != lastRow_) ++rows_;
    lastRow_ = row;
    any_ = true;
  }
  bool Any() const { return any_; }
  int Rows() const { return rows_; }

 private:
  TImportObserver& observer_;
  int lastRow_ = 0;
  int rows_ = 0;
  bool any_ = false;
};

// "opens a quote that is never closed, which takes rows N to the end ...".
std::string QuoteNotClosedText(int row) {
  return "opens a quote that is never closed, which takes rows " + std::to_string(row) +
         " to the end into one value: nothing can be taken";
}

// Why `value` may not go into the list for a control character in it, or
// empty: C0 controls, DEL, and C1 controls in UTF-8 (C2 80 to C2 9F).
std::string ControlFault(std::string_view value) {
  // Stops at the first control character found. A tab gives "0x09", and the bytes C2 85 give
  // "U+0085"; a byte 85 without C2 in front passes, as it may be a letter of another encoding.
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c == 0x7F) {
      return std::string(kControl) + "0x" + kHex[c >> 4] + kHex[c & 15] + ")";
    }
    // 0 at the end of the value lies outside 80 to 9F, so a last byte C2 is not taken for the
    // start of a C1 control.
    const auto next = i + 1 < value.size() ? static_cast<unsigned char>(value[i + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      return std::string(kControl) + "U+00" + kHex[next >> 4] + kHex[next & 15] + ")";
    }
  }
  return "";
}

// A field of the list: account 0 for the MAC address, 1 or 2 for an account's.
struct TFieldKey {
  int Account = 0;
  TEntryField Field = efLine;
};

// The field a header names, if any (mac_list_import.h).
bool FieldOfHeader(std::string_view header, TFieldKey& key) {
  // The header folded for comparison: " User_Name 2" becomes "username2", which the steps below
  // split into account 2 and "username".
  std::string name;
  for (char c : header) {
    if (IsBlankChar(c) || c == '_' || c == '-' || c == '.') continue;
    name += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  }
  // Tested before a number is split off, so that "MAC 1" or "MAC 2" does not count as the MAC
  // address: the table of names below has no "mac".
  if (name == "mac" || name == "macaddress") {
    key = {0, efMacAddress};
    return true;
  }
  int account = 1;
  // One digit at most is taken off. "Password 12" leaves "password1", which matches no name, and
  // the column ends up among the ignored ones.
  if (name.ends_with('1') || name.ends_with('2')) {
    account = name.back() - '0';
    name.pop_back();
  }
  static constexpr std::pair<std::string_view, TEntryField> kNames[] = {
      {"displayname", efDisplayName},       {"username", efUserName},
      {"registername", efRegisterName},     {"password", efRegisterPass},
      {"registerpassword", efRegisterPass}, {"registerpass", efRegisterPass},
  };
  for (const auto& [known, field] : kNames) {
    if (name == known) {
      key = {account, field};
      return true;
    }
  }
  return false;
}

// The columns of the header, by field.
class TColumns {
 public:
  TColumns() {
    // -1 marks a field without a column; 0 would not do, being the index of column A.
    for (auto& account : columns_) account.fill(-1);
  }
  // Reads the header; false, with the refusals told, when it cannot be used.
  bool Read(const TCsvRecord& header, TImportResult& result, TImportObserver& observer,
            TRefusals& refusals);

  int Of(TFieldKey key) const { return columns_[key.Account][key.Field]; }
  std::size_t Count() const { return labels_.size(); }
  // "C (User name)", or "C" for a column without a name.
  std::string Label(std::size_t column) const {
    return column < labels_.size() ? labels_[column] : ColumnLetters(column);
  }

 private:
  std::array<std::array<int, efLine + 1>, 3> columns_;  // by account (0: the MAC address) and field
  std::vector<std::string> labels_;
  std::vector<std::pair<std::string, std::string>> duplicates_;  // a field named again: column, why
};

// Finds the column of each field, then reports what is wrong with the header as a whole, so that
// duplicates and missing columns are told together. The first three checks return at once because
// the names cannot be relied on after them. The labels are built before the fault check, which
// already needs them for its message.
bool TColumns::Read(const TCsvRecord& header, TImportResult& result, TImportObserver& observer,
                    TRefusals& refusals) {
  const auto refuse = [&](std::string column, std::string_view reason) {
    refusals.Add(header.Row, std::move(column), reason);
  };
  if (header.QuoteNotClosed) {  // the rest of the text is one name
    refuse(ColumnLetters(header.OpenQuoteValue), QuoteNotClosedText(header.Row));
    return false;
  }
  if (header.ValueCount > kMaxCsvColumns) {
    refuse("", kTooManyColumns);
    return false;
  }
  for (std::size_t i = 0; i < header.Values.size(); ++i) {
    const std::string_view name = TrimBlanks(header.Values[i]);
    labels_.push_back(ColumnLetters(i) + (name.empty() ? "" : " (" + std::string(name) + ")"));
  }
  if (header.FaultValue >= 0) {
    refuse(Label(header.FaultValue), header.Fault);
    return false;
  }
  for (std::size_t i = 0; i < header.Values.size(); ++i) {
    TFieldKey key;
    if (!FieldOfHeader(header.Values[i], key)) {
      result.IgnoredColumns.push_back(labels_[i]);
      continue;
    }
    int& column = columns_[key.Account][key.Field];
    if (column >= 0) {
      // The first column keeps the field. The refusal waits in duplicates_ because the observer is
      // promised the ignored columns before any refusal, and they are known only after the loop.
      duplicates_.push_back({labels_[i], std::string(kSameField) + labels_[column]});
      continue;
    }
    column = static_cast<int>(i);
  }
  if (!result.IgnoredColumns.empty()) observer.OnIgnoredColumns(result.IgnoredColumns);
  for (auto& [column, reason] : duplicates_) refuse(std::move(column), reason);
  if (Of({0, efMacAddress}) < 0) refuse("", kNoMacColumn);
  if (Of({1, efRegisterPass}) < 0) refuse("", kNoPassColumn);
  // A password column alone for account 2 is in order; it is the other three fields that call for
  // one.
  const bool second =
      Of({2, efDisplayName}) >= 0 || Of({2, efUserName}) >= 0 || Of({2, efRegisterName}) >= 0;
  if (second && Of({2, efRegisterPass}) < 0) refuse("", kNoPass2Column);
  // The header is the first thing that can be refused without ending the import, so at this point
  // a refusal in `refusals` is one of the header's.
  return !refusals.Any();
}

bool IsEmptyRow(const TCsvRecord& row) {
  for (const std::string& value : row.Values) {
    if (!value.empty()) return false;
  }
  // A row with a fault, or with a value beyond the header's columns, is not passed over even if
  // the kept values are empty: ImportRow has to refuse it.
  return row.FirstNotKept < 0 && row.FaultValue < 0;
}

// Takes one row into the list, or refuses it with every reason it has.
// The rows taken, by the folded key of their MAC address (mac_table.h).
using TRowsTaken = std::unordered_map<std::uint64_t, int>;

// A reader's fault or a value beyond the header ends the row at once. After that, reasons are
// gathered without returning, so one pass tells the user about a bad MAC address and a bad
// password alike. The list, the count and `taken` are touched only after the last check.
void ImportRow(const TCsvRecord& row, const TColumns& columns, TRowsTaken& taken,
               TImportResult& result, TRefusals& refusals) {
  bool refused = false;
  const auto refuse = [&](std::string column, std::string_view reason) {
    refusals.Add(row.Row, std::move(column), reason);
    refused = true;
  };
  if (row.FaultValue >= 0) return refuse(columns.Label(row.FaultValue), row.Fault);
  if (row.FirstNotKept >= 0) return refuse(ColumnLetters(row.FirstNotKept), kBeyondHeader);
  const auto cell = [&](TFieldKey key) -> std::string_view {
    const int column = columns.Of(key);
    // A field without a column and a row shorter than the header both read as an empty value;
    // without the size test a short row would be read past its end.
    if (column < 0 || static_cast<std::size_t>(column) >= row.Values.size()) return {};
    return row.Values[column];
  };

  TDeviceEntry entry;
  // Blanks are trimmed for the MAC address alone; the other cells go into the entry as they stand.
  const std::string_view mac = TrimBlanks(cell({0, efMacAddress}));
  entry.MacAddress = NormalizeMacAddress(mac);
  if (entry.MacAddress.empty()) {
    refuse(columns.Label(columns.Of({0, efMacAddress})), mac.empty() ? kEmptyMac : kNotMac);
  }
  std::uint64_t telephone = 0;
  const bool packed = PackMacAddress(entry.MacAddress, telephone);
  telephone = FoldedKey(telephone);
  // `packed` is false when the MAC address was refused above. `telephone` then stands for no
  // address, and a match on it would mean nothing. The folded key makes 0004F2A1B2C3 and
  // 0004f2a1b2c3 the same telephone.
  if (const auto first = taken.find(telephone); packed && first != taken.end()) {
    refuse(columns.Label(columns.Of({0, efMacAddress})),
           std::string(kRepeatedMac) + std::to_string(first->second));
  }
  for (int account : {1, 2}) {
    TPhoneAccount& a = account == 1 ? entry.Account1 : entry.Account2;
    a.DisplayName = cell({account, efDisplayName});
    a.UserName = cell({account, efUserName});
    a.RegisterName = cell({account, efRegisterName});
    a.RegisterPass = cell({account, efRegisterPass});
  }
  const TPhoneAccount& second = entry.Account2;
  // Decided by the row's cells and not by the header, so one sheet may mix telephones with one and
  // with two accounts.
  entry.HasSecondAccount = !second.DisplayName.empty() || !second.UserName.empty() ||
                           !second.RegisterName.empty() || !second.RegisterPass.empty();
  // What the list cannot carry, and where it can, a control character: one
  // reason a value, in the order of the fields.
  const std::vector<TCommaFieldFault> faults = CheckCommaEntry(entry);
  std::size_t longest = 0;
  int longestColumn = -1;
  for (int account : {1, 2}) {
    if (account == 2 && !entry.HasSecondAccount) break;
    const TPhoneAccount& a = account == 1 ? entry.Account1 : entry.Account2;
    const std::pair<TEntryField, const std::string*> fields[] = {{efDisplayName, &a.DisplayName},
                                                                 {efUserName, &a.UserName},
                                                                 {efRegisterName, &a.RegisterName},
                                                                 {efRegisterPass, &a.RegisterPass}};
    for (const auto& [field, value] : fields) {
      const int column = columns.Of({account, field});
      // Remembers which column to blame if the line turns out too long. With equal lengths the
      // earlier field wins, and -1 remains when the values are empty.
      if (column >= 0 && value->size() > longest) longest = value->size(), longestColumn = column;
      const auto fault = std::find_if(
          faults.begin(), faults.end(),
          [&, named = field](const auto& f) { return f.Account == account && f.Field == named; });
      if (fault != faults.end()) {
        // An empty value of a field that has no column can be at fault too; there is no label for
        // it then, and the refusal names the whole row.
        refuse(column >= 0 ? columns.Label(column) : "", fault->Reason);
      } else if (const std::string control = ControlFault(*value); !control.empty()) {
        // A value with a control character is not empty, so it came from a cell and `column`
        // cannot be -1 here.
        refuse(columns.Label(column), control);
      }
    }
  }
  for (const TCommaFieldFault& fault : faults) {
    if (fault.Field != efLine) continue;  // said above: the line is too long
    if (longestColumn >= 0) {
      refuse(columns.Label(longestColumn), kMakesLineTooLong);
    } else {
      refuse("", fault.Reason);
    }
  }
  if (refused) return;
  // A refused row does not get this far, so its MAC address stays free: if row 3 fails for its
  // password, row 5 with the same address can still be taken.
  taken.emplace(telephone, row.Row);
  result.MacList += FormatCommaLine(entry);
  ++result.Telephones;
}

}  // namespace

std::string NormalizeMacAddress(std::string_view text) {
  // 12 digits in groups of `group`, joined by `separator` (none: 0).
  const auto take = [text](std::size_t group, char separator) {
    // The length a form must have: 12 digits plus the separators between groups, 12 + 6 - 1 = 17
    // for pairs and 12 + 3 - 1 = 14 for groups of four. Without a separator it is 12.
    const std::size_t size = separator == 0 ? 12 : 12 + 12 / group - 1;
    std::string mac;
    if (text.size() != size) return mac;
    for (std::size_t i = 0; i < size; ++i) {
      // The separator's place in each stretch of group + 1 characters: indexes 2, 5, 8, 11 and 14
      // for pairs, 4 and 9 for groups of four. One separator per attempt means that a mix of ":"
      // and "-" fits no form.
      const bool joint = separator != 0 && i % (group + 1) == group;
      if (joint && text[i] != separator) return std::string();
      if (!joint) mac += text[i];
    }
    return IsHexMac(mac) ? mac : std::string();
  };
  for (const auto& [group, separator] :
       {std::pair<std::size_t, char>{12, 0}, {2, ':'}, {2, '-'}, {4, '.'}}) {
    std::string mac = take(group, separator);
    if (!mac.empty()) return mac;
  }
  return {};
}

std::string ColumnLetters(std::size_t column) {
  std::string letters;
  // The letters count from 1 with no zero digit, hence the n - 1 in both places. Column 25 gives
  // "Z"; column 26 starts with n = 27, gives "A", goes on with n = 1 and gives "AA".
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  }
  return letters;
}

TImportResult ImportMacList(std::string_view csv, TImportObserver& observer) {
  TImportResult result;
  TRefusals refusals(observer);
  // The byte order marks of UTF-16, little and big endian. Checked before the reader runs, as it
  // would take the two-byte characters for single bytes.
  if (csv.starts_with("\xFF\xFE") || csv.starts_with("\xFE\xFF")) {
    refusals.Add(0, "", kUtf16);
    return result;
  }
  TCsvReader reader(csv);
  TCsvRecord record;
  TColumns columns;
  if (!reader.Next(record, kMaxCsvColumns)) {
    refusals.Add(0, "", kEmpty);
    return result;
  }
  if (!columns.Read(record, result, observer, refusals)) return result;
  result.MacList = kListHeader;
  TRowsTaken taken;
  while (reader.Next(record, columns.Count())) {
    if (record.QuoteNotClosed) {  // the rest of the text is one value: no row can be trusted
      refusals.Add(record.Row, columns.Label(record.OpenQuoteValue),
                   QuoteNotClosedText(record.Row));
      // Rows taken so far are dropped as well, and Usable stays false. Refusals already told stand
      // and are counted.
      result.MacList.clear();
      result.Telephones = 0;
      result.RowsRefused = refusals.Rows();
      return result;
    }
    if (!IsEmptyRow(record)) ImportRow(record, columns, taken, result, refusals);
    observer.OnProgress({.BytesRead = reader.BytesRead(),
                         .Size = csv.size(),
                         .RowsRead = record.Row - 1,
                         .RowsTaken = result.Telephones,
                         .RowsRefused = refusals.Rows()});
  }
  // Says that the CSV could be read to its end, not that a row was taken: with no row taken,
  // MacList holds just its comment line.
  result.Usable = true;
  result.RowsRefused = refusals.Rows();
  return result;
}

// Runs the import with an observer that stores the refusals. The ignored columns need no storing,
// since the header's reading puts them into the result itself.
TImportResult ImportMacList(std::string_view csv) {
  struct TCollector final : TImportObserver {
    void OnIgnoredColumns(const std::vector<std::string>&) override {}
    void OnRefusal(const TImportRefusal& refusal) override { Refusals.push_back(refusal); }
    std::vector<TImportRefusal> Refusals;
  } collector;
  TImportResult result = ImportMacList(csv, collector);
  result.Refusals = std::move(collector.Refusals);
  return result;
}

}  // namespace tollvane
