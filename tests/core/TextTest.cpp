// Case-insensitive UTF-8 comparison and code point handling.
#include "host/core/Text.h"

#include <gtest/gtest.h>

using namespace korva::host;

TEST(Text, SameTextFoldsAsciiAndNonAsciiLetters) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Room A", "room a", true},
      {"Room Ä", "room ä", true},
      {"ÉCOLE", "école", true},
      {"ΣΟΦΙΑ", "σοφια", true},
      {"ς", "σ", true}, // final sigma meets sigma
      {"ЖУРНАЛ", "журнал", true},
      {"Room Ä", "Room A", false},
      {"abc", "abcd", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(Text, CompareTextOrdersIgnoringCase) {
  EXPECT_EQ(CompareText("apple", "APPLE"), 0);
  EXPECT_LT(CompareText("apple", "Banana"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  EXPECT_LT(CompareText("ab", "ABC"), 0);
}

TEST(Text, CaseMapping) {
  EXPECT_EQ(UpperCase("straße ä"), "STRAßE Ä"); // ß has no one-letter capital
  EXPECT_EQ(LowerCase("ÄÖÜ Abc"), "äöü abc");
}

TEST(Text, MalformedUtf8BecomesReplacementCharacters) {
  // A lone continuation byte, a truncated sequence, an overlong slash and a surrogate.
  std::string bad = "a\x80" "b\xE2\x82" "\xC0\xAF" "\xED\xA0\x80";
  std::u32string cps = Utf8ToUtf32(bad);
  ASSERT_GE(cps.size(), 4u);
  EXPECT_EQ(cps[0], U'a');
  EXPECT_EQ(cps[1], 0xFFFDu);
  EXPECT_EQ(cps[2], U'b');
  for (std::size_t i = 3; i < cps.size(); ++i) EXPECT_EQ(cps[i], 0xFFFDu);
  EXPECT_EQ(Utf32ToUtf8(U"ä€😀"), "ä€😀");
  EXPECT_EQ(Utf8Length("ä€😀x"), 4u);
  // Folding malformed input never throws and stays stable.
  EXPECT_EQ(FoldCase(bad), FoldCase(bad));
}
