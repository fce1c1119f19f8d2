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
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControlBytes(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace tollvane::cli
