// A day-view column for the layout's tests and benchmark: one server schedule with the
// grid's row arithmetic at G minutes a row.
#pragma once

#include "days/ApptMap.h"
#include "host/datetime/DateTime.h"
#include "server/KORVAServer.h"

#include <cmath>

namespace korva::test {

/// Shows the schedule it is given (or none) with rows of Granularity minutes, a divisor of
/// 60: `TimeToRow`(T) = (hour * 60 + minute) div G, `AdjustEndTime`(T) = one second before
/// T, `RowCount` = (60 div G) * 24; an appointment that began on an earlier day starts at
/// row 0, one that ends on a later day ends at the last row.
class TDayColumn : public TApptMapColumn {
public:
  TDayColumn(TKORVASched* Sched, int Granularity) : Sched(Sched), Granularity(Granularity) {}

  TKORVASched* MapSchedule() const override { return Sched; }
  int MapRowCount() const override { return RowCount(); }
  void CalcStartEndRows(TKORVAAppt* Appt, int& StartRow, int& EndRow) const override {
    const TDate day = std::trunc(Sched->SchedDate());
    StartRow = Appt->StartDate() == day ? TimeToRow(Appt->StartTime()) : 0;
    EndRow = Appt->EndDate() == day ? TimeToRow(AdjustEndTime(Appt->EndTime())) : RowCount() - 1;
  }

  int RowCount() const { return 60 / Granularity * 24; }
  int TimeToRow(TDateTime T) const {
    int h, m, s, ms;
    host::DecodeTime(T, h, m, s, ms);
    return (h * 60 + m) / Granularity;
  }
  /// The time of day one second before T; midnight gives 23:59:59.
  static TDateTime AdjustEndTime(TDateTime T) {
    const double t = (T - std::trunc(T)) - 1.0 / 86400.0;
    return t < 0 ? t + 1 : t;
  }

  TKORVASched* Sched;
  int Granularity;
};

} // namespace korva::test
