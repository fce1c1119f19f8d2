#include "crypto/padding.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tollvane {
namespace {

// A staged text of `length` bytes that is not made of spaces, so that the
// padding stands out from it.
std::string StagedText(std::size_t length) {
  std::string text(length, '\0');
  for (std::size_t k = 0; k < length; ++k) text[k] = static_cast<char>('a' + k % 26);
  return text;
}

struct TPaddingCase {
  std::size_t length;    // staged bytes
  std::string appended;  // exact bytes padding puts behind them
};

void PrintTo(const TPaddingCase& c, std::ostream* os) { *os << c.length << " staged bytes"; }

class PaddingTest : public testing::TestWithParam<TPaddingCase> {};

TEST_P(PaddingTest, AppendsSpacesThenCrLfUpToAWholeBlock) {
  const TPaddingCase& c = GetParam();
  const std::string staged = StagedText(c.length);

  EXPECT_EQ(PaddingLength(c.length), c.appended.size());
  const std::string padded = PadPlainText(staged);
  EXPECT_EQ(padded, staged + c.appended);
  EXPECT_EQ(padded.size() % 8, 0u);

  std::string inPlace = staged;
  AppendPadding(inPlace);
  EXPECT_EQ(inPlace, padded);
}

INSTANTIATE_TEST_SUITE_P(EveryResidue, PaddingTest,
                         testing::Values(TPaddingCase{0, ""}, TPaddingCase{8, ""},
                                         TPaddingCase{41, "     \r\n"},
                                         TPaddingCase{42, "    \r\n"}, TPaddingCase{43, "   \r\n"},
                                         TPaddingCase{44, "  \r\n"}, TPaddingCase{45, " \r\n"},
                                         TPaddingCase{46, "\r\n"}, TPaddingCase{47, "       \r\n"},
                                         TPaddingCase{1, "     \r\n"},
                                         TPaddingCase{7, "       \r\n"}));

// At the size limit of the staged text: 19998 fills the last block exactly
// with CR LF, 19999 needs a whole extra block, 20000 is left alone.
INSTANTIATE_TEST_SUITE_P(AtTheSizeLimit, PaddingTest,
                         testing::Values(TPaddingCase{19998, "\r\n"},
                                         TPaddingCase{19999, "       \r\n"},
                                         TPaddingCase{20000, ""}));

TEST(PadPlainText, HeaderLineAloneBecomesTwoBlocks) {
  // The header line "$TXT\r\n" as a text-mode stream stores it: CR CR LF.
  EXPECT_EQ(PadPlainText("$TXT\r\r\n"), "$TXT\r\r\n       \r\n");
}

}  // namespace
}  // namespace tollvane
