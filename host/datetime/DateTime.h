// Date-time values and the routines that build, split, read and print them.
//
// A TDateTime counts days since 1899-12-30 00:00: the integral part (truncated toward zero)
// is the day, the fraction the time of day. Days before 1899-12-30 are negative and their
// fraction is still the time of day, measured away from zero: -1.25 is 1899-12-29 06:00
// (use `ComposeDateTime` to build such values). Dates run from 0001-01-01 to 9999-12-31.
#pragma once

#include "host/datetime/Clock.h"
#include "host/datetime/FormatSettings.h"

#include <array>
#include <cstdint>
#include <string>

namespace korva::host {

/// A TDateTime used for its date part only.
using TDate = TDateTime;
/// A TDateTime used for its time-of-day part only.
using TTime = TDateTime;

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = HoursPerDay * 60;
constexpr int SecsPerDay = MinsPerDay * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;

/// Days of each month, indexed [IsLeapYear(Year)][Month - 1].
extern const std::array<std::array<int, 12>, 2> MonthDays;

/// True for Gregorian leap years (every fourth year, except centuries not divisible by 400).
bool IsLeapYear(int Year);

/// Days in Month (1..12) of Year; raises EConvertError for a month outside 1..12.
int DaysInMonth(int Year, int Month);

/// Builds a date (midnight) from Year 1..9999, Month 1..12, Day 1..DaysInMonth. Returns false
/// and leaves Result unchanged when the date does not exist.
bool TryEncodeDate(int Year, int Month, int Day, TDate& Result);
/// The same; raises EConvertError "Invalid argument to date encode" for a date that does not
/// exist (month 13, 30 February, year 0 or 10000).
TDate EncodeDate(int Year, int Month, int Day);

/// Builds a time of day from Hour 0..23, Min 0..59, Sec 0..59, MSec 0..999. Returns false and
/// leaves Result unchanged otherwise.
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TTime& Result);
/// The same; raises EConvertError "Invalid argument to time encode" for a time that does not
/// exist (hour 24, minute 60 ...).
TTime EncodeTime(int Hour, int Min, int Sec, int MSec);

/// Joins a date and a time of day into one value, also for dates before 1899-12-30, where
/// plain addition would move the time the wrong way.
TDateTime ComposeDateTime(TDate Date, TTime Time);

/// Splits a value into its calendar date. The value is first rounded to the nearest
/// millisecond, so a time that rounds up to a full day (0.99999999999) belongs to the next
/// day. Raises EConvertError "Invalid argument to date decode" for a value that is not a
/// number or lies outside 0001-01-01 .. 9999-12-31.
void DecodeDate(TDateTime DateTime, int& Year, int& Month, int& Day);
/// Splits a value into its time of day, rounded to the nearest millisecond (10:00 less one
/// second is 09:59:59.000; 23:59:59.999 stays 23:59:59.999; a value that rounds up to a full
/// day gives 00:00:00.000 of the next day). Raises EConvertError "Invalid argument to time
/// decode" for NaN and infinities.
void DecodeTime(TDateTime DateTime, int& Hour, int& Min, int& Sec, int& MSec);
/// Both of the above with one rounding.
void DecodeDateTime(TDateTime DateTime, int& Year, int& Month, int& Day, int& Hour, int& Min,
                    int& Sec, int& MSec);

/// Day of the week of a value's (rounded) date: 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime DateTime);

/// The date part (integral part, truncated toward zero).
TDate DateOf(TDateTime DateTime);
/// The time-of-day part (the fraction, always 0 <= t < 1).
TTime TimeOf(TDateTime DateTime);

/// The same day and time NumberOfMonths later (earlier when negative); the day is clamped
/// to the length of the target month (31 January + 1 month = 28 or 29 February). Raises
/// EConvertError when the result leaves 0001..9999.
TDateTime IncMonth(TDateTime DateTime, int NumberOfMonths = 1);

/// The current local date and time, read from Clock().
TDateTime Now();
/// Today at midnight, read from Clock().
TDate Date();
/// The current time of day, read from Clock().
TTime Time();
/// Milliseconds since an arbitrary start, read from Clock(); 32 bits, wrapping after about
/// 49.7 days, so compare tick counts by unsigned subtraction.
std::uint32_t GetTickCount();

/// Prints a value with format letters (case-insensitive unless noted):
///   c       short date, then a blank and the long time (left out when the time is 00:00:00.000)
///   d dd    day without / with a leading zero;  ddd dddd  short / long day name
///   ddddd   ShortDateFormat;  dddddd  LongDateFormat
///   m mm    month without / with a leading zero, or minutes right after h or hh
///   mmm mmmm  short / long month name
///   yy yyyy two-digit / four-digit year (one or two y: two digits)
///   h hh    hour (12-hour clock when an am/pm letter follows later in the format)
///   n nn    minute;  s ss  second;  z zzz  millisecond without / with leading zeros
///   t tt    ShortTimeFormat / LongTimeFormat
///   am/pm a/p  "am"/"pm" or "a"/"p" in the letter case written;  ampm  the locale's strings
///   /  DateSeparator;  :  TimeSeparator;  "text" or 'text'  copied without the quotes
/// Any other character, including unknown letters, is copied; an unterminated quote copies
/// to the end. An empty format means "c". Formats named by the settings are expanded at
/// most two levels deep, so settings that name themselves cannot recurse without end.
/// Raises EConvertError when the value is not a number, or its date is outside
/// 0001..9999 and the format prints a date.
std::string FormatDateTime(const std::string& Format, TDateTime DateTime,
                           const TFormatSettings& Settings);
/// The same with the global FormatSettings().
std::string FormatDateTime(const std::string& Format, TDateTime DateTime);

/// FormatDateTime("ddddd", ...): the short date.
std::string DateToStr(TDateTime DateTime, const TFormatSettings& Settings);
std::string DateToStr(TDateTime DateTime);
/// FormatDateTime("tt", ...): the long time.
std::string TimeToStr(TDateTime DateTime, const TFormatSettings& Settings);
std::string TimeToStr(TDateTime DateTime);
/// FormatDateTime("c", ...): the short date and, unless it is midnight, the long time.
std::string DateTimeToStr(TDateTime DateTime, const TFormatSettings& Settings);
std::string DateTimeToStr(TDateTime DateTime);

/// A number in the general format: at most 15 significant digits, no trailing zeros, the
/// settings' decimal separator; exponent form ("1.5E20", "1E-5") when the value is below
/// 0.0001 or needs more than 15 digits before the point. NaN prints "NAN", infinities
/// "INF" and "-INF".
std::string FloatToStr(double Value, const TFormatSettings& Settings);
std::string FloatToStr(double Value);

/// Reads a number written with the settings' decimal separator (or "NAN", "INF", "-INF",
/// any letter case), with optional blanks around it and an optional exponent ("1.5E20").
/// Returns false and leaves Value unchanged for anything else, including numbers too large
/// for a double.
bool TryStrToFloat(const std::string& S, double& Value, const TFormatSettings& Settings);
bool TryStrToFloat(const std::string& S, double& Value);
/// The same; raises EConvertError "'S' is not a valid floating point value".
double StrToFloat(const std::string& S, const TFormatSettings& Settings);
double StrToFloat(const std::string& S);

} // namespace korva::host
