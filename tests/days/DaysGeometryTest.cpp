// The time axis and the geometry: rows and times, cells and rectangles, hit tests and
// appointment blocks, scroll positions; with appointments loaded through a real server.
#include "DaysTestUtil.h"

#include <algorithm>
#include <numeric>

namespace korva::test {
namespace {

using Geometry = DaysTest;

// Checks that rows and times convert into each other without drift at each granularity. Row r
// starts r * g minutes after midnight: at 15 minutes row 37 starts at 555 minutes, 9:15, and that
// time must lead back to row 37.
TEST_F(Geometry, EveryDivisorOfSixtyGivesItsRowsAndTimes) {
  for (int g : {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60}) {
    SCOPED_TRACE(g);
    Grid->SetGranularity(g);
    ASSERT_EQ(Grid->RowCount(), 1440 / g);
    for (int row = 0; row < Grid->RowCount(); ++row) {
      const TTime t = Grid->RowToTime(row);
      // Times are fractions of a day, so they are compared with a tolerance; 1e-9 of a day is less
      // than a tenth of a millisecond.
      ASSERT_NEAR(t, row * g / 1440.0, 1e-9);
      ASSERT_EQ(Grid->TimeToRow(t), row);
      ASSERT_EQ(Grid->TimeToRow(Grid->RowEndTime(row)), row) << "the last second of the row";
      // The last row is left out because the row after it has no start time: RowToTime answers
      // 23:59:59.999 there, as checked after the loop.
      if (row + 1 < Grid->RowCount()) {
        ASSERT_EQ(Grid->TimeToRow(Grid->AdjustEndTime(Grid->RowToTime(row + 1))), row)
            << "an end at the next row's start ends in this row";
      }
      ASSERT_EQ(Grid->RowStartsHour(row), row * g % 60 == 0);
      ASSERT_EQ(Grid->RowEndsHour(row), (row + 1) * g % 60 == 0);
    }
    // A row outside the day, on either side, gives the last millisecond of the day instead of an
    // exception.
    EXPECT_EQ(Grid->RowToTime(Grid->RowCount()), host::EncodeTime(23, 59, 59, 999));
    EXPECT_EQ(Grid->RowToTime(-1), host::EncodeTime(23, 59, 59, 999));
    // At 20 minutes hour 9 runs from row 27 (540 / 20) to row 29 (599 / 20 rounded down); at 60
    // minutes both are row 9.
    EXPECT_EQ(Grid->HourStartRow(9), 9 * 60 / g);
    EXPECT_EQ(Grid->HourEndRow(9), (9 * 60 + 59) / g);
  }
}

TEST_F(Geometry, TheTimeAxisAtHalfHours) {
  EXPECT_EQ(Grid->RowCount(), 48);
  EXPECT_EQ(Grid->RowToTime(19), At(9, 30));
  EXPECT_NEAR(Grid->RowEndTime(19), At(9, 59, 59), 1e-9);
  EXPECT_EQ(Grid->TimeToRow(At(9, 59, 59)), 19);
  EXPECT_EQ(Grid->TimeToRow(At(9, 30)), 19);
  EXPECT_EQ(Grid->RowToHour(19), 9);
  EXPECT_TRUE(Grid->RowStartsHour(18));
  EXPECT_TRUE(Grid->RowEndsHour(19));
  EXPECT_FALSE(Grid->RowEndsHour(18));
  // Unlike RowToTime, the hour tests refuse a row outside 0 to 47.
  EXPECT_THROW(Grid->RowStartsHour(48), EKORVADaysError);
  EXPECT_THROW(Grid->RowEndsHour(-1), EKORVADaysError);
}

TEST_F(Geometry, EndTimesAreExclusiveAndMidnightStaysInsideTheDay) {
  // 10:00 less one second decodes as 09:59, whatever the floating-point error.
  EXPECT_EQ(Grid->TimeToRow(Grid->AdjustEndTime(At(10, 0))), 19);
  EXPECT_EQ(Grid->TimeToRow(Grid->AdjustEndTime(Day + At(10, 0))), 19)
      << "the date part is dropped";
  // An end at midnight has time 0, so taking off the second leaves the day. The loop asks that
  // TimeToRow still yields a row of the grid at fine and coarse granularities.
  const TTime midnight = Grid->AdjustEndTime(0);
  EXPECT_LT(midnight, 0) << "minus one second";
  for (int g : {1, 30, 60}) {
    Grid->SetGranularity(g);
    const int row = Grid->TimeToRow(midnight);
    EXPECT_GE(row, 0);
    EXPECT_LT(row, Grid->RowCount());
  }
}

// An appointment is cut to the day of the column. "c" runs from 22:00 to 2:00 two days later: rows
// 44 to 47 on the first day, the whole second day, and rows 0 to 3 on the third, as 2:00 itself
// starts row 4. "b" lasts 30 seconds and still takes the whole of row 18.
TEST_F(Geometry, AppointmentsCoverTheirRowsOnEachDayTheyTouch) {
  Put("a", "A", Day, At(9, 0), Day, At(10, 0));
  Put("b", "A", Day, At(9, 0), Day, At(9, 0, 30));
  Put("c", "A", Day, At(22, 0), Day + 2, At(2, 0));
  AddCols({{"A", Day}, {"A", Day + 1}, {"A", Day + 2}});
  struct Case {
    const char* Id;
    int Col, Start, End;
  } cases[] = {
      {"a", 0, 18, 19}, {"b", 0, 18, 18}, {"c", 0, 44, 47}, {"c", 1, 0, 47}, {"c", 2, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Id) + " in column " + std::to_string(c.Col));
    // Both start at a value that is no row, so an output left unset shows up.
    int s = -9, e = -9;
    Col(c.Col)->CalcStartEndRows(Appt(c.Id), s, e);
    EXPECT_EQ(s, c.Start);
    EXPECT_EQ(e, c.End);
  }
  // Laid out in those rows: the two-day appointment fills the whole middle day.
  for (int row : {0, 20, 47}) EXPECT_EQ(Col(1)->MapLocation(1, row), Appt("c"));
  const host::TRect middle = Grid->GetApptRect(1, Appt("c"));
  EXPECT_EQ(middle.Top, Grid->VirtualCellRect(1, 0).Top);
  EXPECT_EQ(middle.Bottom, Grid->VirtualCellRect(1, 47).Bottom);
  EXPECT_EQ(Grid->PtToCell(middle.Left + 1, middle.Top + 1).Appt, Appt("c"));
  const host::TRect first = Grid->GetApptRect(0, Appt("c"));
  EXPECT_EQ(first.Top, Grid->VirtualCellRect(0, 44).Top);
  EXPECT_EQ(first.Bottom, Grid->VirtualCellRect(0, 47).Bottom);
  // PtToCell works on what is shown, so rows 44 and 45 are scrolled to the top first. Scrolling
  // down does not move anything sideways, which is why first.Left can still be used.
  Grid->SetTopRow(44);
  EXPECT_EQ(Grid->PtToCell(first.Left + 1, Grid->CellRect(0, 45).Top).Appt, Appt("c"));
  EXPECT_EQ(Grid->PtToCell(first.Left + 1, Grid->CellRect(0, 45).Top).Row, 45);
  // An appointment ending where it starts (the server refuses to make one) would end in
  // the row before its first.
  EXPECT_EQ(Grid->TimeToRow(At(9, 0)), 18);
  EXPECT_EQ(Grid->TimeToRow(Grid->AdjustEndTime(At(9, 0))), 17);
}

// Three equal appointments share a column of 100 pixels. The parts begin at 0, 34 and 67, the
// thirds rounded up, and each block stops 5 pixels before the next part, giving right edges of 29,
// 62 and 95.
TEST_F(Geometry, AColumnDividedIntoThreeSubColumns) {
  SetDataArea(300, 1200);
  Grid->SetAutoSizeCols(false);
  Put("a", "A", Day, At(9, 0), Day, At(11, 0));
  Put("b", "A", Day, At(9, 0), Day, At(11, 0));
  Put("c", "A", Day, At(9, 0), Day, At(11, 0));
  AddCols({{"A", Day}});
  Col(0)->SetWidth(100);
  ASSERT_EQ(Col(0)->MapColCount(18), 3);
  const int left = Grid->VirtualCellRect(0, 18).Left;
  std::vector<std::pair<int, int>> spans;
  // Sub-columns are numbered from 1.
  for (int m = 1; m <= 3; ++m) {
    const host::TRect r = Grid->GetApptRect(0, Col(0)->MapLocation(m, 18));
    spans.push_back({r.Left - left, r.Right - left});
  }
  EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{0, 29}, {34, 62}, {67, 95}}));
  for (int x = 0; x < 100; ++x)
    ASSERT_EQ(TKORVADays::LocateDivCol(x, 100, 3), x <= 33 ? 1 : x <= 66 ? 2 : 3) << x;
  // Points left or right of the column count as its first or last sub-column.
  EXPECT_EQ(TKORVADays::LocateDivCol(-5, 100, 3), 1);
  EXPECT_EQ(TKORVADays::LocateDivCol(500, 100, 3), 3);
  // Hit tests find the block under the point, not the gap at its right.
  const int y = Grid->VirtualCellRect(0, 19).Top + 3;
  // X is measured from the left edge of the column. Right edges are exclusive, so 28 is the last
  // pixel of the first block and 29 to 33 are its gap.
  struct Hit {
    int X;
    int MapCol; // 0: no appointment
  } hits[] = {{0, 1},  {28, 1}, {30, 0}, {33, 0}, {34, 2},
              {61, 2}, {63, 0}, {67, 3}, {94, 3}, {96, 0}};
  for (const Hit& h : hits) {
    // The point lies in row 19 while the blocks start in row 18, so a block must be found on a
    // later row it covers.
    const TKORVADaysCoord c = Grid->PtToCell(left + h.X, y);
    EXPECT_EQ(c.Col, 0);
    EXPECT_EQ(c.Row, 19);
    EXPECT_EQ(c.XOffset, h.X);
    EXPECT_EQ(c.Appt, h.MapCol ? Col(0)->MapLocation(h.MapCol, 19) : nullptr) << h.X;
  }
}

TEST_F(Geometry, HitTestsOutsideTheData) {
  SetDataArea(300, 260);
  Grid->SetAutoSizeCols(false);
  AddCols({{"A", Day}, {"B", Day}});
  Col(0)->SetWidth(100);
  Col(1)->SetWidth(100);
  // The cases follow from a row header 75 wide, column headers 30 high, rows of 25 and columns of
  // 100: x 180 is 5 into column 1, which starts at 175, and y 60 is 5 into row 1, which starts at
  // 55. An index of -1 means a header and -3 past the data, where the offset is -100.
  struct Case {
    int X, Y, Col, Row, XOffset, YOffset;
    bool Valid;
  } cases[] = {
      {10, 10, -1, -1, 10, 10, false},  // the top-left corner
      {80, 10, 0, -1, 5, 10, false},    // column header
      {80, 31, 0, 0, 5, 1, true},       // first data cell
      {180, 60, 1, 1, 5, 5, true},      // second column, second row
      {290, 60, -3, 1, -100, 5, false}, // right of the last column
      {10, 40, -1, 0, 10, 10, false},   // row header
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
    const TKORVADaysCoord r = Grid->PtToCell(c.X, c.Y);
    EXPECT_EQ(r.Col, c.Col);
    EXPECT_EQ(r.Row, c.Row);
    EXPECT_EQ(r.XOffset, c.XOffset);
    EXPECT_EQ(r.YOffset, c.YOffset);
    EXPECT_EQ(r.Valid, c.Valid);
    // A hit on a column header still names the schedule of its column; the row header and the
    // space past the columns have none.
    EXPECT_EQ(r.Schedule, c.Col >= 0 ? Col(c.Col)->Schedule() : nullptr);
  }
  // The band above the headers exists only while grouping is on.
  EXPECT_EQ(Grid->PtToCell(80, 10).Row, -1);
  // Grouping adds a band of 25 pixels, row -2, and pushes the column headers down, so y 40 is now
  // 15 into them.
  Grid->SetGrouping(grDate);
  EXPECT_EQ(Grid->PtToCell(80, 10).Row, -2);
  EXPECT_EQ(Grid->PtToCell(80, 10).YOffset, 10);
  EXPECT_EQ(Grid->PtToCell(80, 40).Row, -1);
  EXPECT_EQ(Grid->PtToCell(80, 40).YOffset, 15);
  EXPECT_EQ(Grid->PtToCell(10, 10).Row, -2);
  // Below the last row of the day.
  Grid->SetGrouping(grNone);
  // With row 47 on top a single row is left, covering y 30 to 54, so the next points lie past the
  // end of the day.
  Grid->SetTopRow(47);
  EXPECT_EQ(Grid->PtToCell(80, 30 + 25 + 1).Row, -3);
  EXPECT_EQ(Grid->PtToCell(80, 30 + 25 + 1).YOffset, -100);
}

// CellRect gives an empty rectangle for a cell that is not shown, while VirtualCellRect carries
// the same grid on beyond the edges, which can make coordinates negative.
TEST_F(Geometry, CellRectanglesShownAndVirtual) {
  SetDataArea(250, 260);
  Grid->SetAutoSizeCols(false);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}, {"D", Day}});
  for (int i = 0; i < 4; ++i) Col(i)->SetWidth(100);
  Grid->SetTopRow(2);
  EXPECT_EQ(Grid->CellRect(-1, -1), host::Rect(0, 0, 75, 30));
  EXPECT_EQ(Grid->CellRect(-1, 2), host::Rect(0, 30, 75, 55));
  EXPECT_EQ(Grid->CellRect(1, -1), host::Rect(175, 0, 275, 30));
  EXPECT_EQ(Grid->CellRect(1, 3), host::Rect(175, 55, 275, 80));
  EXPECT_EQ(Grid->CellRect(2, 3), host::Rect(275, 55, 375, 80)) << "partly shown, not clipped";
  EXPECT_TRUE(host::IsRectEmpty(Grid->CellRect(3, 3))) << "not shown";
  EXPECT_TRUE(host::IsRectEmpty(Grid->CellRect(1, 1))) << "above TopRow";
  // Row 1 lies one row above TopRow 2, so its top is 30 - 25 = 5, behind the column headers.
  EXPECT_EQ(Grid->VirtualCellRect(1, 1), host::Rect(175, 5, 275, 30));
  Grid->SetLeftCol(2);
  // Column 0 is two columns of 100 left of LeftCol, so it starts at 75 - 200 = -125. The header
  // cells do not scroll.
  EXPECT_EQ(Grid->VirtualCellRect(0, 2), host::Rect(-125, 30, -25, 55));
  EXPECT_EQ(Grid->VirtualCellRect(-1, -1), host::Rect(0, 0, 75, 30));
  // The group band: one header over each run of equal group titles.
  Grid->SetLeftCol(0);
  Grid->SetGrouping(grCustom);
  Col(0)->SetGroupTitle("x");
  Col(1)->SetGroupTitle("x");
  Col(2)->SetGroupTitle("y");
  Col(3)->SetGroupTitle("x");
  EXPECT_EQ(Grid->VirtualGroupHdrRect(1), host::Rect(75, 0, 275, 25));
  // Column 3 has the title "x" again, but "y" lies between, so it starts a run of its own and is
  // not joined to columns 0 and 1.
  EXPECT_EQ(Grid->VirtualGroupHdrRect(3), host::Rect(375, 0, 475, 25));
  EXPECT_EQ(Grid->CellRect(2, -2), host::Rect(275, 0, 75 + Grid->GetDataWidth(), 25))
      << "cut at the data area";
  EXPECT_EQ(Grid->CellRect(2, -1), host::Rect(275, 25, 375, 55));
  EXPECT_THROW(Grid->VirtualGroupHdrRect(4), EKORVADaysError);
}

TEST_F(Geometry, VisibleRowsAndColumns) {
  SetDataArea(250, 260);
  Grid->SetAutoSizeCols(false);
  // 260 pixels hold ten whole rows of 25 and part of an eleventh. The count of visible rows and
  // BottomRow include the partial row; FullVisibleRows does not.
  EXPECT_EQ(Grid->PossVisibleRows(), 11);
  EXPECT_EQ(Grid->VisibleRows(), 11);
  EXPECT_EQ(Grid->FullVisibleRows(), 10);
  EXPECT_EQ(Grid->BottomRow(), 10);
  Grid->SetTopRow(40);
  // From row 40 the day has just eight rows left, fewer than the area could hold.
  EXPECT_EQ(Grid->VisibleRows(), 8);
  EXPECT_EQ(Grid->FullVisibleRows(), 8);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}, {"D", Day}});
  for (int i = 0; i < 4; ++i) Col(i)->SetWidth(100);
  // In 250 pixels two columns of 100 fit whole and a third in part; RightCol is that partial one.
  EXPECT_EQ(Grid->VisibleCols(), 3);
  EXPECT_EQ(Grid->FullVisibleCols(), 2);
  EXPECT_EQ(Grid->RightCol(), 2);
}

TEST_F(Geometry, ScrollPositionWritesAndBringingIntoView) {
  SetDataArea(250, 260);
  Grid->SetAutoSizeCols(false);
  EXPECT_THROW(Grid->SetLeftCol(0), EKORVADaysError) << "no columns: only -1";
  // The two ends are treated differently: a row past the day is cut to the last row, 47, while a
  // negative row throws and leaves the position alone.
  Grid->SetTopRow(Grid->RowCount() + 5);
  EXPECT_EQ(Grid->TopRow(), 47);
  EXPECT_EQ(Grid->VertScrollBar()->Position(), 47);
  EXPECT_THROW(Grid->SetTopRow(-1), EKORVADaysError);
  EXPECT_EQ(Grid->TopRow(), 47);
  // A row above the top one becomes the top row; a row below the shown ones is brought in at the
  // bottom, so going to row 30 scrolls no further than needed.
  Grid->RowInView(3);
  EXPECT_EQ(Grid->TopRow(), 3);
  Grid->RowInView(30);
  EXPECT_EQ(Grid->TopRow(), 30 - Grid->FullVisibleRows() + 1) << "the last whole row shown";
  EXPECT_THROW(Grid->RowInView(48), EKORVADaysError);

  AddCols({{"A", Day}, {"B", Day}, {"C", Day}, {"D", Day}});
  EXPECT_EQ(Grid->LeftCol(), 0) << "the first column added";
  // Once there are columns, LeftCol must name one of them and -1 is no longer accepted.
  EXPECT_THROW(Grid->SetLeftCol(-1), EKORVADaysError);
  EXPECT_THROW(Grid->SetLeftCol(4), EKORVADaysError);
  for (int i = 0; i < 4; ++i) Col(i)->SetWidth(100);
  // Rows that fit below the horizontal bar: no vertical bar narrows the data area.
  Grid->SetTopRow(0);
  // 1200 pixels are the 48 rows of 25. The checks below depend on the exact data width, so it is
  // asserted before each of them.
  SetDataArea(250, 1200 + Grid->HorzScrollBar()->Height());
  ASSERT_EQ(Grid->GetDataWidth(), 250);
  // Two whole columns fit in 250 pixels, so showing column 3 puts column 2 at the left.
  Grid->ColInView(3);
  EXPECT_EQ(Grid->LeftCol(), 2);
  Grid->ColInView(0);
  EXPECT_EQ(Grid->LeftCol(), 0);
  SetDataArea(300, 1200 + Grid->HorzScrollBar()->Height());
  ASSERT_EQ(Grid->GetDataWidth(), 300);
  Grid->ColInView(3);
  EXPECT_EQ(Grid->LeftCol(), 2) << "although columns 1 to 3 would fit exactly";
  EXPECT_EQ(Grid->HorzScrollBar()->Position(), 2);
  EXPECT_THROW(Grid->ColInView(4), EKORVADaysError);
}

// The same appointments are shown through both templates, first four people on one day, then one
// person over three days. Switching the active template replaces the columns, so no column pointer
// may be kept across the change.
TEST_F(Geometry, ManyResourcesOnOneDayAndOneResourceOverManyDays) {
  SetDataArea(600, 1200);
  // Each resource has an appointment at its own hour; one meeting is shared by all.
  const std::vector<std::string> names{"Ann", "Bob", "Cy", "Dee"};
  // Person i is booked from hour 8 + i for one hour, which is rows 16 + 2i and 17 + 2i. The hours
  // do not meet the 14:00 appointments, so each block has its column to itself.
  for (std::size_t i = 0; i < names.size(); ++i) {
    Put("own" + std::to_string(i), names[i], Day, At(8 + static_cast<int>(i), 0), Day,
        At(9 + static_cast<int>(i), 0));
    for (int d = 0; d < 3; ++d)
      Put(names[i] + "day" + std::to_string(d), names[i], Day + d, At(14, 0), Day + d, At(15, 30));
  }
  Grid->SetServer(Server);
  Grid->Template()->CompNames()->SetText("Ann\nBob\nCy\nDee\n");
  Grid->Template()->SetCompDate(Day);
  Grid->Template()->SetActiveTemplate(agtComparative);
  ASSERT_EQ(Grid->Cols()->Count(), 4);
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Col(c)->SchedName(), names[static_cast<std::size_t>(c)]);
    TKORVAAppt* own = Appt("own" + std::to_string(c));
    // A block without neighbours spans its column except for the 5 pixels kept free at the right.
    const host::TRect r = Grid->GetApptRect(c, own);
    EXPECT_EQ(r,
              host::Rect(Grid->VirtualCellRect(c, 0).Left, Grid->VirtualCellRect(c, 16 + 2 * c).Top,
                         Grid->VirtualCellRect(c, 0).Right - 5,
                         Grid->VirtualCellRect(c, 17 + 2 * c).Bottom));
    const TKORVADaysCoord hit = Grid->PtToCell(r.Left + 1, r.Top + 1);
    EXPECT_EQ(hit.Appt, own);
    EXPECT_EQ(hit.Col, c);
  }
  // The linear template: one resource over three days, each day its own column.
  Grid->Template()->SetLinearName("Bob");
  Grid->Template()->SetLinearStartDate(Day);
  Grid->Template()->SetLinearDayCount(3);
  Grid->Template()->SetActiveTemplate(agtLinear);
  ASSERT_EQ(Grid->Cols()->Count(), 3);
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(Col(d)->SchedDate(), Day + d);
    // 14:00 to 15:30 covers rows 28 to 30. The bottom edge is exclusive, so one pixel above it
    // still hits the appointment and one below it is in the free row 31.
    TKORVAAppt* a = Appt("Bobday" + std::to_string(d));
    const host::TRect r = Grid->GetApptRect(d, a);
    EXPECT_EQ(r.Top, Grid->VirtualCellRect(d, 28).Top);
    EXPECT_EQ(r.Bottom, Grid->VirtualCellRect(d, 30).Bottom);
    EXPECT_EQ(Grid->PtToCell(r.Left + 2, r.Bottom - 1).Appt, a);
    EXPECT_EQ(Grid->PtToCell(r.Left + 2, r.Bottom + 1).Appt, nullptr);
  }
}

TEST_F(Geometry, AFewThousandAppointmentsLaidOutConsistently) {
  SetDataArea(400, 1200);
  Grid->SetGranularity(15);
  // Overlapping appointments of every length from 15 minutes to 5 hours, in an order
  // that is not that of their start rows.
  const int count = 3000;
  // Times are in quarter hours, which are also the rows here. Since 37 and 95 share no factor, the
  // starts jump through the slots 0 to 94. For i = 1 the start is slot 37 and the length 14, so it
  // runs from 9:15 to 12:45. Ends are cut at slot 96, midnight.
  for (int i = 0; i < count; ++i) {
    const int start = (i * 37) % (24 * 4 - 1);
    const int len = 1 + (i * 13) % 20;
    const int end = std::min(start + len, 24 * 4);
    Put("x" + std::to_string(i), "A", Day, start / 96.0, Day, end / 96.0);
  }
  AddCols({{"A", Day}});
  TKORVADaysCol* col = Col(0);
  ASSERT_EQ(col->Schedule()->ApptCount(), count);
  // An appointment covering many rows must be listed once, so the number over the whole day equals
  // the number stored.
  host::TStringList all;
  col->Map().GetAppts(0, Grid->RowCount() - 1, all);
  ASSERT_EQ(all.Count(), count);
  for (int i = 0; i < count; ++i) {
    auto* a = static_cast<TKORVAAppt*>(all.Objects(i));
    int s, e;
    col->CalcStartEndRows(a, s, e);
    // A result below 1 would mean that the appointment has no place in the map on its own first
    // row.
    const int m = col->LocateMapCol(a, s);
    ASSERT_GE(m, 1) << a->ID();
    // The appointment keeps its sub-column on every row it covers.
    for (int row = s; row <= e; ++row) ASSERT_EQ(col->MapLocation(m, row), a) << a->ID();
    const host::TRect r = Grid->GetApptRect(0, a);
    ASSERT_EQ(r.Top, Grid->VirtualCellRect(0, s).Top);
    ASSERT_EQ(r.Bottom, Grid->VirtualCellRect(0, e).Bottom);
    ASSERT_GE(r.Left, Grid->VirtualCellRect(0, s).Left);
  }
}

} // namespace
} // namespace korva::test

namespace korva::test {
namespace {

// The layout of a grid column, made from the schedule's appointments in the schedule's
// list order (here the order the store loads them in, by ID).
TEST_F(Geometry, AColumnLaysOutItsScheduleInListOrder) {
  struct Case {
    const char* Name;
    std::vector<std::tuple<const char*, double, double>> Appts; // ID, start, end
    std::vector<std::pair<const char*, int>> MapCols;           // ID, sub-column at its start
    std::vector<std::pair<int, int>> Counts;                    // row, sub-columns
  } cases[] = {
      {"apart",
       {{"a", At(9, 0), At(10, 0)}, {"b", At(11, 0), At(12, 0)}},
       {{"a", 1}, {"b", 1}},
       {{18, 1}, {19, 1}, {22, 1}, {23, 1}, {24, 0}}},
      {"overlapping",
       {{"a", At(9, 0), At(11, 0)}, {"b", At(10, 0), At(12, 0)}},
       {{"a", 1}, {"b", 2}},
       {{18, 2}, {21, 2}, {23, 2}, {24, 0}}},
      {"chain",
       {{"a", At(9, 0), At(10, 0)}, {"b", At(9, 30), At(11, 0)}, {"c", At(10, 30), At(12, 0)}},
       {{"a", 1}, {"b", 2}, {"c", 1}},
       {{18, 2}, {20, 2}, {23, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case has its own schedule name and ID prefix, and the store is emptied so that it loads
    // its own appointments alone. Columns of earlier cases stay in the grid, so the new one is
    // taken from the end.
    Store.clear();
    for (const auto& [id, s, e] : c.Appts) Put(std::string(c.Name) + id, c.Name, Day, s, Day, e);
    AddCols({{c.Name, Day}});
    TKORVADaysCol* col = Grid->Cols()->Items(Grid->Cols()->Count() - 1);
    for (const auto& [id, m] : c.MapCols) {
      TKORVAAppt* a = Appt(std::string(c.Name) + id);
      int s, e;
      col->CalcStartEndRows(a, s, e);
      EXPECT_EQ(col->LocateMapCol(a, s), m) << id;
    }
    for (const auto& [row, n] : c.Counts) EXPECT_EQ(col->MapColCount(row), n) << row;
    // Stepping past either end gives null instead of wrapping round, and the second appointment is
    // "b", following the list order.
    EXPECT_EQ(col->GetNextAppt(col->GetLastAppt()), nullptr);
    EXPECT_EQ(col->GetPrevAppt(col->GetFirstAppt()), nullptr);
    EXPECT_EQ(col->GetNextAppt(col->GetFirstAppt()), Appt(std::string(c.Name) + "b"));
  }
  // A column with no schedule yet answers with zero and null, so callers can ask it without
  // checking first.
  TKORVADaysCol* unset = Grid->Cols()->Add();
  EXPECT_EQ(unset->MapColCount(18), 0);
  EXPECT_EQ(unset->GetFirstAppt(), nullptr);
  EXPECT_EQ(unset->MapLocation(0, 18), nullptr);
}

} // namespace
} // namespace korva::test
