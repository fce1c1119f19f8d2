// A spreadsheet's CSV export to a comma MAC list: the quirks of real exports,
// and every row the list cannot carry refused by row and column.
#include "generator/mac_list_import.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "generator/csv_reader.h"
#include "generator/mac_list_parser.h"

namespace tollvane {
namespace {

// Begins with "#" and is no block marker, so the list parser skips it and still reads what follows
// as a comma list.
const std::string kListHeader =
    "# MAC address, display name, user name, register name, password[, second account]\n";

// The list's lines behind its header comment, then one line per refusal:
// "!2 C (User name): reason", "!2: reason" for a whole row, "!: reason" for
// the CSV; "unusable" first when nothing was taken.
std::string Describe(const TImportResult& r) {
  // Refusals are appended after all the lines taken, so an expected text does not show where a
  // refused row stood between the others. The row numbers do that.
  std::string s = r.Usable ? "" : "unusable\n";
  if (r.Usable) {
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be
    // used in a function that returns a string.
    EXPECT_TRUE(r.MacList.starts_with(kListHeader));
    s += r.MacList.substr(kListHeader.size());
  } else {
    // An unusable import must hand out no partial list, not even the header comment, whatever rows
    // had been taken before the fault was found.
    EXPECT_EQ(r.MacList, "");
  }
  for (const TImportRefusal& refusal : r.Refusals) {
    // Row 0 stands for the CSV as a whole and an empty column for the whole row. Both are left out
    // of the text, which gives "!: " and "!1: ".
    s += "!" + (refusal.Row > 0 ? std::to_string(refusal.Row) : "") +
         (refusal.Column.empty() ? "" : " " + refusal.Column) + ": " + refusal.Reason + "\n";
  }
  return s;
}

struct ImportCase {
  const char* name;
  std::string csv;
  std::string expected;
};

// GoogleTest finds this by the argument's type and prints the case by name. Some cases hold a CSV
// of more than a megabyte, which has no place in a test report.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class ImportTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportTest, ListOrRefusals) {
  const TImportResult r = ImportMacList(GetParam().csv);
  EXPECT_EQ(Describe(r), GetParam().expected);
  // Every line taken is one telephone to the list's own parser.
  TMacListParser parser;
  int line = 0, written = 0;
  // An unusable result has an empty list and skips the loop. The checks after it still apply: no
  // telephones are counted, and a parser that was given no line reports the comma format.
  for (std::size_t at = 0; at < r.MacList.size();) {
    // One past the line feed, so that the parser gets the line with its break, as it would from a
    // file. This relies on a line feed after each line of the list, the last one included.
    const std::size_t end = r.MacList.find('\n', at) + 1;
    const TLineAction action = parser.ParseLine(r.MacList.substr(at, end - at), ++line);
    written += action.Kind == laWrite;
    EXPECT_EQ(action.Kind, line == 1 ? laSkip : laWrite) << r.MacList.substr(at, end - at);
    at = end;
  }
  // Telephones is compared with what the parser would really write, not with the number of CSV
  // rows, so refused and empty rows must not be in it.
  EXPECT_EQ(written, r.Telephones);
  EXPECT_EQ(parser.Format(), mfComma);
}

const std::string kHeader = "MAC,Display name,User name,Register name,Password\n";
// The MAC list has no quoting, so a comma inside a value would move the values after it by one.
// The last password is the exception, as it runs to the end of the line: "q,r" is accepted as the
// second account's password.
const std::string kComma = "holds a comma, which only the last password of a line may hold";
const std::string kLeadingBlank = "begins with a blank, which the MAC list drops";

// The header is row 1, so the first telephone is row 2, and a value with a line break inside
// quotes does not raise the row count. The expected text lists the lines taken first and then the
// refusals. Sizes sit on their limits: 16382 commas after two names make 16384 columns, which
// pass, and one comma more is refused. Explicit string lengths keep embedded NUL bytes. The case
// names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Quirks, ImportTest,
    ::testing::Values(
        ImportCase{"Plain", kHeader + "0004F2A1B2C3,Reception,2001,2001,rec-Pw7q\n",
                   "0004F2A1B2C3,Reception,2001,2001,rec-Pw7q\n"},
        // Excel in a locale whose decimal mark is the comma: ";", CR LF, a
        // byte-order mark, and no line break after the last row.
        ImportCase{"ExcelSemicolons",
                   "\xEF\xBB\xBFMAC;Display name;User name;Register name;Password\r\n"
                   "00:04:F2:A1:B2:C3;K\xC3\xBC"
                   "che;2001;2001;pw\r\n"
                   "00:04:F2:A1:B2:C4;M\xC3\xBC"
                   "ller, Hans;2002;2002;pw\r\n"
                   "00:04:F2:A1:B2:C5;Lab;2003;2003;p,w",
                   "0004F2A1B2C3,K\xC3\xBC"
                   "che,2001,2001,pw\n"
                   "!3 B (Display name): " +
                       kComma +
                       "\n"
                       "!4 E (Password): holds a comma, which would begin a second account\n"},
        ImportCase{"Quoting",
                   kHeader + "\"0004F2A1B2C3\",\"Sales \"\"East\"\"\",\"\",2001,\"a\"\"b;c\"\n"
                             "0004F2A1B2C4,\"Smith, J\",2002,2002,pw\n",
                   "0004F2A1B2C3,Sales \"East\",,2001,a\"b;c\n"
                   "!3 B (Display name): " +
                       kComma + "\n"},
        ImportCase{"QuotesInsideAnUnquotedValueStand", kHeader + "0004F2A1B2C3,5\" desk,1,1,p\"q\n",
                   "0004F2A1B2C3,5\" desk,1,1,p\"q\n"},
        ImportCase{"HeaderNamesInAnyCaseAndSpelling",
                   " mac address ;DISPLAYNAME;user_name;Register-Name1;register password\n"
                   "0004f2a1b2c3;A;1;2;p\n",
                   "0004f2a1b2c3,A,1,2,p\n"},
        ImportCase{"ColumnsInAnyOrderOthersIgnoredMissingNamesEmpty",
                   "Room,Password,MAC\nB12,pw,0004F2A1B2C3\n", "0004F2A1B2C3,,,,pw\n"},
        ImportCase{
            "MacAddressForms",
            "MAC,Password\n00-04-f2-a1-b2-c3,p\n0004.F2a1.B2C4,p\n 00:04:F2:A1:B2:C5\t,p\n"
            "00:04-F2:A1:B2:C6,p\n00:04:F2:A1:B2,p\n0004F2A1B2CG,p\n0:04:F2:A1:B2:C3,p\n,p\n",
            "0004f2a1b2c3,,,,p\n0004F2a1B2C4,,,,p\n0004F2A1B2C5,,,,p\n"
            "!5 A (MAC): is not a MAC address such as 0004F2A1B2C3, 00:04:F2:A1:B2:C3, "
            "00-04-F2-A1-B2-C3 or 0004.F2A1.B2C3\n"
            "!6 A (MAC): is not a MAC address such as 0004F2A1B2C3, 00:04:F2:A1:B2:C3, "
            "00-04-F2-A1-B2-C3 or 0004.F2A1.B2C3\n"
            "!7 A (MAC): is not a MAC address such as 0004F2A1B2C3, 00:04:F2:A1:B2:C3, "
            "00-04-F2-A1-B2-C3 or 0004.F2A1.B2C3\n"
            "!8 A (MAC): is not a MAC address such as 0004F2A1B2C3, 00:04:F2:A1:B2:C3, "
            "00-04-F2-A1-B2-C3 or 0004.F2A1.B2C3\n"
            "!9 A (MAC): is empty\n"},
        // A telephone once, whatever the spelling; a row refused takes no address.
        ImportCase{"RepeatedMacAddress",
                   "MAC,Password\n0004F2A1B2C3,p\n00:04:f2:a1:b2:c3,q\n0004F2A1B2C4, s\n"
                   "0004F2A1B2C4,r\n",
                   "0004F2A1B2C3,,,,p\n0004F2A1B2C4,,,,r\n"
                   "!3 A (MAC): is the MAC address of row 2\n"
                   "!4 B (Password): " +
                       kLeadingBlank + "\n"},
        // Empty rows, rows of separators alone, a last empty line; old Mac CR line ends.
        ImportCase{"EmptyRowsPassedOver",
                   "MAC,Password\r\r\n0004F2A1B2C3,p\r,\r\"\",\r\n0004F2A1B2C4,q\n\n",
                   "0004F2A1B2C3,,,,p\n0004F2A1B2C4,,,,q\n"},
        ImportCase{"ShortAndLongRows",
                   kHeader + "0004F2A1B2C3,A,1,1,p,,\n0004F2A1B2C4,A\n0004F2A1B2C5,A,1,1,p,x\n",
                   "0004F2A1B2C3,A,1,1,p\n!3 E (Password): is empty; the last password of a line "
                   "must not be\n!4 F: stands beyond the columns the header names\n"},
        ImportCase{"SecondAccount",
                   "MAC,Display name,User name,Register name,Password,Display name 2,User name 2,"
                   "Register name 2,Password 2\n"
                   "0004F2A1B2C3,A,1,1,p,B,2,2,\"q,r\"\n"
                   "0004F2A1B2C4,A,1,1,p,,,,\n"
                   "0004F2A1B2C5,A,1,1,,B,2,2,q\n"
                   "0004F2A1B2C6,A,1,1,p,B,,,\n",
                   "0004F2A1B2C3,A,1,1,p,B,2,2,q,r\n0004F2A1B2C4,A,1,1,p\n"
                   "0004F2A1B2C5,A,1,1,,B,2,2,q\n"
                   "!5 I (Password 2): is empty; the last password of a line must not be\n"},
        ImportCase{"BlanksTheListWouldDrop",
                   kHeader + "0004F2A1B2C3,Desk ,\" 2001\",2001,\"pw \"\n"
                             "0004F2A1B2C4, Desk,2002,2002,pw\n",
                   "!2 C (User name): " + kLeadingBlank +
                       "\n"
                       "!2 E (Password): ends with a blank, which the MAC list drops\n"
                       "!3 B (Display name): " +
                       kLeadingBlank + "\n"},
        ImportCase{"LineBreaksAndCtrlZ",
                   kHeader + "0004F2A1B2C3,\"Two\r\nlines\",1,1,p\n0004F2A1B2C4,A,1,1,p\x1a\n"
                             "0004F2A1B2C5,A,1,1,p\n",
                   "0004F2A1B2C5,A,1,1,p\n"
                   "!2 B (Display name): holds a line break\n"
                   "!3 E (Password): holds a Ctrl-Z (0x1A), where reading the list stops\n"},
        // A quote never closed takes every row after it into its value: the
        // whole CSV is refused, not the row, whatever else was taken.
        ImportCase{"QuoteSyntax",
                   kHeader + "0004F2A1B2C3,\"A\"x,1,1,p\n0004F2A1B2C4,\"Smith, J.,1,1,p\n"
                             "0004F2A1B2C5,A,1,1,p\n0004F2A1B2C6,A,1,1,p\n",
                   "unusable\n!2 B (Display name): has text after its closing quote\n"
                   "!3 B (Display name): opens a quote that is never closed, which takes rows 3 "
                   "to the end into one value: nothing can be taken\n"},
        ImportCase{
            "QuoteNeverClosedAfterRowsTaken",
            kHeader + "0004F2A1B2C3,A,1,1,p\n0004F2A1B2C4,A,1,1,\"p\n0004F2A1B2C5,A,1,1,p\n",
            "unusable\n!3 E (Password): opens a quote that is never closed, which takes rows "
            "3 to the end into one value: nothing can be taken\n"},
        // Control characters inside a value, C1 in UTF-8 among them; bytes
        // 0x80 to 0x9F of another encoding (Windows-1252's dash) are letters.
        ImportCase{"ControlCharacters",
                   kHeader +
                       "0004F2A1B2C3,A\x1b[2Jb,1,1,p\n0004F2A1B2C4,A,\xC2\x9B"
                       "1,1,p\n"
                       "0004F2A1B2C5,A,1,a\tb,p\n" +
                       std::string("0004F2A1B2C6,A,1,1,p\0q\n", 23) +
                       "0004F2A1B2C7,A\x7f,1,1,p\n0004F2A1B2C8,Caf\xE9 \x96 Bar,1,\xC2\xA0x,p\n"
                       "0004F2A1B2C9,\"Desk\x1b\",1,1,\"p\r\nq\x01\"\n",
                   "0004F2A1B2C8,Caf\xE9 \x96 Bar,1,\xC2\xA0x,p\n"
                   "!2 B (Display name): holds a control character (0x1B)\n"
                   "!3 C (User name): holds a control character (U+009B)\n"
                   "!4 D (Register name): holds a control character (0x09)\n"
                   "!5 E (Password): holds a control character (0x00)\n"
                   "!6 B (Display name): holds a control character (0x7F)\n"
                   "!8 B (Display name): holds a control character (0x1B)\n"
                   "!8 E (Password): holds a line break\n"},
        ImportCase{"TooLongRowNamesItsLongestColumn",
                   kHeader + "0004F2A1B2C3,A," + std::string(1 << 20, 'u') + ",1,p\n",
                   "!2 C (User name): makes the line longer than a MAC list line may be (1048576 "
                   "bytes)\n"},
        ImportCase{"ManyCellsBeyondTheHeader",
                   "MAC,Password\n0004F2A1B2C3,p" + std::string(100000, ',') + "\n0004F2A1B2C4,p" +
                       std::string(1000, ',') + "x\n",
                   "0004F2A1B2C3,,,,p\n!3 " + ColumnLetters(1001) +
                       ": stands beyond the columns the header names\n"},
        ImportCase{"AsManyColumnsAsASheetHolds",
                   "MAC,Password" + std::string(16382, ',') + "\n0004F2A1B2C3,p\n",
                   "0004F2A1B2C3,,,,p\n"},
        ImportCase{"MoreColumnsThanASheetHolds",
                   "MAC,Password" + std::string(16383, ',') + "\n0004F2A1B2C3,p\n",
                   "unusable\n!1: has more than 16384 columns, more than a spreadsheet holds\n"},
        ImportCase{"NoMacColumn", "Name,Password\nA,p\n",
                   "unusable\n!1: no column for the MAC address (MAC, MAC address)\n"},
        ImportCase{
            "NoPasswordColumns", "MAC address,Pasword,User name 2\n0004F2A1B2C3,p,1\n",
            "unusable\n!1: no column for the password (Password, Register password)\n"
            "!1: columns of a second account, but no column for its password (Password 2)\n"},
        ImportCase{"AFieldTwice", "MAC,Password,Register pass\n0004F2A1B2C3,p,q\n",
                   "unusable\n!1 C (Register pass): names the same field as column B (Password)\n"},
        ImportCase{"HeaderSyntax", "MAC,\"Password\n0004F2A1B2C3,p\n",
                   "unusable\n!1 B: opens a quote that is never closed, which takes "
                   "rows 1 to the end into one value: nothing can be taken\n"},
        ImportCase{"Empty", "", "unusable\n!: holds no header row\n"},
        ImportCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", "unusable\n!: holds no header row\n"},
        ImportCase{"Utf16", std::string("\xFF\xFEM\0A\0C\0", 8),
                   "unusable\n!: is UTF-16 text; save the sheet as CSV in UTF-8\n"},
        ImportCase{"HeaderOnly", kHeader, ""}),
    [](const auto& row) { return row.param.name; });

TEST(MacListImportTest, IgnoredColumnsAreListed) {
  // The names are separated by semicolons. Columns B and D are used, and the nameless column C is
  // listed by its letter alone, without brackets.
  const TImportResult r = ImportMacList("Room;MAC;;Password;Owner\n");
  EXPECT_EQ(r.IgnoredColumns, (std::vector<std::string>{"A (Room)", "C", "E (Owner)"}));
}

TEST(CsvReaderTest, SeparatorIsTheFirstOutsideQuotes) {
  // The search ends with the first row: in "a\nb;c" that row has no separator, so the comma is
  // taken as the default, as it is for empty text. A doubled quote does not end a quoted value, so
  // the semicolon in the fourth text stays inside it. A byte-order mark is passed over.
  struct Case {
    std::string text;
    char separator;
  } cases[] = {{"a,b;c", ','},  {"a;b,c", ';'},         {"\"a,b\";c", ';'}, {"\"a;\"\"b\",c", ','},
               {"a\nb;c", ','}, {"\xEF\xBB\xBF;", ';'}, {"", ','}};
  for (const Case& c : cases) EXPECT_EQ(TCsvReader(c.text).Separator(), c.separator) << c.text;
}

TEST(CsvReaderTest, RowsCountRecordsNotLines) {
  TCsvReader reader("h\n\"a\nb\"\nc\r\n");
  TCsvRecord record;
  std::vector<std::string> got;
  while (reader.Next(record)) got.push_back(std::to_string(record.Row) + ":" + record.Values.at(0));
  EXPECT_EQ(got, (std::vector<std::string>{"1:h", "2:a\nb", "3:c"}));
}

// Values beyond what the caller keeps are looked at, never held: a row of a
// million empty cells costs nothing.
TEST(CsvReaderTest, ValuesBeyondWhatIsKeptAreOnlyLookedAt) {
  // Three rows for three situations: a million and two values with nothing after the first two,
  // quoted values beyond those kept, and a quote that stays open up to the end of the text.
  const std::string text = "a,b" + std::string(1000000, ',') + "\n\"x\",,\"\",\"\"\"\",y\n,,\"z\n";
  TCsvReader reader(text);
  TCsvRecord record;
  // The second argument is the number of values to keep. The others are still counted and checked
  // for content.
  ASSERT_TRUE(reader.Next(record, 2));
  EXPECT_EQ(record.Values, (std::vector<std::string>{"a", "b"}));
  // 1000001 commas separate 1000002 values: the one between a and b, and the million after b.
  EXPECT_EQ(record.ValueCount, 1000002u);
  // -1 means that no value beyond those kept has any content.
  EXPECT_EQ(record.FirstNotKept, -1);
  ASSERT_TRUE(reader.Next(record, 2));
  EXPECT_EQ(record.Values, (std::vector<std::string>{"x", ""}));
  EXPECT_EQ(record.ValueCount, 5u);
  // The index counts from 0 over the whole row. Value 2 is a pair of quotes with nothing between
  // them, so value 3, a single quote character, comes first.
  EXPECT_EQ(record.FirstNotKept, 3);  // an empty quoted value is empty, a doubled quote is not
  ASSERT_TRUE(reader.Next(record, 2));
  EXPECT_EQ(record.Values, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(record.FirstNotKept, 2);
  EXPECT_TRUE(record.QuoteNotClosed);
  // A fault is found in a value that is not kept as well, and is named by the same index, so a
  // caller can still say which column it is in.
  EXPECT_EQ(record.FaultValue, 2);
  // The open quote took the rest of the text, its line feed included, into the last value, so no
  // further record is left.
  EXPECT_FALSE(reader.Next(record, 2));
}

TEST(ColumnLettersTest, AsASpreadsheetNamesThem) {
  EXPECT_EQ(ColumnLetters(0), "A");
  // The index counts from 0, and there is no letter for zero. One letter covers 0 to 25 and two
  // letters the next 676, up to 701, so each step in length starts again at A.
  EXPECT_EQ(ColumnLetters(25), "Z");
  EXPECT_EQ(ColumnLetters(26), "AA");
  EXPECT_EQ(ColumnLetters(701), "ZZ");
  EXPECT_EQ(ColumnLetters(702), "AAA");
}

}  // namespace
}  // namespace tollvane
