// A MAC list in the comma format from a spreadsheet's CSV export: one line per
// row that names a telephone, each read back by the MAC list parser as exactly
// the row's values, or the row refused with the reason.
//
// The CSV (csv_reader.h) begins with a header row naming the columns. Names
// are compared without letter case, blanks, "_", "-" and "."; a name may end
// in "1" (the first account, as without a number) or "2" (the second account):
//   MAC, MAC address                                   the telephone's MAC address
//   Display name                                       DisplayName
//   User name                                          UserName
//   Register name                                      RegisterName
//   Password, Register password, Register pass         RegisterPass
// The MAC address and the first password are required; with any column of the
// second account, its password too. Other columns are ignored (and listed).
//
// A MAC address is 12 hexadecimal digits, or 6 pairs of them joined by ":" or
// by "-", or 3 groups of 4 joined by "." (00:04:F2:A1:B2:C3, 00-04-f2-a1-b2-c3,
// 0004.f2a1.b2c3), with blanks around it allowed; the list gets its 12 digits,
// each in the letter case the row writes it in, since the device file is named
// after the MAC address as the list writes it. Every other value goes into the
// list unchanged or the row is refused (mac_list_parser.h names why). A row
// has a second account when any of its cells in those columns is not empty.
// Rows whose every value is empty are passed over. A MAC address that a row
// taken before holds, in any letter case, is refused: generate would find its
// device file written already.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tollvane {

// Why a row, or the whole CSV, is not taken.
struct TImportRefusal {
  int Row = 0;         // 0: the CSV as a whole
  std::string Column;  // "C (User name)": its letter and its header; empty: the whole row
  std::string Reason;
};

struct TImportResult {
  bool Usable = false;  // false: nothing taken (the header cannot be used; Refusals says why)
  // A comment line naming the fields, then one comma line per row taken.
  std::string MacList;
  int Telephones = 0;                       // the rows taken
  std::vector<TImportRefusal> Refusals;     // in row order
  std::vector<std::string> IgnoredColumns;  // "E (Room)", the header's columns not taken
};

// Reads the whole CSV text `csv`.
TImportResult ImportMacList(std::string_view csv);

// The 12 hexadecimal digits of the MAC address `text` in one of the forms
// above, letter case kept; empty when it is in none of them.
std::string NormalizeMacAddress(std::string_view text);

// "A" to "Z", "AA", ...: the letters of a spreadsheet's column (from 0).
std::string ColumnLetters(std::size_t column);

}  // namespace tollvane
