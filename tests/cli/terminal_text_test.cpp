// Control bytes shown escaped for a terminal.
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

namespace tollvane::cli {
namespace {

TEST(EscapeControlBytesTest, EscapesControlBytesButLineEndsAndTabs) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"plain text, CR LF\r\n", "plain text, CR LF\r\n"},
      {"tab\tstays", "tab\tstays"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"\x1b[2K", "\\x1b[2K"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      {"Latin-1 \xE9 and UTF-8 \xC3\xA9 stay", "Latin-1 \xE9 and UTF-8 \xC3\xA9 stay"},
      {"a backslash \\x1b stays", "a backslash \\x1b stays"},
      // C1 controls in UTF-8: CSI erasing lines, OSC retitling, ST.
      {"\xc2\x9b"
       "2A\xc2\x9bJ",
       "\\xc2\\x9b"
       "2A\\xc2\\x9bJ"},
      {"\xc2\x9d"
       "2;TITLE\xc2\x9c",
       "\\xc2\\x9d"
       "2;TITLE\\xc2\\x9c"},
      {"\xc2\x80 \xc2\x9f \xc2\xa0", "\\xc2\\x80 \\xc2\\x9f \xc2\xa0"},
      // C1 controls as bytes outside valid UTF-8 (an 8-bit terminal's CSI).
      {"\x9b"
       "2J \x80 \x9f \xa0",
       "\\x9b"
       "2J \\x80 \\x9f \xa0"},
      {"\xe2\x9b"
       "2J",
       "\xe2\\x9b"
       "2J"},  // a sequence cut short: its 0x9B stands alone
      {"\xc2\x1b[2K", "\xc2\\x1b[2K"},
      // 0x80 to 0x9F inside valid sequences are no controls: U+26C0, U+1F600.
      {"\xe2\x9b\x80 \xf0\x9f\x98\x80", "\xe2\x9b\x80 \xf0\x9f\x98\x80"},
      // Overlong and surrogate forms are no valid UTF-8.
      {"\xc1\x9b \xed\xa0\x80", "\xc1\\x9b \xed\xa0\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControlBytes(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace tollvane::cli
