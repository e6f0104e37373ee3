// A day-view grid that counts the appointments it places, for the tests and the benchmark
// of what scrolling and moving between dates cost: every rebuild of a column's layout
// places each of its appointments once (painting places them too).
#pragma once

#include "days/KORVADays.h"

namespace korva::test {

class TCountingDays : public TKORVADays {
public:
  using TKORVADays::TKORVADays;
  TTime AdjustEndTime(TDateTime Time) override {
    ++Placed;
    return TKORVADays::AdjustEndTime(Time);
  }
  long long Placed = 0;
};

} // namespace korva::test
