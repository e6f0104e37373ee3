// The time axis of a day divided into rows of G minutes (G a divisor of 60), shared by
// the grid and the day printer, each with its own granularity. Not part of what
// applications include.
#pragma once

#include "host/datetime/DateTime.h"

#include <cmath>
#include <cstdint>

namespace korva::detail {

inline constexpr double OneSecond = 1.0 / 86400.0;
inline constexpr double OneMinute = 1.0 / 1440.0;

inline int MinuteOf(host::TDateTime Time) {
  int h, m, s, ms;
  host::DecodeTime(Time, h, m, s, ms);
  return m;
}

/// Rows of a whole day.
inline int DayRowCount(int G) {
  return 60 / G * 24;
}

/// Start of Row; rows before midnight and from the end of the day on stand for the
/// day's last moment.
inline host::TDateTime RowToTime(int G, int Row) {
  const int m = Row * G;
  if (m < 0 || m / 60 > 23) return host::EncodeTime(23, 59, 59, 999);
  return host::EncodeTime(m / 60, m % 60, 0, 0);
}

/// The row of Time's hour and minute (seconds do not count).
inline int TimeToRow(int G, host::TDateTime Time) {
  // Every layout asks this twice per appointment: DecodeTime's rounding to the
  // millisecond, without splitting out hours, seconds and milliseconds.
  if (!std::isfinite(Time)) {
    int h, m, s, ms;
    host::DecodeTime(Time, h, m, s, ms); // raises what a bad time raises
  }
  const double fraction = std::fabs(Time - std::trunc(Time));
  long long ms = static_cast<long long>(std::nearbyint(fraction * host::MSecsPerDay));
  if (ms >= host::MSecsPerDay) ms -= host::MSecsPerDay; // midnight of the next day
  return static_cast<int>(ms / 60000) / G;
}

/// One second before Time's time of day: the last moment an end time covers.
inline host::TDateTime AdjustEndTime(host::TDateTime Time) {
  const double t = (Time - std::trunc(Time)) - OneSecond;
  return t - std::trunc(t);
}

/// The last second of Row, not clamped.
inline host::TDateTime RowEndTime(int G, int Row) {
  return RowToTime(G, Row) + G * OneMinute - OneSecond;
}

inline std::uint16_t RowToHour(int G, int Row) {
  int h, m, s, ms;
  host::DecodeTime(RowToTime(G, Row), h, m, s, ms);
  return static_cast<std::uint16_t>(h);
}

/// Without a range check.
inline bool RowStartsHour(int G, int Row) {
  return MinuteOf(RowToTime(G, Row)) == 0;
}
inline bool RowEndsHour(int G, int Row) {
  return MinuteOf(RowToTime(G, Row) + (G - 1) * OneMinute) == 59;
}

inline int HourStartRow(int G, std::uint16_t Hour) {
  return TimeToRow(G, host::EncodeTime(Hour, 0, 0, 0));
}
inline int HourEndRow(int G, std::uint16_t Hour) {
  return TimeToRow(G, host::EncodeTime(Hour, 59, 0, 0));
}

} // namespace korva::detail
