#include "generator/mac_list_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "generator/comma_line_writer.h"

namespace tollvane {
namespace {

// A compact picture of a parser's answer, so a table can state it in one line.
std::string Describe(const TLineAction& a) {
  // Entry is read for laWrite alone, which breaks out to the code below; the other kinds return
  // here and show at most Detail.
  switch (a.Kind) {
    case laSkip:
      return "skip";
    case laReject:
      return "reject[" + a.Detail + "]";
    case laAbort:
      return "abort[" + a.Detail + "]";
    case laWrite:
      break;
  }
  const TDeviceEntry& e = a.Entry;
  std::string s = "write " + e.MacAddress;
  // Block entries show their configuration lines instead of accounts. The first separator has a
  // blank before it, so the lines "a = 1" and "b=2" give "write 001122AABBCC |a = 1|b=2", and a
  // block without lines ends right after the MAC address.
  if (e.Format == mfBlock) {
    for (std::size_t i = 0; i < e.ConfigLines.size(); ++i) {
      s += (i == 0 ? " |" : "|") + e.ConfigLines[i];
    }
    return s;
  }
  // Stops before Account2 unless HasSecondAccount is set, so whatever that member holds in a
  // one-account entry cannot change the text.
  for (const TPhoneAccount* acc : {&e.Account1, &e.Account2}) {
    if (acc == &e.Account2 && !e.HasSecondAccount) break;
    s += " {" + acc->DisplayName + "|" + acc->UserName + "|" + acc->RegisterName + "|" +
         acc->RegisterPass + "}";
  }
  return s;
}

// The same detail is expected in both formats, but after a reject for a comma line and after an
// abort for a MACID line.
const std::string kBadMac = "MAC address contain non digital character !!!";

// One row of the comma table. The name becomes part of the gtest name, so it must be unique and
// hold only letters, digits and underscores.
struct CommaCase {
  const char* name;
  std::string line;
  std::string expected;
};

// The printout of a case (part of its CTest name) is its name, never the
// bytes of the object.
void PrintTo(const CommaCase& c, std::ostream* os) { *os << c.name; }

class CommaLineTest : public ::testing::TestWithParam<CommaCase> {};

TEST_P(CommaLineTest, ParsesOneLine) {
  TMacListParser parser;
  // The number 2 keeps the marker rule out of these rows: "$New\n" is skipped here and the format
  // stays mfComma, as the next check confirms.
  EXPECT_EQ(Describe(parser.ParseLine(GetParam().line, 2)), GetParam().expected);
  EXPECT_EQ(parser.Format(), mfComma);
}

// A reject for a missing comma shows the rest of the line from the field that lacks it, after its
// leading blanks: "001122AABBCC, Alice\n" gives "Alice\n". In the second account the line feed is
// gone already, so ",B,3\n" gives "3". The last password takes all that remains, commas included
// ("q,r"), and loses the blanks at both ends; earlier fields lose leading blanks alone, so " p ,"
// gives "p ".
INSTANTIATE_TEST_SUITE_P(
    Rules, CommaLineTest,
    ::testing::Values(
        CommaCase{"FiveFields", "001122AABBCC,Alice,1001,1001,secret\n",
                  "write 001122AABBCC {Alice|1001|1001|secret}"},
        CommaCase{"NineFields", "001122aabbcc,A,1,2,p,B,3,4,q\n",
                  "write 001122aabbcc {A|1|2|p} {B|3|4|q}"},
        CommaCase{"TenFieldsLastKeepsComma", "001122AABBCC,A,1,2,p,B,3,4,q,r\n",
                  "write 001122AABBCC {A|1|2|p} {B|3|4|q,r}"},
        CommaCase{"BlanksAroundFields", "001122AABBCC,  Al ,\t1 , 2 ,  pw  \n",
                  "write 001122AABBCC {Al |1 |2 |pw}"},
        CommaCase{"PassBeforeCommaKeepsTrailing", "001122AABBCC,A,1,2, p ,B,3,4, q \n",
                  "write 001122AABBCC {A|1|2|p } {B|3|4|q}"},
        CommaCase{"EmptyNameFields", "001122AABBCC,,,,p\n", "write 001122AABBCC {|||p}"},
        CommaCase{"LastLineWithoutLineFeed", "001122AABBCC,A,1,2,p",
                  "write 001122AABBCC {A|1|2|p}"},
        CommaCase{"C1EmptyLine", "\n", "reject[\n]"},
        CommaCase{"C1BlankLine", "   \n", "reject[   \n]"},
        CommaCase{"C1MacOnly", "001122AABBCC\n", "reject[001122AABBCC\n]"},
        CommaCase{"C2BlankBeforeMac", " 001122AABBCC,A,1,2,p\n", "reject[ 001122AABBCC,A,1,2,p\n]"},
        CommaCase{"C2ShortMac", "001122AABBC,A,1,2,p\n", "reject[001122AABBC,A,1,2,p\n]"},
        CommaCase{"C3LetterBeyondF", "001122AABBCG,A,1,2,p\n", "reject[" + kBadMac + "]"},
        CommaCase{"C5NoCommaAfterDisplayName", "001122AABBCC, Alice\n", "reject[Alice\n]"},
        CommaCase{"C6NoCommaAfterUserName", "001122AABBCC,Alice, 1001\n", "reject[1001\n]"},
        CommaCase{"C7NoCommaAfterRegisterName", "001122AABBCC,A,1, 1001\n", "reject[1001\n]"},
        CommaCase{"C8EmptyPassword", "001122AABBCC,A,1,2,  \n", "reject[]"},
        CommaCase{"C9FiveFieldsAndComma", "001122AABBCC,A,1,2,p,\n", "reject[]"},
        CommaCase{"C9NoCommaAfterName2", "001122AABBCC,A,1,2,p,B,3\n", "reject[3]"},
        CommaCase{"C9EmptyPassword2", "001122AABBCC,A,1,2,p,B,3,4, \n", "reject[]"},
        CommaCase{"CommentLine", "  # a comment\n", "skip"},
        CommaCase{"MarkerNotOnLineOne", "$New\n", "skip"},
        CommaCase{"MacidInCommaFormat", "MACID=001122AABBCC\n", "reject[MACID=001122AABBCC\n]"}),
    [](const auto& row) { return row.param.name; });

// Both lines go to one parser, so anything left over from the refused line would show in the
// second answer. "00112233445X" has the full 12 characters, which makes the X and not the length
// the reason for the reject.
TEST(MacListParserTest, RejectedMacDoesNotAffectNextLine) {
  TMacListParser parser;
  EXPECT_EQ(Describe(parser.ParseLine("00112233445X,A,1,2,p\n", 1)), "reject[" + kBadMac + "]");
  EXPECT_EQ(Describe(parser.ParseLine("001122334455,A,1,2,p\n", 2)),
            "write 001122334455 {A|1|2|p}");
}

// The marker is "#New" or "$New" in exactly this case, after optional blanks. It is matched as a
// prefix, so "#Newer" selects the block format while "# New" and "#NEW" are plain comments. The
// answer is a skip in all these rows, so the format has to be checked on its own.
TEST(MacListParserTest, MarkerDecidesFormatOnlyOnLineOne) {
  struct Case {
    std::string first;
    TMacListFormat format;
  } cases[] = {
      {"#New\n", mfBlock}, {"$New list\n", mfBlock}, {"  \t$New\n", mfBlock}, {"# New\n", mfComma},
      {"#new\n", mfComma}, {"#NEW\n", mfComma},      {"#Ne\n", mfComma},      {"#Newer\n", mfBlock},
  };
  for (const Case& c : cases) {
    TMacListParser parser;
    EXPECT_EQ(Describe(parser.ParseLine(c.first, 1)), "skip") << c.first;
    EXPECT_EQ(parser.Format(), c.format) << c.first;
  }
  TMacListParser late;
  late.ParseLine("# comment\n", 1);
  late.ParseLine("#New\n", 2);
  EXPECT_EQ(late.Format(), mfComma);
}

// Feeds `lines` to a fresh parser and describes every answer that is not a skip.
std::vector<std::string> RunBlock(const std::vector<std::string>& lines, int* endCount = nullptr) {
  TMacListParser parser;
  std::vector<std::string> out;
  int number = 0;
  for (const std::string& line : lines) {
    const TLineAction action = parser.ParseLine(line, ++number);
    if (action.Kind != laSkip) out.push_back(std::to_string(number) + ": " + Describe(action));
  }
  if (endCount != nullptr) *endCount = parser.EndCount();
  return out;
}

using Lines = std::vector<std::string>;

TEST(BlockFormatTest, BlocksWithEndAndEmptyLines) {
  int ends = 0;
  EXPECT_EQ(RunBlock({"#New\n", "MACID=001122AABBCC\n", "  a = 1  \n", "b=2\n", "END\n",
                      "MACID=a1b2c3d4e5f6\n", "c=3\n", "\n", "END of block\n"},
                     &ends),
            (Lines{"5: write 001122AABBCC |a = 1|b=2", "8: write a1b2c3d4e5f6 |c=3",
                   "9: write a1b2c3d4e5f6 |c=3"}));
  EXPECT_EQ(ends, 2);  // the empty line writes without counting
}

// END is matched in upper case, so "end" is collected as a configuration line and appears in the
// last write. The comment between them is skipped and ends nothing.
TEST(BlockFormatTest, LinesOutsideBlocks) {
  // Lines before the first MACID are dropped by it; lines after an END join
  // the previous block; an END before any MACID has an empty MAC address.
  EXPECT_EQ(RunBlock({"#New\n", "END\n", "x=1\n", "MACID=001122AABBCC\n", "a=1\n", "END\n", "\n",
                      "b=2\n", "# not collected\n", "end\n", "END\n"}),
            (Lines{"2: write ", "6: write 001122AABBCC |a=1", "7: write 001122AABBCC |a=1",
                   "11: write 001122AABBCC |a=1|b=2|end"}));
}

// The address is cut from fixed columns, up to 12 characters after the first six of the raw line.
// One leading blank therefore shifts the cut onto the "=", and a short address pulls in its own
// line feed, which is no hex digit.
TEST(BlockFormatTest, MacAddressIsTakenFromTheLineAsRead) {
  struct Case {
    std::string macid;
    std::string expected;
  } cases[] = {
      {"MACID=001122AABBCCDD\n", "write 001122AABBCC"},     // 14 digits: first 12
      {"MACID=0011223344", "write 0011223344"},             // last line, no LF: 10 digits
      {"MACID=0011223344\n", "abort[" + kBadMac + "]"},     // the LF is the 11th character
      {" MACID=001122AABBCC\n", "abort[" + kBadMac + "]"},  // starts at "="
      {"MACID=00112G\n", "abort[" + kBadMac + "]"},
  };
  for (const Case& c : cases) {
    const Lines got = RunBlock({"#New\n", c.macid, "END"});
    // Drops the "2: " or "3: " prefix, which is three characters as long as the number has one
    // digit. With no answer at all the empty string fails the comparison instead of an index past
    // the end.
    const std::string first = got.empty() ? "" : got[0].substr(3);
    EXPECT_EQ(first, c.expected) << c.macid;
  }
}

TEST(BlockFormatTest, FiftyLinesAreKeptAndMoreAreRejected) {
  Lines lines{"#New\n", "MACID=001122AABBCC\n"};
  for (int i = 1; i <= 52; ++i) lines.push_back("k" + std::to_string(i) + "=v\n");
  lines.push_back("END\n");
  const Lines got = RunBlock(lines);
  // Must stop the test on a mismatch, since the checks below index three answers.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "53: reject[More than 50 configuration lines in this block, line ignored !!!]");
  EXPECT_EQ(got[1].substr(0, 4), "54: ");
  EXPECT_TRUE(got[2].starts_with("55: write 001122AABBCC |k1=v|"));
  EXPECT_TRUE(got[2].ends_with("|k50=v"));
}

// Writing a comma line: an entry is either read back as itself or each field
// the line cannot carry is named.
TDeviceEntry CommaEntry(std::string mac, TPhoneAccount first,
                        std::optional<TPhoneAccount> second = std::nullopt) {
  TDeviceEntry entry;
  entry.MacAddress = std::move(mac);
  entry.Account1 = std::move(first);
  // Leaving out the third argument is what makes a one-account entry.
  entry.HasSecondAccount = second.has_value();
  if (second) entry.Account2 = std::move(*second);
  return entry;
}

// Joins the faults in the order CheckCommaEntry returns them, so the expected strings fix that
// order as well. Account 0 stands for faults outside the accounts, as in "0.MacAddress" and
// "0.Line".
std::string DescribeFaults(const std::vector<TCommaFieldFault>& faults) {
  // Indexed by f.Field, so the names must stay in the order of the enum values, and a new value
  // needs a name here.
  static const char* const kFields[] = {"MacAddress",   "DisplayName",  "UserName",
                                        "RegisterName", "RegisterPass", "Line"};
  std::string s;
  for (const TCommaFieldFault& f : faults) {
    s += (s.empty() ? "" : "; ") + std::to_string(f.Account) + "." + kFields[f.Field] + ": " +
         std::string(f.Reason);
  }
  return s;
}

// One row of the write table; its name follows the same gtest rules as in CommaCase.
struct WriteCase {
  const char* name;
  TDeviceEntry entry;
  std::string faults;  // empty: the line is read back as the entry
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class CommaWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(CommaWriteTest, ReadBackOrRefused) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(DescribeFaults(CheckCommaEntry(c.entry)), c.faults);
  // An entry with faults could not come back unchanged, so it is not formatted.
  if (!c.faults.empty()) return;
  TMacListParser parser;
  const TLineAction back = parser.ParseLine(FormatCommaLine(c.entry), 2);
  TLineAction expected;
  expected.Kind = laWrite;
  expected.Entry = c.entry;
  EXPECT_EQ(Describe(back), Describe(expected));
  EXPECT_EQ(back.Entry.HasSecondAccount, c.entry.HasSecondAccount);
}

const std::string kComma = "holds a comma, which only the last password of a line may hold";
const std::string kLeadingBlank = "begins with a blank, which the MAC list drops";
const std::string kTrailingBlank = "ends with a blank, which the MAC list drops";
const std::string kEmptyPass = "is empty; the last password of a line must not be";
const std::string kLineBreak = "holds a line break";
// Its 12 characters are counted in the length rows of the table below.
const std::string kMac = "0004F2A1B2C3";

// Trailing blanks are accepted in names and in the first of two passwords, but refused in the last
// password, matching what the parser trims. For the length rows, 12 address digits, 4 commas, 1
// password character and 1048559 times 'x' make exactly 1048576 bytes; one more 'x' is refused.
INSTANTIATE_TEST_SUITE_P(
    Rules, CommaWriteTest,
    ::testing::Values(
        WriteCase{"OneAccount", CommaEntry(kMac, {"Reception", "2001", "2001", "pw"}), ""},
        WriteCase{"LowerCaseMacKept", CommaEntry("0004f2a1b2c3", {"A", "1", "1", "p"}), ""},
        WriteCase{"LastPasswordKeepsCommas",
                  CommaEntry(kMac, {"A", "1", "1", "p"}, TPhoneAccount{"B", "2", "2", "q,r, s"}),
                  ""},
        WriteCase{"TrailingBlanksOfNamesAndFirstPassword",
                  CommaEntry(kMac, {"A ", "1\t", "1 ", "p "}, TPhoneAccount{"B ", "2", "2 ", "q"}),
                  ""},
        WriteCase{"EmptyNamesAndFirstPassword",
                  CommaEntry(kMac, {"", "", "", ""}, TPhoneAccount{"", "", "", "q"}), ""},
        WriteCase{"BlanksAndQuotesInside",
                  CommaEntry(kMac, {"Sales \"East\"", "a b", "c\td", "p q"}), ""},
        WriteCase{"CommaInAName", CommaEntry(kMac, {"Smith, J", "1", "1", "p"}),
                  "1.DisplayName: " + kComma},
        WriteCase{"CommaInTheOnlyPassword", CommaEntry(kMac, {"A", "1", "1", "p,q"}),
                  "1.RegisterPass: holds a comma, which would begin a second account"},
        WriteCase{"CommaInTheFirstOfTwoPasswords",
                  CommaEntry(kMac, {"A", "1", "1", "p,q"}, TPhoneAccount{"B", "2", "2,3", "q"}),
                  "1.RegisterPass: " + kComma + "; 2.RegisterName: " + kComma},
        WriteCase{"LineBreaks", CommaEntry(kMac, {"A", "1\n2", "3\r", "p"}),
                  "1.UserName: " + kLineBreak + "; 1.RegisterName: " + kLineBreak},
        WriteCase{"CtrlZ",
                  CommaEntry(kMac, {"A", "1", "1", "p"}, TPhoneAccount{"B", "2", "2", "q\x1a"}),
                  "2.RegisterPass: holds a Ctrl-Z (0x1A), where reading the list stops"},
        WriteCase{"LeadingBlanks",
                  CommaEntry(kMac, {" A", "1", "1", "p"}, TPhoneAccount{"\tB", "2", "2", " q"}),
                  "1.DisplayName: " + kLeadingBlank + "; 2.DisplayName: " + kLeadingBlank +
                      "; 2.RegisterPass: " + kLeadingBlank},
        WriteCase{"TrailingBlankOfTheLastPassword", CommaEntry(kMac, {"A", "1", "1", "p "}),
                  "1.RegisterPass: " + kTrailingBlank},
        WriteCase{"EmptyLastPasswords", CommaEntry(kMac, {"A", "1", "1", ""}),
                  "1.RegisterPass: " + kEmptyPass},
        WriteCase{"EmptySecondPassword",
                  CommaEntry(kMac, {"A", "1", "1", "p"}, TPhoneAccount{"B", "", "", ""}),
                  "2.RegisterPass: " + kEmptyPass},
        WriteCase{"BadMacAddresses", CommaEntry("0004F2A1B2CG", {"A", "1", "1", "p"}),
                  "0.MacAddress: is not 12 hexadecimal digits"},
        WriteCase{"ShortMacAddress", CommaEntry("0004F2A1B2", {"A", "1", "1", "p"}),
                  "0.MacAddress: is not 12 hexadecimal digits"},
        // The longest line the list's reader takes whole, and one byte more.
        WriteCase{"LongestLine",
                  CommaEntry(kMac, {std::string((1 << 20) - 12 - 4 - 1, 'x'), "", "", "p"}), ""},
        WriteCase{"LineTooLong",
                  CommaEntry(kMac, {std::string((1 << 20) - 12 - 4, 'x'), "", "", "p"}),
                  "0.Line: is longer than a MAC list line may be (1048576 bytes)"}),
    [](const auto& row) { return row.param.name; });

// Characters are checked, not the length: the empty string and 22 digits both pass. Code that
// needs exactly 12 digits must test that separately.
TEST(IsHexMacTest, AcceptsHexDigitsOnly) {
  EXPECT_TRUE(IsHexMac(""));
  EXPECT_TRUE(IsHexMac("0123456789abcdefABCDEF"));
  for (const char* bad : {"g", "0x12", " 1", "12\n", "G0"}) EXPECT_FALSE(IsHexMac(bad)) << bad;
}

}  // namespace
}  // namespace tollvane
