// A day-view grid that counts the appointments it places and the repaints it asks for,
// for the tests and the benchmark of what scrolling, moving between dates and adding
// columns cost: every rebuild of a column's layout places each of its appointments once
// (painting places them too).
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
  void Invalidate() override {
    ++Repaints;
    TKORVADays::Invalidate();
  }
  long long Placed = 0;
  long long Repaints = 0;
  /// What the last `Loaded` cost.
  long long LoadedPlaced = 0;
  long long LoadedRepaints = 0;

protected:
  void Loaded() override {
    const long long placed = Placed, repaints = Repaints;
    TKORVADays::Loaded();
    LoadedPlaced = Placed - placed;
    LoadedRepaints = Repaints - repaints;
  }
};

} // namespace korva::test
