// Format settings taken from the system locale: strftime formats turned into format
// letters and separators, and the English fallback.
#include "host/datetime/DateTime.h"

#include <gtest/gtest.h>

using namespace korva::host;

TEST(LocaleFormat, StrftimeFormatsBecomeFormatLetters) {
  // When the same text stands between all the date fields it becomes the separator, and "/" takes
  // its place: "%d.%m.%Y" gives "dd/mm/yyyy" and ".". When the texts differ they stay literal.
  // Those that would be read as format characters get quotes, such as the d in " de " or a "/"
  // that has to print as a slash.
  const struct {
    const char* CFormat;
    const char* Letters;
    const char* DateSeparator;
    const char* TimeSeparator;
  } cases[] = {
      {"%d.%m.%Y", "dd/mm/yyyy", ".", "?"},
      {"%m/%d/%y", "mm/dd/yy", "/", "?"},
      {"%D", "mm/dd/yy", "/", "?"},
      {"%F", "yyyy/mm/dd", "-", "?"},
      {"%-d/%-m/%Y", "d/m/yyyy", "/", "?"},
      {"%I:%M:%S %p", "hh:nn:ss ampm", "?", ":"},
      {"%r", "hh:nn:ss ampm", "?", ":"},
      {"%H.%M.%S", "hh:nn:ss", "?", "."},
      {"%e de %B de %Y", "d\" de \"mmmm\" de \"yyyy", "?", "?"},
      {"%d. %m. %Y", "dd. mm. yyyy", "?", "?"},
      // Different texts between the fields: no separator, the text prints as written.
      {"%Y年%m月%d日", "yyyy年mm月dd日", "?", "?"},
      {"%d/%m-%Y", "dd\"/\"mm-yyyy", "?", "?"},
      {"%a %d %b %Y %Z", "ddd dd mmm yyyy ", "?", "?"},
      {"100%% %q", "100% ", "?", "?"},
      {"%", "%", "?", "?"},
  };
  for (const auto& c : cases) {
    // "?" marks a separator that was never set: the translation must leave it alone when the
    // format has no uniform one.
    std::string dateSeparator = "?", timeSeparator = "?";
    EXPECT_EQ(TranslateLocaleFormat(c.CFormat, dateSeparator, timeSeparator), c.Letters)
        << c.CFormat;
    EXPECT_EQ(dateSeparator, c.DateSeparator) << c.CFormat;
    EXPECT_EQ(timeSeparator, c.TimeSeparator) << c.CFormat;
  }
  // What the translation gives prints as the C library would.
  TFormatSettings s = DefaultFormatSettings();
  // The separators passed in keep their defaults here, which is why "d/m" below still prints a
  // slash.
  s.ShortDateFormat = TranslateLocaleFormat("%Y年%m月%d日", s.DateSeparator, s.TimeSeparator);
  EXPECT_EQ(DateToStr(EncodeDate(2024, 1, 5), s), "2024年01月05日");
  EXPECT_EQ(FormatDateTime("d/m", EncodeDate(2024, 1, 5), s), "5/1");
}

TEST(LocaleFormat, CAndMissingLocalesGiveTheEnglishSettings) {
  const TFormatSettings& english = DefaultFormatSettings();
  // The last name stands for a locale that is not installed; it must fall back quietly instead of
  // failing.
  for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
    TFormatSettings s = LocaleFormatSettings(name);
    EXPECT_EQ(s.ShortDateFormat, english.ShortDateFormat) << name;
    EXPECT_EQ(s.LongTimeFormat, english.LongTimeFormat) << name;
    EXPECT_EQ(s.DecimalSeparator, ".") << name;
    // The last month shows that the name table is filled to its end.
    EXPECT_EQ(s.LongMonthNames[11], "December") << name;
    EXPECT_EQ(s.TimePMString, "PM") << name;
  }
}
