/*
 * Converts between calendar fields and a double whose integral part is the day number and whose
 * fraction is the time of day. Decoding goes through SplitDateTime, which rounds to whole
 * milliseconds, and then DecodeDay for the date; encoding validates the fields and uses
 * DaysFromCivil. Before day 0 the fraction still counts forward from midnight, so -1.25 is 06:00
 * on day -1, and every function here that splits or joins values must keep to that. The current
 * time comes from whatever Clock() returns.
 */
#include "host/datetime/DateTime.h"

#include "host/core/Exception.h"
#include "host/datetime/DateTime_p.h"

#include <cmath>

namespace korva::host {

// The first index is IsLeapYear(year) as 0 or 1, the second the month less one.
const std::array<std::array<int, 12>, 2> MonthDays = {{
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
}};

namespace {

// Day numbers of 0001-01-01 and 9999-12-31.
constexpr long long FirstDay = -693593;
constexpr long long LastDay = 2958465;

// Days from 1970-01-01 of a proleptic Gregorian date (valid for any year).
long long DaysFromCivil(long long y, int m, int d) {
  // Counts years from March, so that a leap day falls at the end of the year and doesn't shift the
  // months before it.
  y -= m <= 2;
  // Rounds down for negative years too, where plain division would round towards zero; yoe
  // therefore stays within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // The term (153 * mp + 2) / 5 gives the days before month mp, with March as 0: 0, 31, 61 and so
  // on. For 1970-01-01, y is 1969, doy 306 and doe 135080, and the result is 0.
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil.
void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. For 1970-01-01, doe 135080 gives yoe 369 and
  // doy 306, then mp 10, which is January; the year is 369 + 1600 + 1.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// 1899-12-30 is day 0; 1970-01-01 is day 25569.
constexpr long long UnixDayOffset = 25569;

} // namespace

namespace detail {

// Rejects NaN and infinities, but a finite value outside the calendar only clears DateValid, so
// its time of day can still be read.
TSplitDateTime SplitDateTime(TDateTime DateTime) {
  if (!std::isfinite(DateTime)) throw EConvertError("Invalid argument to time decode");
  TSplitDateTime result;
  const double whole = std::trunc(DateTime);
  // The fraction is exact: subtracting the integral part of a double loses nothing.
  const double fraction = std::fabs(DateTime - whole);
  long long ms = static_cast<long long>(std::nearbyint(fraction * MSecsPerDay));
  // A time that rounds up to a full day is midnight of the next calendar day. Day numbers
  // grow with the calendar on both sides of day 0, so the next day is always day + 1.
  double day = whole;
  if (ms >= MSecsPerDay) {
    ms -= MSecsPerDay;
    day += 1;
  }
  result.MSecOfDay = static_cast<int>(ms);
  // The range is tested on the double because converting one too large for long long is undefined;
  // Day stays 0 when the date is invalid.
  result.DateValid = day >= FirstDay && day <= LastDay;
  result.Day = result.DateValid ? static_cast<long long>(day) : 0;
  return result;
}

// Callers check DateValid first, since nothing here tests the range.
void DecodeDay(long long Day, int& Year, int& Month, int& DayOfMonth) {
  CivilFromDays(Day - UnixDayOffset, Year, Month, DayOfMonth);
}

} // namespace detail

bool IsLeapYear(int Year) {
  return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int DaysInMonth(int Year, int Month) {
  if (Month < 1 || Month > 12)
    throw EConvertError("Invalid month " + std::to_string(Month));
  return MonthDays[IsLeapYear(Year)][Month - 1];
}

bool TryEncodeDate(int Year, int Month, int Day, TDate& Result) {
  // The month test must precede the table lookup, which it guards by short-circuit. Result is left
  // untouched on failure.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > MonthDays[IsLeapYear(Year)][Month - 1])
    return false;
  Result = static_cast<double>(DaysFromCivil(Year, Month, Day) + UnixDayOffset);
  return true;
}

TDate EncodeDate(int Year, int Month, int Day) {
  TDate result;
  if (!TryEncodeDate(Year, Month, Day, result))
    throw EConvertError("Invalid argument to date encode");
  return result;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TTime& Result) {
  if (Hour < 0 || Hour >= HoursPerDay || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 ||
      MSec < 0 || MSec > 999)
    return false;
  // The largest accepted time, 23:59:59.999, is 86399999 ms and fits an int.
  const int ms = ((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec;
  Result = static_cast<double>(ms) / MSecsPerDay;
  return true;
}

TTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TTime result;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, result))
    throw EConvertError("Invalid argument to time encode");
  return result;
}

TDateTime ComposeDateTime(TDate Date, TTime Time) {
  const double day = std::trunc(Date);
  const double time = std::fabs(Time - std::trunc(Time));
  // Before day 0 the time is subtracted, to match SplitDateTime: day -2 with 0.25 gives -2.25,
  // which is 06:00 on day -2.
  return day < 0 ? day - time : day + time;
}

void DecodeDate(TDateTime DateTime, int& Year, int& Month, int& Day) {
  // Tested here so that the error speaks of the date; SplitDateTime would raise its time message.
  if (!std::isfinite(DateTime)) throw EConvertError("Invalid argument to date decode");
  const detail::TSplitDateTime split = detail::SplitDateTime(DateTime);
  if (!split.DateValid) throw EConvertError("Invalid argument to date decode");
  detail::DecodeDay(split.Day, Year, Month, Day);
}

void DecodeTime(TDateTime DateTime, int& Hour, int& Min, int& Sec, int& MSec) {
  const detail::TSplitDateTime split = detail::SplitDateTime(DateTime);
  int ms = split.MSecOfDay;
  MSec = ms % 1000;
  ms /= 1000;
  Sec = ms % 60;
  ms /= 60;
  Min = ms % 60;
  Hour = ms / 60;
}

void DecodeDateTime(TDateTime DateTime, int& Year, int& Month, int& Day, int& Hour, int& Min,
                    int& Sec, int& MSec) {
  // Both calls split the same value, so a time that rounds up to midnight gives the next date
  // together with 00:00.
  DecodeDate(DateTime, Year, Month, Day);
  DecodeTime(DateTime, Hour, Min, Sec, MSec);
}

// Returns 1 for Sunday to 7 for Saturday: day 0 gives 7 and day 1 gives 1. The second % 7 keeps
// days before 0 in range.
int DayOfWeek(TDateTime DateTime) {
  if (!std::isfinite(DateTime)) throw EConvertError("Invalid argument to date decode");
  const detail::TSplitDateTime split = detail::SplitDateTime(DateTime);
  if (!split.DateValid) throw EConvertError("Invalid argument to date decode");
  // Day 0 (1899-12-30) was a Saturday.
  return static_cast<int>(((split.Day + 6) % 7 + 7) % 7) + 1;
}

// Truncates without the millisecond rounding that DecodeDate applies.
TDate DateOf(TDateTime DateTime) { return std::trunc(DateTime); }

TTime TimeOf(TDateTime DateTime) { return std::fabs(DateTime - std::trunc(DateTime)); }

TDateTime IncMonth(TDateTime DateTime, int NumberOfMonths) {
  int year, month, day;
  DecodeDate(DateTime, year, month, day);
  // Uses the rounded milliseconds, to agree with the date from DecodeDate when the time rounds up
  // to midnight.
  const TTime time = detail::SplitDateTime(DateTime).MSecOfDay / double(MSecsPerDay);
  // Counts months from year 0, so negative steps need no special case. 2024-01-31 plus 1 gives
  // 24289, which is year 2024, month 2, and the day is cut to 29. Stepping back then gives January
  // 29, not 31.
  long long months = static_cast<long long>(year) * 12 + (month - 1) + NumberOfMonths;
  if (months < 12 || months >= 10000LL * 12)
    throw EConvertError("Invalid argument to date encode");
  year = static_cast<int>(months / 12);
  month = static_cast<int>(months % 12) + 1;
  const int last = MonthDays[IsLeapYear(year)][month - 1];
  if (day > last) day = last;
  return ComposeDateTime(EncodeDate(year, month, day), time);
}

TDateTime Now() { return Clock().Now(); }

// Date and Time each read the clock, so a pair of calls can straddle midnight; take both parts
// from one Now() when they must match.
TDate Date() { return DateOf(Clock().Now()); }

TTime Time() { return TimeOf(Clock().Now()); }

// Subtract readings as unsigned 32-bit values, so that an interval across the wrap stays right: 5
// - 0xFFFFFFFB is 10.
std::uint32_t GetTickCount() { return Clock().TickCount(); }

} // namespace korva::host
