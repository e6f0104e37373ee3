// The text format on its own: quoting, exact numbers, and what the parser refuses.
#include "host/stream/FormText.h"
#include "host/stream/Filer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

using namespace korva::host;

// Takes each string both ways: QuoteString must give exactly Out, and parsing Out must give In
// again, so writer and parser are held to the same quoting rules.
TEST(FormText, QuotesStringsWithDoubledQuotesAndControlCodes) {
  struct Case {
    // std::string rather than const char*, so that the case built with an explicit length of 4
    // keeps its trailing NUL.
    std::string In, Out;
  } cases[] = {
      {"", "''"},
      {"plain", "'plain'"},
      {"It's", "'It''s'"},
      {"two\r\nlines", "'two'#13#10'lines'"},
      {"\ttab", "#9'tab'"},
      {"end\n", "'end'#10"},
      {std::string("nul\0", 4), "'nul'#0"},
      {"Raum \xC3\x84", "'Raum \xC3\x84'"},
      {"''", "''''''"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteString(c.In), c.Out) << c.In;
    // ParseForm takes whole forms only, so the quoted text is wrapped as the one property of a
    // small object. For "two\r\nlines" the parser sees 'two'#13#10'lines' and must join the quoted
    // parts and the codes into one value.
    TFormObject o = ParseForm("object A: T\n S = " + c.Out + "\nend");
    ASSERT_EQ(o.Properties.size(), 1u);
    EXPECT_EQ(o.Properties[0].Value.Text, c.In) << c.Out;
  }
  // The byte FF cannot occur in UTF-8, so the string has no spelling and is refused instead of
  // being written damaged.
  EXPECT_THROW(QuoteString("bad \xFF byte"), EFilerError);
}

TEST(FormText, FloatsReadBackExactly) {
  const double values[] = {0.0,
                           -0.0,
                           0.1,
                           1.0 / 3.0,
                           1e300,
                           -2.5e-8,
                           5e-324,
                           45291.75,
                           1e21,
                           123456789.125,
                           std::numeric_limits<double>::max()};
  for (double v : values) {
    std::string text = FormatFloat(v);
    double back = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(ec, std::errc()) << text;
    // A parse that stops early still reports success, so the end pointer is compared to show that
    // the whole text is the number.
    EXPECT_EQ(end, text.data() + text.size()) << text;
    // -0.0 == 0.0 holds, so the comparison of values below would miss a lost sign.
    EXPECT_EQ(std::signbit(back), std::signbit(v)) << text;
    EXPECT_EQ(back, v) << text;
  }
  EXPECT_EQ(FormatFloat(0.1), "0.1");
  // Infinity and NaN are checked by their spelling, as NaN never compares equal, not even to
  // itself.
  EXPECT_EQ(FormatFloat(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FormatFloat(std::nan("")), "NAN");
}

TEST(FormText, ParsesNestingSetsCollectionsAndStringLists) {
  TFormObject o = ParseForm("\xEF\xBB\xBF"
                            "object Form1: TForm\n"
                            "  Sub.Prop = -12\n"
                            "  Opts = [a, b]\n"
                            "  Empty = []\n"
                            "  Cols = <\n"
                            "    item\n"
                            "      Width = $FF\n"
                            "    end\n"
                            "    item\n"
                            "    end>\n"
                            "  Lines = (\n"
                            "    'one' +\n"
                            "    ' more'\n"
                            "    'two')\n"
                            "  object Child: TChild\n"
                            "    Ref = Form1.Child\n"
                            "  end\n"
                            "  object TAnon\n"
                            "  end\n"
                            "end\n");
  EXPECT_EQ(o.Name, "Form1");
  EXPECT_EQ(o.ClassName, "TForm");
  ASSERT_EQ(o.Properties.size(), 5u);
  EXPECT_EQ(o.Properties[0].Name, "Sub.Prop");
  // The parser keeps a number as it was spelled, here "-12" and further down "$FF"; it has no
  // property type to convert it to.
  EXPECT_EQ(o.Properties[0].Value.Text, "-12");
  EXPECT_EQ(o.Properties[1].Value.Names, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(o.Properties[2].Value.Names.empty());
  ASSERT_EQ(o.Properties[3].Value.Items.size(), 2u);
  EXPECT_EQ(o.Properties[3].Value.Items[0].Line, 6);
  EXPECT_EQ(o.Properties[3].Value.Items[0].Properties[0].Value.Text, "$FF");
  // A plus sign joins strings across a line break, so 'one' + ' more' is a single entry, while
  // 'two', with no plus before it, starts the next one. Set members and string lists both arrive
  // in Names.
  EXPECT_EQ(o.Properties[4].Value.Names, (std::vector<std::string>{"one more", "two"}));
  ASSERT_EQ(o.Children.size(), 2u);
  EXPECT_EQ(o.Children[0].Line, 15);
  EXPECT_EQ(o.Children[0].Properties[0].Value.Text, "Form1.Child");
  // With no colon the single word after "object" is the class, and the name stays empty.
  EXPECT_EQ(o.Children[1].Name, "");
  EXPECT_EQ(o.Children[1].ClassName, "TAnon");
}

TEST(FormText, MalformedInputNamesTheLine) {
  struct Case {
    const char* Text;
    int Line;
    // A fragment that Detail() must contain, not the whole message.
    const char* Says;
  } cases[] = {
      {"", 1, "'object' expected"},
      {"object A: T\n  X = 1\n", 3, "'end' expected"},
      {"object A: T\n  X 1\nend", 2, "'=' expected"},
      {"object A: T\n  X = \nend", 3, "value expected"},
      {"object A: T\n  X = 'open\nend", 2, "unterminated string"},
      {"object A: T\n  X = #\nend", 2, "invalid character code"},
      {"object A: T\n  X = #55296\nend", 2, "invalid character code"},
      {"object A: T\n  X = 12abc\nend", 2, "malformed number"},
      {"object A: T\n  X = [a,]\nend", 2, "set member expected"},
      {"object A: T\n  X = <\n  item\n  X = 1\n>\nend", 5, "'end' expected for the item"},
      {"object A: T\n  X = 1 ;\nend", 2, "unexpected character ';'"},
      {"object A: T\n  X = 'a' + 1\nend", 2, "string expected after '+'"},
      {"object A: T\nend\nobject B: T\nend", 3, "end of file expected"},
      {"object A: T\n  X = '\xFF'\nend", 2, "not valid UTF-8"},
      {"object A: T\n  X = -abc\nend", 2, "number expected"},
      {"object A: T\n  X = $\nend", 2, "hexadecimal digits"},
  };
  for (const Case& c : cases) {
    try {
      ParseForm(c.Text);
      // Reached only when ParseForm returns, that is, when it took malformed text.
      ADD_FAILURE() << "accepted: " << c.Text;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Line(), c.Line) << c.Text << " -> " << e.Message();
      EXPECT_NE(e.Detail().find(c.Says), std::string::npos) << c.Text << " -> " << e.Message();
      EXPECT_EQ(e.Message().rfind("Line " + std::to_string(c.Line) + ": ", 0), 0u) << e.Message();
    }
  }
}

TEST(FormText, NestingIsBounded) {
  std::string deep;
  // Each round opens one more object inside the last, 200 levels in all.
  for (int i = 0; i < 200; ++i) deep += "object A: T\n";
  EXPECT_THROW(ParseForm(deep), EReadError);
  std::string coll = "object A: T\n X = ";
  // The other way to nest: the value of each item's property is again a collection, so the depth
  // grows without any child object.
  for (int i = 0; i < 200; ++i) coll += "< item X = ";
  EXPECT_THROW(ParseForm(coll), EReadError);
}
