// Reading a CSV text (RFC 4180) record by record, as spreadsheets export it.
//
// A value that begins with a double quote is quoted: it ends at the next lone
// quote, "" stands for one quote, and separators and line breaks inside it are
// part of it. Any other value runs up to the next separator or line break,
// quotes inside it taken as they stand. A record ends at a line break outside
// quotes: CR LF, LF or a lone CR. Beyond the standard, as exports write them:
//   - a UTF-8 byte-order mark at the start is skipped;
//   - the separator is "," or ";", whichever of them comes first outside
//     quotes in the first record (the header), "," when it holds neither;
//   - the last record may end with or without a line break.
// Bytes are taken as they stand; no encoding is assumed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tollvane {

// One record: its values in order, and what its syntax got wrong, if anything.
struct TCsvRecord {
  int Row = 0;                      // counted from 1, as a spreadsheet counts its rows
  std::vector<std::string> Values;  // the first values, as many as Next keeps
  std::size_t ValueCount = 0;       // all its values, those not kept too
  int FirstNotKept = -1;            // the first value not kept that is not empty, or -1
  // The first value whose syntax is wrong (counted from 0), or -1, and why:
  //   "has text after its closing quote"
  //   "opens a quote that is never closed"   (QuoteNotClosed: it takes the rest of the text)
  int FaultValue = -1;
  std::string_view Fault;
  bool QuoteNotClosed = false;
  int OpenQuoteValue = -1;  // where QuoteNotClosed: the value whose quote is never closed
};

class TCsvReader {
 public:
  // `text` must outlive the reader.
  explicit TCsvReader(std::string_view text);

  char Separator() const { return separator_; }
  // The bytes of the text that the records returned so far took.
  std::size_t BytesRead() const { return at_; }

  // The next record; false after the last. A quote never closed takes the
  // rest of the text into its value and ends the last record. Of its values
  // only the first `keep` are held; the others are looked at, not copied.
  bool Next(TCsvRecord& record, std::size_t keep = std::size_t(-1));

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int row_ = 0;
  char separator_ = ',';
};

}  // namespace tollvane
