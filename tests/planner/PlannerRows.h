// What the planner's storage tests build their appointments from: a time on a day and a
// stored row.
#pragma once

#include "examples/planner/PlannerStorage.h"

#include <korva/host/datetime/DateTime.h>

#include <string>
#include <utility>
#include <vector>

namespace planner::test {

/// H:M on the day D.
inline TDateTime At(TDate D, int H, int M) {
  return D + korva::host::EncodeTime(H, M, 0, 0);
}

/// A row not yet read from a database (version 0).
inline TApptRow Row(const std::string& ID, TDateTime S, TDateTime E, const std::string& Text,
                    std::vector<std::string> Who) {
  TApptRow r;
  r.ID = ID;
  r.Start = S;
  r.End = E;
  r.Description = Text;
  r.Resources = std::move(Who);
  return r;
}

} // namespace planner::test
