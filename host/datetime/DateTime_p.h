// Internals shared by the date-time sources; not for applications.
#pragma once

#include "host/datetime/DateTime.h"

namespace korva::host::detail {

/// A value rounded to the nearest millisecond and split into day number and time of day.
struct TSplitDateTime {
  long long Day = 0;      ///< Day number (valid only when DateValid).
  bool DateValid = false; ///< Day lies within 0001-01-01 .. 9999-12-31.
  int MSecOfDay = 0;      ///< 0 .. MSecsPerDay - 1.
};

/// Rounds and splits; raises EConvertError for NaN and infinities.
TSplitDateTime SplitDateTime(TDateTime DateTime);

/// The calendar date of a day number.
void DecodeDay(long long Day, int& Year, int& Month, int& DayOfMonth);

} // namespace korva::host::detail
