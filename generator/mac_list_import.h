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
// list unchanged or the row is refused (comma_line_writer.h names why). A row
// has a second account when any of its cells in those columns is not empty.
// Rows whose every value is empty are passed over. A MAC address that a row
// taken before holds, in any letter case, is refused: generate would find its
// device file written already. A value taken that holds a control character
// (C0, DEL, or a C1 control U+0080 to U+009F written in UTF-8; a byte 0x80 to
// 0x9F of another encoding stands for a letter there) is refused, naming it.
// A row too long for the list names its longest value's column.
//
// What concerns the whole CSV leaves nothing taken: a header of more than
// kMaxCsvColumns columns, and a quote that is never closed, which takes every
// row from the one it opens in to the end into one value.
//
// Memory: the text, the list and the rows' MAC addresses; a row holds only
// the values of the header's columns, and refusals go to the observer as
// they are found.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane {

// The most bytes a CSV may hold, as for a template.
inline constexpr std::size_t kMaxCsvBytes = std::size_t{16} << 20;
// The most columns a header may name: as many as a spreadsheet holds.
inline constexpr std::size_t kMaxCsvColumns = 16384;

// Why a row, or the whole CSV, is not taken.
struct TImportRefusal {
  int Row = 0;         // 0: the CSV as a whole
  std::string Column;  // "C (User name)": its letter and its header; empty: the whole row
  std::string Reason;
};

// How far the import has come through the CSV.
struct TImportProgress {
  std::size_t BytesRead = 0;  // of the CSV's text, through the last row dealt with
  std::size_t Size = 0;       // the CSV's size
  int RowsRead = 0;           // past the header
  int RowsTaken = 0;
  int RowsRefused = 0;
};

// Told what the import finds, as it goes.
class TImportObserver {
 public:
  virtual ~TImportObserver() = default;
  // The header's columns not taken ("E (Room)"): once, before any refusal,
  // when there are any.
  virtual void OnIgnoredColumns(const std::vector<std::string>& columns) = 0;
  // A refusal, in row order.
  virtual void OnRefusal(const TImportRefusal& refusal) = 0;
  // After every row past the header: often, so a display lets only a few
  // through a second (TProgressPace, progress_pace.h).
  virtual void OnProgress(const TImportProgress& /*progress*/) {}
};

struct TImportResult {
  // false: nothing taken (the header cannot be used, or the CSV as a whole;
  // the refusals say why)
  bool Usable = false;
  // A comment line naming the fields, then one comma line per row taken.
  std::string MacList;
  int Telephones = 0;   // the rows taken
  int RowsRefused = 0;  // the rows past the header that were refused
  // Without an observer, what it would have been told.
  std::vector<TImportRefusal> Refusals;     // in row order
  std::vector<std::string> IgnoredColumns;  // "E (Room)", the header's columns not taken
};

// Reads the whole CSV text `csv`, telling `observer` of what it refuses.
TImportResult ImportMacList(std::string_view csv, TImportObserver& observer);
// The same, with the refusals and the columns not taken in the result.
TImportResult ImportMacList(std::string_view csv);

// The 12 hexadecimal digits of the MAC address `text` in one of the forms
// above, letter case kept; empty when it is in none of them.
std::string NormalizeMacAddress(std::string_view text);

// "A" to "Z", "AA", ...: the letters of a spreadsheet's column (from 0).
std::string ColumnLetters(std::size_t column);

}  // namespace tollvane
