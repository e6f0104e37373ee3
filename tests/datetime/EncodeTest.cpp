// Building and splitting date-time values: calendar, rounding, negative days, bad input.
#include "host/datetime/DateTime.h"

#include "host/core/Exception.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace korva::host;

namespace {

// A calendar date and the day number it must encode to and decode from.
struct TYmd {
  int Y, M, D;
  double Day;
};

TEST(DateTimeEncode, DayNumbersOfKnownDates) {
  // Day 0 is 1899-12-30, so 1900-01-01 is day 2. 1900-03-01 is 2 + 31 + 28 = 61, which holds only
  // if 1900 has no leap day. The first and last calendar days, year 1 and year 9999, are here too.
  const TYmd cases[] = {
      {1899, 12, 30, 0},      {1899, 12, 31, 1},     {1900, 1, 1, 2},
      {1899, 12, 29, -1},     {1970, 1, 1, 25569},   {2000, 2, 29, 36585},
      {2024, 1, 15, 45306},   {1, 1, 1, -693593},    {9999, 12, 31, 2958465},
      {1900, 3, 1, 61},       {1600, 2, 29, -109512},
  };
  for (const TYmd& c : cases) {
    SCOPED_TRACE(std::to_string(c.Y) + "-" + std::to_string(c.M) + "-" + std::to_string(c.D));
    EXPECT_EQ(EncodeDate(c.Y, c.M, c.D), c.Day);
    int y, m, d;
    DecodeDate(c.Day, y, m, d);
    EXPECT_EQ(y, c.Y);
    EXPECT_EQ(m, c.M);
    EXPECT_EQ(d, c.D);
  }
}

TEST(DateTimeEncode, EveryDayRoundTripsAndWeekdaysCycle) {
  // Walks 1599..2401 (every century rule, both sides of day 0): each day number decodes to
  // a date that encodes back to it, and consecutive days are consecutive weekdays.
  const int first = static_cast<int>(EncodeDate(1599, 1, 1));
  const int last = static_cast<int>(EncodeDate(2401, 12, 31));
  int previousWeekday = DayOfWeek(first);
  for (int day = first + 1; day <= last; ++day) {
    int y, m, d;
    DecodeDate(day, y, m, d);
    // ASSERT stops at the first bad day; with nearly 300,000 days in the walk, one slip in the
    // calendar could otherwise flood the output.
    ASSERT_EQ(EncodeDate(y, m, d), day) << y << "-" << m << "-" << d;
    const int weekday = DayOfWeek(day);
    // Weekdays run from 1 to 7: after 6 comes 6 % 7 + 1 = 7, and after 7 comes 7 % 7 + 1 = 1.
    ASSERT_EQ(weekday, previousWeekday % 7 + 1) << day;
    previousWeekday = weekday;
  }
}

TEST(DateTimeEncode, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2023, 4), 30);
  EXPECT_EQ(DaysInMonth(2023, 12), 31);
  EXPECT_THROW(DaysInMonth(2023, 13), EConvertError);
  // The first index picks the leap-year row and the second is the month counted from 0, so this is
  // February of a leap year.
  EXPECT_EQ(MonthDays[1][1], 29);
}

TEST(DateTimeEncode, InvalidDatesAndTimesRaise) {
  // Years 0 and 10000 lie just outside the calendar; the other rows break the month range or the
  // length of their month.
  const int badDates[][3] = {{2023, 13, 1}, {2023, 0, 1}, {2023, 2, 29}, {2024, 2, 30},
                             {0, 1, 1},     {10000, 1, 1}, {2023, 4, 31}, {2023, 1, 0}};
  for (const auto& b : badDates) {
    // A value no case could produce by accident: a failed try must leave the output as it was.
    TDate untouched = 7;
    EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], untouched));
    EXPECT_EQ(untouched, 7);
    try {
      EncodeDate(b[0], b[1], b[2]);
      // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the test.
      ADD_FAILURE() << b[0] << "-" << b[1] << "-" << b[2] << " encoded";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Invalid argument to date encode");
    }
  }
  // Hour 24 is refused even as 24:00:00.000, and second 60 is refused as well, so a leap second
  // cannot be encoded.
  const int badTimes[][4] = {{24, 0, 0, 0}, {-1, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0},
                             {0, 0, 0, 1000}, {0, 0, 0, -1}};
  for (const auto& b : badTimes) {
    TTime untouched = 0.5;
    EXPECT_FALSE(TryEncodeTime(b[0], b[1], b[2], b[3], untouched));
    EXPECT_EQ(untouched, 0.5);
    try {
      EncodeTime(b[0], b[1], b[2], b[3]);
      ADD_FAILURE() << b[0] << ":" << b[1] << ":" << b[2] << "." << b[3] << " encoded";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), "Invalid argument to time encode");
    }
  }
}

struct THmsz {
  double Value;
  int H, N, S, Z;
  int DayShift; // days the decoded date lies after the integral part
};

TEST(DateTimeDecode, RoundsToTheNearestMillisecondFirst) {
  // The 0.4 and 0.6 millisecond cases sit on either side of the rounding point. 0.99999999999 is
  // less than a thousandth of a millisecond short of midnight, so it rounds to a full day: the
  // time becomes 00:00:00.000 and DayShift is 1.
  const THmsz cases[] = {
      {EncodeTime(10, 0, 0, 0) - EncodeTime(0, 0, 1, 0), 9, 59, 59, 0, 0},
      {EncodeTime(9, 30, 0, 0), 9, 30, 0, 0, 0},
      {EncodeTime(23, 59, 59, 999), 23, 59, 59, 999, 0},
      {45306 + EncodeTime(23, 59, 59, 999), 23, 59, 59, 999, 0},
      {0.99999999999, 0, 0, 0, 0, 1},
      {45306.99999999999, 0, 0, 0, 0, 1},
      {0.4999999999, 12, 0, 0, 0, 0}, // 11:59:59.99999: rounds up to noon
      {EncodeTime(0, 0, 0, 1) * 0.4, 0, 0, 0, 0, 0},
      {EncodeTime(0, 0, 0, 1) * 0.6, 0, 0, 0, 1, 0},
      {1.0 / 3, 8, 0, 0, 0, 0},
  };
  for (const THmsz& c : cases) {
    SCOPED_TRACE(c.Value);
    int h, n, s, z;
    DecodeTime(c.Value, h, n, s, z);
    EXPECT_EQ(h, c.H);
    EXPECT_EQ(n, c.N);
    EXPECT_EQ(s, c.S);
    EXPECT_EQ(z, c.Z);
    int y, m, d, y2, m2, d2;
    DecodeDate(c.Value, y, m, d);
    // The expected date comes from the whole part plus DayShift, so DecodeDate must carry into the
    // next day in the same cases in which DecodeTime wraps to midnight.
    DecodeDate(std::trunc(c.Value) + c.DayShift, y2, m2, d2);
    EXPECT_EQ(y, y2);
    EXPECT_EQ(m, m2);
    EXPECT_EQ(d, d2);
  }
}

TEST(DateTimeDecode, EveryMillisecondOfADayRoundTrips) {
  // Every 61st millisecond of a day in 2024 (a large integral part costs precision).
  for (int ms = 0; ms < MSecsPerDay; ms += 61) {
    // Splits ms into clock fields: 61000 gives 0 hours, 61000 / 60000 = 1 minute, 61 % 60 = 1
    // second and 0 milliseconds.
    const TDateTime value = 45306 + EncodeTime(ms / 3600000, ms / 60000 % 60,
                                                ms / 1000 % 60, ms % 1000);
    int h, n, s, z;
    DecodeTime(value, h, n, s, z);
    ASSERT_EQ(((h * 60 + n) * 60 + s) * 1000 + z, ms);
  }
}

TEST(DateTimeDecode, NegativeValuesCountTheTimeAwayFromZero) {
  int y, m, d, h, n, s, z;
  // The whole part -1 is 1899-12-29 and the fraction 0.25 is read without its sign as 06:00. So
  // -1.25 is a later moment than -1.0, although it is the smaller number.
  DecodeDateTime(-1.25, y, m, d, h, n, s, z);
  EXPECT_EQ((std::array{y, m, d, h, n, s, z}), (std::array{1899, 12, 29, 6, 0, 0, 0}));

  // For a negative day the time has to be subtracted. Plain addition would give -1 + 0.25 = -0.75,
  // which reads as 18:00 on day 0.
  const TDateTime composed = ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0));
  EXPECT_EQ(composed, -1.25);
  EXPECT_EQ(DateOf(composed), -1);
  EXPECT_EQ(TimeOf(composed), 0.25);
  EXPECT_EQ(ComposeDateTime(EncodeDate(2024, 1, 15), EncodeTime(12, 0, 0, 0)), 45306.5);

  // A negative day whose time rounds up to a full day moves on to the next calendar day
  // (toward day 0), not back.
  DecodeDateTime(-5.99999999999, y, m, d, h, n, s, z);
  EXPECT_EQ((std::array{y, m, d, h, n}), (std::array{1899, 12, 26, 0, 0}));
  // Truncation gives day -5, and the carried day makes it -4; a carry in the wrong direction would
  // give -6.
  EXPECT_EQ(EncodeDate(1899, 12, 26), -4);
}

TEST(DateTimeDecode, ValuesOutsideTheCalendarRaise) {
  int y, m, d, h, n, s, z;
  // 2958466 and -693594 are one day past either end of the calendar. The huge values are finite
  // but far beyond the range of an int, so the range has to be checked before any conversion.
  const double bad[] = {NAN, INFINITY, -INFINITY, 2958466, -693594, 1e300, -1e300};
  for (double v : bad) {
    SCOPED_TRACE(v);
    EXPECT_THROW(DecodeDate(v, y, m, d), EConvertError);
    EXPECT_THROW(DayOfWeek(v), EConvertError);
  }
  EXPECT_THROW(DecodeTime(NAN, h, n, s, z), EConvertError);
  EXPECT_THROW(DecodeTime(INFINITY, h, n, s, z), EConvertError);
  // A time of day needs no calendar date.
  DecodeTime(1e12 + 0.5, h, n, s, z);
  // At this size doubles are about 0.0001 day apart, so the half day is still held exactly.
  EXPECT_EQ(h, 12);
}

TEST(DateTimeEncode, DayOfWeekStartsOnSunday) {
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 14)), 1); // Sunday
  // The time of day must not round the value up to Tuesday.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 15) + 0.75), 2);
  EXPECT_EQ(DayOfWeek(0), 7);  // 1899-12-30, a Saturday
  // -1.5 is noon on day -1, a Friday. Rounding down to -2 instead of truncating would give
  // Thursday, 5.
  EXPECT_EQ(DayOfWeek(-1.5), 6);
}

TEST(DateTimeEncode, IncMonthClampsTheDay) {
  // The quarter day shows that the time survives the change of month.
  const TDateTime jan31 = EncodeDate(2024, 1, 31) + 0.25;
  EXPECT_EQ(IncMonth(jan31), EncodeDate(2024, 2, 29) + 0.25);
  // Thirteen months on is February 2025, where the day is clamped to 28 because the target year
  // decides the month length.
  EXPECT_EQ(IncMonth(jan31, 13), EncodeDate(2025, 2, 28) + 0.25);
  EXPECT_EQ(IncMonth(jan31, -2), EncodeDate(2023, 11, 30) + 0.25);
  // Going back 2024 years lands in year 0, just before the calendar; the next line steps into year
  // 10000.
  EXPECT_THROW(IncMonth(EncodeDate(2024, 3, 15), -12 * 2024), EConvertError);
  EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
}

} // namespace
