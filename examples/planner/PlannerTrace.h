// What the planner reports on its standard output with --trace, one line per fact, for a
// program that drives it from outside (the end-to-end test) and must know where things
// are on the screen and what reached the database:
//   ready                                   the window is shown and laid out
//   rows Y HEIGHT TOP GRANULARITY           screen y of the top of row TOP, the row height
//   header TOP BOTTOM                       screen y range of the column headers
//   col I LEFT RIGHT NAME                   screen x range of column I and its resource
//   posted ID START END RESOURCES|... TEXT  an appointment was written (times yyyy-mm-dd hh:nn)
//   deleted ID                              an appointment was deleted from the database
//   selected ID                             the grid's selected appointment ("-" for none)
//   hint LEFT TOP RIGHT BOTTOM TEXT         a hint shows there (screen; lines joined by " / ")
// The layout lines (rows, header, col) follow "ready" and every change of granularity,
// column width, scroll position or columns.
#pragma once

#include <cstdio>

namespace korva {
class TKORVAServer;
}

namespace planner {

class TPlannerWindow;

/// Reports Window's layout and Server's writes to Out from now on. Call once, after the
/// server is connected to its store (the store's write events are chained, not replaced).
void TraceTo(TPlannerWindow& Window, korva::TKORVAServer& Server, std::FILE* Out);

} // namespace planner
