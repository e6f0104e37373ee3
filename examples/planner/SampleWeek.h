// The week a new planner database starts with: a small clinic's rooms and people, Monday
// to Sunday of the week of a given day, with overlapping and shared appointments.
#pragma once

#include "PlannerStorage.h"

namespace planner {

/// The clinic's resources, people first, then rooms.
std::vector<std::string> SampleResources();
/// Writes the resources and the week of Day (Monday to Sunday) into Store.
void FillSampleWeek(TPlannerStorage& Store, TDate Day);

} // namespace planner
