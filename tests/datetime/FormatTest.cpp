// FormatDateTime and the conversions on it, with pinned English settings.
#include "host/datetime/DateTime.h"

#include "host/core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korva::host;

namespace {

struct TCase {
  const char* Format;
  const char* Expected;
};

// Friday 2024-01-05 14:07:09.045.
const TDateTime Afternoon = EncodeDate(2024, 1, 5) + EncodeTime(14, 7, 9, 45);

// Runs a table of formats against one value and one set of settings. A mismatch names its format
// and the loop goes on.
void ExpectFormats(TDateTime Value, const TFormatSettings& Settings,
                   std::initializer_list<TCase> Cases) {
  for (const TCase& c : Cases)
    EXPECT_EQ(FormatDateTime(c.Format, Value, Settings), c.Expected) << "format " << c.Format;
}

TEST(FormatDateTime, Letters) {
  // An m field is the month unless the field before it is an hour: "hh:mm" gives 14:07, but the dd
  // in "hh dd mm" makes it 01 again. Quoted text in between does not break the link. Runs longer
  // than the longest known form print as that form. In "a am" neither a starts an am/pm marker, so
  // both print as they stand and the m is the month.
  ExpectFormats(Afternoon, DefaultFormatSettings(),
                {
                    {"c", "1/5/2024 2:07:09 PM"},
                    {"", "1/5/2024 2:07:09 PM"},
                    {"d dd ddd dddd", "5 05 Fri Friday"},
                    {"ddddd", "1/5/2024"},
                    {"dddddd", "Friday, January 5, 2024"},
                    {"DDDDDDDDD", "Friday, January 5, 2024"},
                    {"m mm mmm mmmm MMMMMM", "1 01 Jan January January"},
                    {"y yy yyy yyyy", "24 24 2024 2024"},
                    {"h hh n nn s ss z zzz", "14 14 7 07 9 09 45 045"},
                    {"H:NN:SS.ZZZ", "14:07:09.045"},
                    {"h:m", "14:7"},
                    {"hh:mm", "14:07"},
                    {"hh 'o''clock' mm", "14 oclock 07"},
                    {"hh dd mm", "14 05 01"},
                    {"mm/dd/yy", "01/05/24"},
                    {"yyyy-mm-dd", "2024-01-05"},
                    {"t", "2:07 PM"},
                    {"tt", "2:07:09 PM"},
                    {"h:nn am/pm", "2:07 pm"},
                    {"h:nn AM/PM", "2:07 PM"},
                    {"h:nn Am/Pm", "2:07 Pm"},
                    {"h:nn a/p", "2:07 p"},
                    {"h:nn A/P", "2:07 P"},
                    {"h:nn ampm", "2:07 PM"},
                    {"a/p h", "p 14"}, // the 12-hour clock needs the am/pm after the hour
                    {"\"hh\" 'nn' hh", "hh nn 14"},
                    {"hh 'unterminated", "14 unterminated"},
                    {"hh \"", "14 "},
                    {"q x w #", "q x w #"},
                    {"a am", "a a1"},
                    {"Üñí ★ hh", "Üñí ★ 14"},
                });
}

TEST(FormatDateTime, TwelveHourClockAtTheEdges) {
  // Hours 0 and 12 both print as 12 and differ only in the marker; 13 is the first hour that is
  // reduced, to 1.
  const struct {
    int Hour, Min;
    const char* Expected;
  } cases[] = {{0, 0, "12:00 am"}, {0, 30, "12:30 am"}, {11, 59, "11:59 am"},
               {12, 0, "12:00 pm"}, {13, 5, "1:05 pm"},  {23, 59, "11:59 pm"}};
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(c.Hour, c.Min, 0, 0),
                             DefaultFormatSettings()),
              c.Expected);
}

TEST(FormatDateTime, RoundingAndNegativeDates) {
  const TFormatSettings& s = DefaultFormatSettings();
  // Midnight shows no time in "c", also when the value is a hair before the next day.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 1, 5), s), "1/5/2024");
  // The rounding carries into the date, and the time that remains is midnight, so "c" leaves it
  // out.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 1, 5) + 0.99999999999, s), "1/6/2024");
  // Seconds are cut, not rounded: the 999 milliseconds are dropped and the date stays the same.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 1, 5) + EncodeTime(23, 59, 59, 999), s),
            "1/5/2024 11:59:59 PM");
  EXPECT_EQ(FormatDateTime("hh:nn:ss", EncodeTime(10, 0, 0, 0) - EncodeTime(0, 0, 1, 0), s),
            "09:59:59");
  // Day -1 with its fraction counted forward from midnight: 0.25 is 06:00.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25, s), "1899-12-29 06:00");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd ddd", 0, s), "1899-12-30 Sat");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDate(1, 1, 1), s), "0001-01-01");
  // A time needs no date; a date outside the calendar or a NaN is an error, not garbage.
  EXPECT_EQ(FormatDateTime("hh:nn", 1e9 + 0.5, s), "12:00");
  // The same day number passes with time letters alone, so the calendar check belongs to the date
  // fields.
  EXPECT_THROW(FormatDateTime("yyyy", 1e9, s), EConvertError);
  EXPECT_THROW(FormatDateTime("hh", NAN, s), EConvertError);
}

TEST(FormatDateTime, SettingsAreRead) {
  TFormatSettings s = DefaultFormatSettings();
  s.DateSeparator = ".";
  // A separator that is itself a format letter: it must be printed as text and not read again as
  // an hour field.
  s.TimeSeparator = "h";
  s.ShortDateFormat = "dd/mm/yyyy";
  s.LongTimeFormat = "hh:nn:ss";
  s.TimeAMString = "vorm.";
  s.TimePMString = "nachm.";
  s.LongMonthNames[0] = "Januar";
  // Day names count from 0 at Sunday, so Friday is 5; month names count from 0 at January.
  s.ShortDayNames[5] = "Fr";
  ExpectFormats(Afternoon, s,
                {
                    {"c", "05.01.2024 14h07h09"},
                    {"ddd d mmmm", "Fr 5 Januar"},
                    {"h ampm", "2 nachm."},
                    {"yyyy/mm/dd", "2024.01.05"},
                });
  // The global settings are what the short forms read.
  const TFormatSettings saved = FormatSettings();
  // FormatSettings() gives access to the global settings themselves, so the saved copy must go
  // back or later tests in this process would format with these. The checks in between use EXPECT
  // so that a mismatch does not skip the restore.
  FormatSettings() = s;
  EXPECT_EQ(DateToStr(Afternoon), "05.01.2024");
  EXPECT_EQ(TimeToStr(Afternoon), "14h07h09");
  EXPECT_EQ(DateTimeToStr(Afternoon), "05.01.2024 14h07h09");
  EXPECT_EQ(FormatDateTime("hh:nn", Afternoon), "14h07");
  FormatSettings() = saved;
  // Settings passed explicitly take the place of the global ones. Noon, unlike midnight, does show
  // its time.
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 1, 5) + 0.5, DefaultFormatSettings()),
            "1/5/2024 12:00:00 PM");
}

TEST(FormatDateTime, SelfReferringSettingsStop) {
  TFormatSettings s = DefaultFormatSettings();
  // "c" expands to the short date format, which contains "c" again, and the other settings form
  // similar loops. The expansion must be cut off somewhere; the test fixes only that the result
  // stays short, not what it says.
  s.ShortDateFormat = "c ddddd dddddd";
  s.LongDateFormat = "dddddd c";
  s.ShortTimeFormat = "t tt";
  s.LongTimeFormat = "tt c t";
  for (const char* format : {"c", "ddddd", "dddddd", "t", "tt"}) {
    const std::string out = FormatDateTime(format, Afternoon, s);
    EXPECT_LT(out.size(), 200u) << format;
  }
}

TEST(FormatDateTime, HugeAndOddFormatsDoNotCrash) {
  const TFormatSettings& s = DefaultFormatSettings();
  // A run of one letter is a single field whatever its length, so this prints one long date.
  EXPECT_EQ(FormatDateTime(std::string(100000, 'd'), Afternoon, s), "Friday, January 5, 2024");
  EXPECT_EQ(FormatDateTime(std::string(100000, 'h'), Afternoon, s), "14");
  // "c" is the exception to runs: each one is a field of its own and prints the date again.
  EXPECT_EQ(FormatDateTime(std::string(3, 'c'), EncodeDate(2024, 1, 5), s),
            "1/5/20241/5/20241/5/2024");
  // An even number of quotes makes 50,000 empty quoted texts, which print nothing.
  EXPECT_EQ(FormatDateTime(std::string(100000, '\''), Afternoon, s), "");
  std::string mixed;
  // Each piece has an am/pm marker gone wrong and one quote of each kind, so a quote opened in one
  // piece is closed in a later one.
  for (int i = 0; i < 20000; ++i) mixed += "am/pa/\"'ttcz";
  EXPECT_NO_THROW(FormatDateTime(mixed, Afternoon, s));
  // The explicit lengths keep the embedded zero byte, which must be copied through and not end the
  // format. The expected text is in two literals because "\07" would be read as one octal
  // character.
  EXPECT_EQ(FormatDateTime(std::string("h\0n", 3), Afternoon, s), std::string("14\0" "7", 4));
}

TEST(Clock, NowAndTickCountComeFromTheInstalledClock) {
  // The tick count starts 256 below the 32-bit wrap and the clock one second before midnight, so a
  // single advance can cross both.
  TTestClockScope clock(0xFFFFFF00u, EncodeDate(2024, 1, 15) + EncodeTime(23, 59, 59, 0));
  EXPECT_EQ(Now(), EncodeDate(2024, 1, 15) + EncodeTime(23, 59, 59, 0));
  EXPECT_EQ(Date(), EncodeDate(2024, 1, 15));
  // Taking the day off a value near 45307 leaves a fraction with fewer exact bits than EncodeTime
  // gives, hence the tolerance.
  EXPECT_NEAR(Time(), EncodeTime(23, 59, 59, 0), 1e-9);
  const std::uint32_t start = GetTickCount();
  EXPECT_EQ(start, 0xFFFFFF00u);
  clock->Advance(1536); // past the 32-bit wrap and past midnight
  // 256 of the 1536 milliseconds reach the wrap, and the remaining 1280 are 0x500.
  EXPECT_EQ(GetTickCount(), 0x500u);
  // Unsigned subtraction works modulo 2^32, so the elapsed time is right although the count is now
  // smaller than start.
  EXPECT_EQ(GetTickCount() - start, 1536u);
  EXPECT_EQ(Date(), EncodeDate(2024, 1, 16));
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", Now(), DefaultFormatSettings()),
            "2024-01-16 00:00:00.536");
}

TEST(Clock, SystemClockIsNearTheCalendar) {
  // Only checks the system clock is wired to a plausible present, not its precision.
  const TDateTime now = Now();
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_LT(now, EncodeDate(2200, 1, 1));
}

} // namespace
