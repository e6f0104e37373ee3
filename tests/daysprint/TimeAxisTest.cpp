// The printer's time axis follows the grid's rules with its own granularity, and a
// printer that was never given a granularity says so instead of dividing by zero.
#include "DaysPrinterFixture.h"

namespace korva::test {
namespace {

using PrinterTimeAxis = DaysPrinterTest;

// The grid serves as the reference: with the same granularity set on both, each query must give
// exactly the same answer, including the times, which are compared without tolerance.
TEST_F(PrinterTimeAxis, AnswersAsTheGridDoesForEveryGranularity) {
  for (int g : {1, 5, 10, 15, 20, 30, 60}) {
    P->SetGranularity(g);
    Grid->SetGranularity(g);
    ASSERT_EQ(P->RowCount(), Grid->RowCount()) << g;
    // The loop goes one row past either end, because the conversions must also agree for rows that
    // do not exist.
    for (int row = -1; row <= P->RowCount(); ++row) {
      EXPECT_EQ(P->RowToTime(row), Grid->RowToTime(row)) << g << " row " << row;
      EXPECT_EQ(P->RowEndTime(row), Grid->RowEndTime(row)) << g << " row " << row;
      EXPECT_EQ(P->RowToHour(row), Grid->RowToHour(row)) << g << " row " << row;
      // These two are asked about existing rows only, since RowEndsHour raises an error past the
      // last row.
      if (row >= 0 && row < P->RowCount()) {
        EXPECT_EQ(P->RowStartsHour(row), Grid->RowStartsHour(row)) << g << " row " << row;
        EXPECT_EQ(P->RowEndsHour(row), Grid->RowEndsHour(row)) << g << " row " << row;
      }
    }
    // Steps of 7 minutes fall on row borders as well as inside rows.
    for (int minute = 0; minute < 1440; minute += 7) {
      const double t = Day + minute / 1440.0;
      EXPECT_EQ(P->TimeToRow(t), Grid->TimeToRow(t)) << g << " minute " << minute;
      EXPECT_EQ(P->AdjustEndTime(t), Grid->AdjustEndTime(t)) << minute;
    }
    for (std::uint16_t hour = 0; hour < 24; ++hour) {
      EXPECT_EQ(P->HourStartRow(hour), Grid->HourStartRow(hour)) << g << " hour " << hour;
      EXPECT_EQ(P->HourEndRow(hour), Grid->HourEndRow(hour)) << g << " hour " << hour;
    }
  }
}

// Rows are counted within the given date and the end row is inclusive. With 30 minutes, "b" from
// 10:00 to 14:00 takes rows 20 to 27, as row 27 ends at 14:00. An appointment that runs over
// midnight is cut to the day: "a" fills rows 0 to 47 on the middle day and rows 0 to 1 on the
// last. "c" ends at midnight and stays in row 47.
TEST_F(PrinterTimeAxis, RowsOfAnAppointmentInAColumnOfADay) {
  P->SetGranularity(30);
  Put("a", "A", Day - 1, At(22, 0), Day + 1, At(1, 0));
  Put("b", "A", Day, At(10, 0), Day, At(14, 0));
  Put("c", "A", Day, At(23, 30), Day + 1, At(0, 0));
  AddPrinterCols({{"A", Day}});
  struct TCase {
    const char* ID;
    int Date, Start, End;
  } cases[] = {{"a", Day, 0, 47}, {"b", Day, 20, 27}, {"c", Day, 47, 47}, {"a", Day + 1, 0, 1}};
  for (const TCase& c : cases) {
    // No expected row is -9, so a result left unwritten shows up as a failure.
    int s = -9, e = -9;
    P->CalcStartEndRows(Appt(c.ID), c.Date, s, e);
    EXPECT_EQ(s, c.Start) << c.ID << " on day " << c.Date - Day;
    EXPECT_EQ(e, c.End) << c.ID << " on day " << c.Date - Day;
  }
}

// At 30 minutes the last row is 47. A negative row passes the check, so callers cannot rely on it
// for the lower bound.
TEST_F(PrinterTimeAxis, EnsureRowRaisesOnlyPastTheLastRow) {
  P->SetGranularity(30);
  EXPECT_NO_THROW(P->EnsureRow(-5));
  EXPECT_NO_THROW(P->EnsureRow(47));
  EXPECT_EQ(PrinterErrorOf([&] { P->RowEndsHour(48); }), "Invalid row (48)");
}

// A printer never given a granularity has no rows: its columns connect and lay out
// nothing, the operations that need the granularity raise a clear error, and setting
// it lays the columns out.
TEST_F(PrinterTimeAxis, AnUnsetGranularityHasNoRowsUntilItIsSet) {
  Put("b", "A", Day, At(10, 0), Day, At(14, 0));
  AddPrinterCols({{"A", Day}});
  TKORVADaysCol* col = P->Cols()->Items(0);
  ASSERT_TRUE(col->Connected());
  EXPECT_EQ(P->RowCount(), 0);
  EXPECT_EQ(col->LocateMapCol(Appt("b"), 20), -2) << "nothing laid out";
  for (const auto& [name, use] : std::vector<std::pair<const char*, std::function<void()>>>{
           {"TimeToRow", [&] { P->TimeToRow(0.5); }},
           {"RowToTime", [&] { P->RowToTime(3); }},
           {"HourStartRow", [&] { P->HourStartRow(3); }},
           {"CalcStartEndRows",
            [&] {
              // Left without values on purpose: the call must raise its error, and nothing reads
              // them afterwards.
              int s, e;
              P->CalcStartEndRows(Appt("b"), Day, s, e);
            }},
       })
    EXPECT_EQ(PrinterErrorOf(use), "Could not use the time axis because Granularity is not set")
        << name;
  EXPECT_EQ(PrinterErrorOf([&] { P->Prepare(); }),
            "Could not prepare the document because Granularity is not set");
  // The refused Prepare must leave the printer as it was, with neither a document nor page
  // information.
  EXPECT_EQ(P->State(), spsNoDoc);
  EXPECT_FALSE(P->PageInfoReady());

  // The column was added earlier and is not touched again: setting the granularity alone must lay
  // it out. Row 20 starts at 10:00, where "b" begins, so the appointment is now found in map
  // column 1 instead of giving -2.
  P->SetGranularity(30);
  EXPECT_EQ(col->LocateMapCol(Appt("b"), 20), 1);
  EXPECT_NO_THROW(P->Prepare());
}

} // namespace
} // namespace korva::test
