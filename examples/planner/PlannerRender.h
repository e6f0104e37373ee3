// The planner without a display: the day on screen, written to a PNG (the whole window as a
// person would see it) and to a PDF through the host printer's PDF destination (the grid's
// picture, with the day's appointments of each resource listed under it as text).
#pragma once

#include "PlannerWindow.h"

namespace planner {

/// Writes Window's view to Png and Pdf; the window must be shown and laid out. Raises
/// std::exception (a printer or file error) with a clear message.
void RenderToFiles(TPlannerWindow& Window, TPlannerStorage& Store, const std::string& Png,
                   const std::string& Pdf);

} // namespace planner
