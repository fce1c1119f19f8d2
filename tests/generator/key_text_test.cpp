// The key rule: UTF-8 text as characters, anything else as Latin-1 bytes; at
// most 8 characters, none beyond Latin-1.
#include "generator/key_text.h"

#include <gtest/gtest.h>

namespace tollvane {
namespace {

TEST(KeyTextTest, DecodesUtf8OrTakesLatin1Bytes) {
  const struct {
    const char* name;
    std::string text;
    TKeyTextError error;
    std::string key;
  } cases[] = {
      {"ASCII", "Fjord572", ktOk, "Fjord572"},
      {"empty", "", ktOk, ""},
      {"UTF-8, 8 characters in 9 bytes", "passw\xC3\xB6rd", ktOk, "passw\xF6rd"},
      {"Latin-1 bytes", "passw\xF6rd", ktOk, "passw\xF6rd"},
      {"UTF-8 at the top of Latin-1", "\xC3\xBF\xC2\xA0", ktOk, "\xFF\xA0"},
      {"8 two-byte characters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       ktOk, std::string(8, '\xE9')},
      {"9 characters", "Fjord5729", ktTooLong, ""},
      {"9 UTF-8 characters", "passw\xC3\xB6rds", ktTooLong, ""},
      {"9 Latin-1 bytes", "passw\xF6rds", ktTooLong, ""},
      {"euro sign", "k\xE2\x82\xACy", ktNotLatin1, ""},
      {"beyond the first plane", "\xF0\x9F\x94\x91", ktNotLatin1, ""},
      // Not UTF-8, so Latin-1 bytes: an overlong form, a surrogate, a cut sequence.
      {"overlong slash", "a\xC0\xAF", ktOk, "a\xC0\xAF"},
      {"surrogate", "\xED\xA0\x80", ktOk, "\xED\xA0\x80"},
      {"cut sequence", "ab\xE2\x82", ktOk, "ab\xE2\x82"},
  };
  for (const auto& c : cases) {
    std::string key = "stale";
    EXPECT_EQ(DecodeKeyText(c.text, key), c.error) << c.name;
    EXPECT_EQ(key, c.key) << c.name;
  }
}

}  // namespace
}  // namespace tollvane
