/*
 * Checks Utf8SequenceAt, which returns how many bytes the sequence at an offset takes, or 0 where
 * none begins, and hands back its character by reference. Two tables ask at offset 0, one with
 * valid sequences and one with bytes that must be refused. The last test moves the offset through
 * a mixed text and then shortens the view, so that the end of the text is tried as well.
 */
#include "generator/utf8.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tollvane {
namespace {

struct TSequenceCase {
  std::string_view bytes;
  std::size_t length;  // 0: no valid sequence begins at the first byte
  char32_t character;  // where one does
};

TEST(Utf8SequenceAtTest, ValidFormsOfOneToFourBytes) {
  // The rows sit at the edges where the length changes: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and
  // 0x10000. For C3 A9 the lead gives 3 and the continuation 0x29, so 3 * 64 + 0x29 = 0xE9. U+0000
  // needs an explicit size, as a view made from the bare literal would be empty.
  const TSequenceCase cases[] = {
      {std::string_view("\0", 1), 1, 0x00},
      {"A", 1, 0x41},
      {"\x7F", 1, 0x7F},
      {"\xC2\x80", 2, 0x80},
      {"\xC3\xA9", 2, 0xE9},  // é
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xEF\xBC\x9A", 3, 0xFF1A},  // the full-width colon
      {"\xED\x9F\xBF", 3, 0xD7FF},  // below the surrogates
      {"\xEE\x80\x80", 3, 0xE000},  // above them
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xC3\xA9rest", 2, 0xE9},  // what follows is not looked at
  };
  for (const TSequenceCase& c : cases) {
    // Starts as a value no row expects, so a call that leaves it unwritten fails even for U+0000.
    char32_t character = 0xFFFFFFFF;
    EXPECT_EQ(Utf8SequenceAt(c.bytes, 0, character), c.length) << c.length;
    EXPECT_EQ(character, c.character) << c.length;
  }
}

TEST(Utf8SequenceAtTest, NoSequenceBeginsAtInvalidBytes) {
  // Overlong rows would decode to a character that fits a shorter form: E0 9F BF gives 0x7FF,
  // which takes two bytes. F4 90 80 80 gives 0x110000, one past the last code point.
  const struct {
    const char* what;
    std::string_view bytes;
  } cases[] = {
      {"a continuation byte alone", "\x80"},
      {"a continuation byte alone", "\xBF"},
      {"a lead of overlong forms only", "\xC0\x80"},
      {"a lead of overlong forms only", "\xC1\xBF"},
      {"a lead above U+10FFFF", "\xF5\x80\x80\x80"},
      {"a five-byte lead", "\xF8\x88\x80\x80\x80"},
      {"no lead", "\xFE"},
      {"no lead", "\xFF"},
      {"overlong U+0000", "\xE0\x80\x80"},
      {"overlong U+07FF", "\xE0\x9F\xBF"},
      {"overlong U+0000", "\xF0\x80\x80\x80"},
      {"overlong U+FFFF", "\xF0\x8F\xBF\xBF"},
      {"surrogate U+D800", "\xED\xA0\x80"},
      {"surrogate U+DBFF", "\xED\xAF\xBF"},
      {"surrogate U+DC00", "\xED\xB0\x80"},
      {"surrogate U+DFFF", "\xED\xBF\xBF"},
      {"U+110000", "\xF4\x90\x80\x80"},
      {"U+13FFFF", "\xF4\xBF\xBF\xBF"},
      {"truncated at the end", "\xC3"},
      {"truncated at the end", "\xE2\x82"},
      {"truncated at the end", "\xE2"},
      {"truncated at the end", "\xF0\x9F\x98"},
      {"truncated at the end", "\xF0\x9F"},
      {"truncated at the end", "\xF0"},
      {"cut by an ASCII byte", "\xC3\x41"},
      {"cut by an ASCII byte", "\xE2\x82\x41"},
      {"cut by an ASCII byte", "\xF0\x9F\x98\x41"},
      {"cut by a lead", "\xC3\xC3\xA9"},
      {"cut by a lead", "\xE2\x82\xE2\x82\xAC"},
      {"Latin-1 text", "\xE9t\xE9"},
  };
  for (const auto& c : cases) {
    char32_t character = 0;
    EXPECT_EQ(Utf8SequenceAt(c.bytes, 0, character), 0u)
        << c.what << ": " << ::testing::PrintToString(std::string(c.bytes));
  }
}

TEST(Utf8SequenceAtTest, ASequenceIsReadWhereItBeginsAndNotPastTheText) {
  // "a", U+00E9, U+20AC, U+1F600, "b"
  const std::string_view text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x62";
  // Offsets 2, 4 and 7 fall on continuation bytes, inside a character, and must give 0.
  struct Case {
    std::size_t at;
    std::size_t length;
    char32_t character;
  } cases[] = {{0, 1, 'a'}, {1, 2, 0xE9},    {2, 0, 0}, {3, 3, 0x20AC},
               {4, 0, 0},   {6, 4, 0x1F600}, {7, 0, 0}, {10, 1, 'b'}};
  for (const Case& c : cases) {
    char32_t character = 0;
    EXPECT_EQ(Utf8SequenceAt(text, c.at, character), c.length) << c.at;
    if (c.length != 0) {
      EXPECT_EQ(character, c.character) << c.at;
    }
  }
  // A sequence the view cuts is truncated, whatever the bytes behind it.
  char32_t character = 0;
  // Five bytes keep E2 82 of U+20AC, nine keep F0 9F 98 of U+1F600. The missing byte still lies in
  // memory behind the view, so reading past its size would wrongly give 3 and 4.
  EXPECT_EQ(Utf8SequenceAt(text.substr(0, 5), 3, character), 0u);
  EXPECT_EQ(Utf8SequenceAt(text.substr(0, 9), 6, character), 0u);
}

}  // namespace
}  // namespace tollvane
