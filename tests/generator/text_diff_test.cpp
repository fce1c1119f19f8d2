// The unified diff of two texts: the hunks and headers GNU diff -u writes
// for the same texts, secrets masked.
#include "generator/text_diff.h"

#include <gtest/gtest.h>

namespace tollvane {
namespace {

TEST(TextDiffTest, HunksAreTheOnesOfDiffU) {
  const struct {
    const char* name;
    std::string before, after, diff;
  } cases[] = {
      {"equal", "a\nb\n", "a\nb\n", ""},
      {"from nothing", "", "a\nb\n", "@@ -0,0 +1,2 @@\n+a\n+b\n"},
      {"to nothing", "a\n", "", "@@ -1 +0,0 @@\n-a\n"},
      {"one line of one", "a\n", "b\n", "@@ -1 +1 @@\n-a\n+b\n"},
      {"context of three", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\nV\n6\n7\n8\n9\n",
       "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+V\n 6\n 7\n 8\n"},
      {"two hunks", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n",
       "X\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\nY\n",
       "@@ -1,4 +1,4 @@\n-1\n+X\n 2\n 3\n 4\n@@ -9,4 +9,4 @@\n 9\n 10\n 11\n-12\n+Y\n"},
      {"close changes in one hunk", "1\n2\n3\n4\n5\n", "X\n2\n3\n4\nY\n",
       "@@ -1,5 +1,5 @@\n-1\n+X\n 2\n 3\n 4\n-5\n+Y\n"},
      {"CR LF lines, a last line without LF", "a=1\r\nb=2", "a=1\r\nb=3",
       "@@ -1,2 +1,2 @@\n a=1\n-b=2\n+b=3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Equal texts give an empty string, without even the two header lines.
    const std::string head = c.diff.empty() ? "" : "--- old\n+++ new\n";
    EXPECT_EQ(UnifiedDiff(c.before, c.after, "old", "new", false), head + c.diff);
  }
}

TEST(TextDiffTest, SecretsAreMaskedAndStillShowAsChanged) {
  const std::string before = "user=1\r\nph1Realm1RegisterPass=old\r\nadminpassword=x\r\n";
  const std::string after = "user=1\r\nph1Realm1RegisterPass=new\r\nadminpassword=x\r\n";
  // The texts must be compared before masking: both password lines read the same once masked, yet
  // appear as removed and added. Unchanged context lines are masked too.
  EXPECT_EQ(UnifiedDiff(before, after, "a", "b", true),
            "--- a\n+++ b\n@@ -1,3 +1,3 @@\n user=1\n-ph1Realm1RegisterPass=********\n"
            "+ph1Realm1RegisterPass=********\n adminpassword=********\n");
  // The name before the equals sign decides, in either case and even with an empty value; "pass"
  // in the value alone does not count.
  const struct {
    const char* line;
    bool secret;
  } lines[] = {{"ph1Realm1RegisterPass=x", true},
               {"ph2Realm1RegisterPass=", true},
               {"PASSWORD=x", true},
               {"provisioningKey=x", true},
               {"keypadLock=1", true},
               {"ph1Realm1UserName=pass", false},
               {"# Pass=x is a comment", true},
               {"no equals sign Pass", false}};
  for (const auto& l : lines) EXPECT_EQ(SetsSecret(l.line), l.secret) << l.line;
}

TEST(TextDiffTest, ColoursWrapTheLinesOfEachKind) {
  const TDiffStyle style{"<f>", "<h>", "<r>", "<a>", "</>"};
  // The closing mark stands before the line feed, and context lines get no marks.
  EXPECT_EQ(UnifiedDiff("a\nb\n", "a\nc\n", "x", "y", false, style),
            "<f>--- x</>\n<f>+++ y</>\n<h>@@ -1,2 +1,2 @@</>\n a\n<r>-b</>\n<a>+c</>\n");
}

}  // namespace
}  // namespace tollvane
