// Date-time arithmetic shared by the server library. Private to the library.
#pragma once

#include "server/KORVAServerFwd.h"

#include <cmath>

namespace korva::detail {

/// Whole days of a date-time (truncated toward zero).
inline int DayOf(TDateTime D) {
  return static_cast<int>(D); // the conversion truncates toward zero, as trunc does
}
/// Fraction of a day of a date-time.
inline double FracOf(TDateTime D) {
  return D - std::trunc(D);
}
/// A time of day in whole milliseconds (rounded to the nearest), so that equal clock
/// times compare equal however they were computed.
inline long long MsOf(TDateTime D) {
  return std::llround(FracOf(D) * 86400000.0);
}
inline constexpr long long MsPerDay = 86400000;

} // namespace korva::detail
