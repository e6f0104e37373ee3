// FloatToStr and StrToFloat: the general 15-digit format and its reading, with the
// settings' decimal separator.
#include "host/datetime/DateTime.h"

#include "host/core/Exception.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace korva::host;

namespace {

// Works on a copy of the default settings, so a test can change the separator without touching the
// global ones.
TFormatSettings WithSeparator(const char* Separator) {
  TFormatSettings s = DefaultFormatSettings();
  s.DecimalSeparator = Separator;
  return s;
}

} // namespace

TEST(FloatToStr, GeneralFormatWithFifteenSignificantDigits) {
  // Values are rounded to 15 digits before the layout is chosen: 999999999999999.9 needs 16,
  // rounds up to 10^15 and so takes the exponent form. That form also starts below 0.0001, where
  // 0.00001 becomes 1E-5. Rounding also hides binary noise: 0.1 + 0.2 prints as 0.3. Negative zero
  // loses its sign.
  const struct {
    double Value;
    const char* Expected;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-1, "-1"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {123.456, "123.456"},
      {1.0 / 3, "0.333333333333333"},
      {-2.0 / 3, "-0.666666666666667"},
      {0.9999999999999999, "1"},
      {100, "100"},
      {999999999999999.0, "999999999999999"},
      {999999999999999.9, "1E15"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {123456789012345678.0, "1.23456789012346E17"},
      {0.0001, "0.0001"},
      {0.00012345678901234567, "0.000123456789012346"},
      {0.00001, "1E-5"},
      {-1.5e-7, "-1.5E-7"},
      {DBL_MAX, "1.79769313486232E308"},
      {5e-324, "4.94065645841247E-324"},
      {NAN, "NAN"},
      {INFINITY, "INF"},
      {-INFINITY, "-INF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStr(c.Value, DefaultFormatSettings()), c.Expected) << c.Expected;
}

TEST(FloatToStr, UsesTheSettingsDecimalSeparator) {
  EXPECT_EQ(FloatToStr(-1.25, WithSeparator(",")), "-1,25");
  EXPECT_EQ(FloatToStr(1.5e20, WithSeparator(",")), "1,5E20");
  // The separator is a string, not one char: both of its bytes must reach the output.
  EXPECT_EQ(FloatToStr(0.001, WithSeparator("٫")), "0٫001") << "a separator of two bytes";
  const TFormatSettings saved = FormatSettings();
  // Changes the global settings for the call without a settings argument; they are put back below
  // for the tests that follow.
  FormatSettings() = WithSeparator(",");
  EXPECT_EQ(FloatToStr(2.5), "2,5");
  FormatSettings() = saved;
}

TEST(StrToFloat, ReadsWhatFloatToStrWritesAndRefusesTheRest) {
  const TFormatSettings comma = WithSeparator(",");
  // 5e-324 is the smallest positive double, and its text must not be refused as an underflow.
  for (double v : {0.0, 1.0, -2.5, 1.0 / 3, 1.5e20, 1e-5, 123456789012345678.0, 5e-324}) {
    double back = 0;
    ASSERT_TRUE(TryStrToFloat(FloatToStr(v, comma), back, comma)) << v;
    // Compares texts, not doubles: 1/3 written with 15 digits reads back as a slightly different
    // number that prints the same.
    EXPECT_EQ(FloatToStr(back, comma), FloatToStr(v, comma));
  }
  // Spaces around the number are ignored, and digits may be missing on one side of the separator,
  // but a separator alone is refused below.
  const struct {
    const char* Text;
    double Expected;
  } good[] = {{"1,5", 1.5}, {" 2 ", 2},  {"-1,5E-3", -0.0015}, {"1e5", 1e5},     {"+7", 7},
              {"5,", 5},    {",5", 0.5}, {"-INF", -INFINITY},  {"inf", INFINITY}};
  for (const auto& g : good) {
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(g.Text, v, comma)) << g.Text;
    EXPECT_EQ(v, g.Expected) << g.Text;
  }
  double nan = 0;
  EXPECT_TRUE(TryStrToFloat("NaN", nan, comma));
  // NaN is unequal even to itself, so it cannot go in the table above, which compares with
  // EXPECT_EQ.
  EXPECT_TRUE(std::isnan(nan));
  // "1.5" fails because the settings ask for a comma, and "1e400" because it is too large for a
  // double. "12abc" shows that the whole text must be used, not just a valid start.
  for (const char* bad :
       {"", " ", "1.5", "-", ",", "e5", "1e", "1e+", "1,5,5", "0x10", "1e400", "1 2", "12abc"}) {
    // Preset to 7 to show that a refused text leaves the output untouched.
    double v = 7;
    EXPECT_FALSE(TryStrToFloat(bad, v, comma)) << bad;
    EXPECT_EQ(v, 7) << bad;
  }
  try {
    StrToFloat("12abc", comma);
    ADD_FAILURE() << "12abc was read";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12abc' is not a valid floating point value");
  }
}
