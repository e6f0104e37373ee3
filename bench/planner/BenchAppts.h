// The appointments both planner benchmarks fill their databases with.
#pragma once

#include "bench/Workload.h"
#include "examples/planner/PlannerStorage.h"

#include <string>

namespace planner::bench {

/// The name of resource I.
inline std::string Resource(int I) {
  return korva::bench::Cat("Resource ", I);
}

/// Appointment I: of resource I mod Resources, on Day, starting on a quarter hour between
/// 7:00 and 17:45 and lasting 15 minutes to 2 hours, both drawn from Rng.
inline TApptRow BenchAppt(int I, TDate Day, int Resources, korva::bench::TLcg& Rng) {
  TApptRow r;
  r.ID = korva::bench::Cat("a", I);
  const int start = 7 * 60 + static_cast<int>(Rng.Draw() * 44) * 15;
  const int length = 15 + static_cast<int>(Rng.Draw() * 8) * 15;
  r.Start = Day + start / 1440.0;
  r.End = Day + (start + length) / 1440.0;
  r.Description = korva::bench::Cat("Appointment ", I) + " with a client";
  r.Resources = {Resource(I % Resources)};
  return r;
}

} // namespace planner::bench
