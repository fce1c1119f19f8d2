/*
 * Checks how the CSV reader splits a text into records: line breaks, the choice of separator, byte
 * order marks, quoting, faults and a limit on the values kept. Records runs a reader over the
 * whole text and writes all it reports as lines of plain text, so each case is an input beside the
 * exact text expected. Most tests hand a table of such pairs to ExpectRecords; those that need a
 * byte order mark or a limit call Records themselves.
 */
#include "generator/csv_reader.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tollvane {
namespace {

// Every record of `text` as one line: its row, its values kept in <>, and
// what else the reader says of it; the separator first.
std::string Records(std::string_view text, std::size_t keep = std::size_t(-1)) {
  // The separator is printed before the first call of Next, so the reader must know it once it is
  // constructed, even for an empty text.
  TCsvReader reader(text);
  std::string out = std::string("separator ") + reader.Separator() + "\n";
  TCsvRecord record;
  // One record serves all the calls, so a fault or count that Next failed to clear would turn up
  // in the following line.
  while (reader.Next(record, keep)) {
    out += std::to_string(record.Row) + ":";
    for (const std::string& value : record.Values) out += " <" + value + ">";
    // Printed only when values were dropped: four values with two kept give "<a> <b> of 4".
    if (record.ValueCount != record.Values.size()) {
      out += " of " + std::to_string(record.ValueCount);
    }
    // A negative index means that there is nothing to report, here and for FaultValue, since 0 is
    // a value's proper index.
    if (record.FirstNotKept >= 0) out += ", first not kept " + std::to_string(record.FirstNotKept);
    if (record.FaultValue >= 0) {
      out += ", value " + std::to_string(record.FaultValue) + " " + std::string(record.Fault);
    }
    // Told apart from the fault, because an earlier value may already hold the one fault a record
    // names.
    if (record.QuoteNotClosed) out += " (value " + std::to_string(record.OpenQuoteValue) + ")";
    out += "\n";
  }
  return out;
}

struct TCsvCase {
  std::string_view text;
  std::string_view records;
};

void ExpectRecords(const TCsvCase* begin, const TCsvCase* end) {
  for (const TCsvCase* c = begin; c != end; ++c) {
    // PrintToString escapes the line breaks, which keeps the failing input readable on one line.
    EXPECT_EQ(Records(c->text), c->records) << ::testing::PrintToString(std::string(c->text));
  }
}

// CR LF is one break, while LF CR is two. After "a\n" the text "\r\n\n\rb" therefore gives three
// empty records, ended by CR LF, LF and CR, and then b as record 5. A break at the very end starts
// no further record.
TEST(CsvReaderTest, RecordsEndAtEveryKindOfLineBreak) {
  const TCsvCase cases[] = {
      {"", "separator ,\n"},
      {"a,b\n1,2\n", "separator ,\n1: <a> <b>\n2: <1> <2>\n"},
      {"a,b\n1,2", "separator ,\n1: <a> <b>\n2: <1> <2>\n"},  // no break at the end
      {"a,b\r\n1,2\r\n", "separator ,\n1: <a> <b>\n2: <1> <2>\n"},
      {"a,b\r1,2\r", "separator ,\n1: <a> <b>\n2: <1> <2>\n"},
      {"a\r\nb\nc\rd", "separator ,\n1: <a>\n2: <b>\n3: <c>\n4: <d>\n"},
      {"a\n\r\n\n\rb", "separator ,\n1: <a>\n2: <>\n3: <>\n4: <>\n5: <b>\n"},  // \n\r: two breaks
      {"\n", "separator ,\n1: <>\n"},
      {"a,,\n,b", "separator ,\n1: <a> <> <>\n2: <> <b>\n"},
      {" a , b ", "separator ,\n1: < a > < b >\n"},  // spaces are part of the values
  };
  ExpectRecords(std::begin(cases), std::end(cases));
}

// The first comma or semicolon outside quotes in the first record decides for the whole text:
// "a,b;c" makes it a comma, and the semicolon in "1;2" below is then plain data. Later records
// have no say, even when the header holds neither.
TEST(CsvReaderTest, TheHeaderDecidesTheSeparator) {
  const TCsvCase cases[] = {
      {"a;b\n1;2,3\n", "separator ;\n1: <a> <b>\n2: <1> <2,3>\n"},
      {"a,b;c\n1;2", "separator ,\n1: <a> <b;c>\n2: <1;2>\n"},
      {"a;b,c\n1,2", "separator ;\n1: <a> <b,c>\n2: <1,2>\n"},
      {"\"x,y\";z\n1;2", "separator ;\n1: <x,y> <z>\n2: <1> <2>\n"},  // not inside quotes
      {"name\n1;2\n", "separator ,\n1: <name>\n2: <1;2>\n"},          // neither: ","
      {"\"a\nb;c\",d\n", "separator ,\n1: <a\nb;c> <d>\n"},           // quotes span the line
  };
  ExpectRecords(std::begin(cases), std::end(cases));
}

// Only one whole mark is skipped: a second one, or just its first two bytes, stays in the first
// value. A mark alone counts as an empty text and gives no record.
TEST(CsvReaderTest, AByteOrderMarkAtTheStartIsSkippedAndAnywhereElseIsAValuesBytes) {
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(Records(bom + "a;b\n1;2"), "separator ;\n1: <a> <b>\n2: <1> <2>\n");
  EXPECT_EQ(Records(bom), "separator ,\n");
  EXPECT_EQ(Records(bom + "\"a\",b"), "separator ,\n1: <a> <b>\n");
  EXPECT_EQ(Records("a\n" + bom + "b"), "separator ,\n1: <a>\n2: <" + bom + "b>\n");
  EXPECT_EQ(Records(bom + bom + "a"), "separator ,\n1: <" + bom + "a>\n");
  EXPECT_EQ(Records(bom.substr(0, 2) + "a"), "separator ,\n1: <" + bom.substr(0, 2) + "a>\n");
}

// Rows count records, not lines: y is row 2 although the value before it spans four lines. A quote
// opens a quoted value only as its first character, so the space in front of "a,b" makes the comma
// split it.
TEST(CsvReaderTest, QuotedValuesHoldSeparatorsLineBreaksAndDoubledQuotes) {
  const TCsvCase cases[] = {
      {"\"a,b\",\"c;d\"\n", "separator ,\n1: <a,b> <c;d>\n"},
      {"\"a\"\"b\",\"\"\"\"\n", "separator ,\n1: <a\"b> <\">\n"},
      {"\"\",\"\"\"\"\"\"", "separator ,\n1: <> <\"\">\n"},
      {"\"line 1\r\nline 2\nline 3\rend\",x\r\ny",
       "separator ,\n1: <line 1\r\nline 2\nline 3\rend> <x>\n2: <y>\n"},
      // Quotes inside an unquoted value stand as they are.
      {"a\"b,c\",d\"\"e", "separator ,\n1: <a\"b> <c\"> <d\"\"e>\n"},
      {" \"a,b\"", "separator ,\n1: < \"a> <b\">\n"},
  };
  ExpectRecords(std::begin(cases), std::end(cases));
}

// A faulty record still delivers its values, with the text after a closing quote joined on. In
// "a"""b the doubled quote gives one quote, the next one closes, and b is the text after it: a"b
// with a fault.
TEST(CsvReaderTest, FaultsNameTheirFirstValue) {
  const TCsvCase cases[] = {
      {"\"a\"b,c\nd",
       "separator ,\n1: <ab> <c>, value 0 has text after its closing quote\n2: <d>\n"},
      {"x,\"a\" ,\"b\"c\n",
       "separator ,\n1: <x> <a > <bc>, value 1 has text after its closing quote\n"},
      {"\"a\"\"\"b", "separator ,\n1: <a\"b>, value 0 has text after its closing quote\n"},
      // A quote never closed takes the rest of the text and ends the last record.
      {"a,\"b,c\nd,e\n",
       "separator ,\n1: <a> <b,c\nd,e\n>, value 1 opens a quote that is never closed (value 1)\n"},
      {"h\n\"",
       "separator ,\n1: <h>\n2: <>, value 0 opens a quote that is never closed (value 0)\n"},
      {"h\n\"x\"\"",
       "separator ,\n1: <h>\n2: <x\">, value 0 opens a quote that is never closed (value 0)\n"},
      // The first fault is the one named; the open quote is told beside it.
      {"\"a\"b,\"c",
       "separator ,\n1: <ab> <c>, value 0 has text after its closing quote (value 1)\n"},
  };
  ExpectRecords(std::begin(cases), std::end(cases));
}

// Values past the limit are still parsed, so they are counted and their faults are found. The
// index of the first not kept passes over empty ones: "a,b,,d" with two kept names 3, not 2, and
// if all those dropped are empty nothing is named.
TEST(CsvReaderTest, ValuesBeyondThoseKeptAreCountedAndLookedAt) {
  struct Case {
    std::string_view text;
    std::size_t keep;
    std::string_view records;
  } cases[] = {
      {"a,b,c,d\n1,2\n", 2, "separator ,\n1: <a> <b> of 4, first not kept 2\n2: <1> <2>\n"},
      {"a,b,,d\n", 2, "separator ,\n1: <a> <b> of 4, first not kept 3\n"},
      {"a,b,,\"\"\n", 2, "separator ,\n1: <a> <b> of 4\n"},  // empty, quoted or not
      {"a,b\n", 0, "separator ,\n1: of 2, first not kept 0\n"},
      {"a,b,\"c\"x\n", 2,
       "separator ,\n1: <a> <b> of 3, first not kept 2, value 2 has text after its closing "
       "quote\n"},
      {"a,b,\"c\n", 2,
       "separator ,\n1: <a> <b> of 3, first not kept 2, value 2 opens a quote that is never closed "
       "(value 2)\n"},
      {"a,b,\"\"\"\"\n", 2, "separator ,\n1: <a> <b> of 3, first not kept 2\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Records(c.text, c.keep), c.records) << ::testing::PrintToString(std::string(c.text));
  }
}

}  // namespace
}  // namespace tollvane
