// What the grid shows: its picture against a reference, and the geometry it is drawn by.
#include "DaysTestUtil.h"

#include "host/core/Guard.h"
#include "tests/support/Golden.h"

namespace korva::test {
namespace {

using Paint = DaysTest;

// Three resources on one day from 08:00, one row an hour: a column header with each
// name and date, hour labels, grid lines, two overlapping appointments side by side in
// the first column, one in the second, and in the third a night shift that began the
// day before (its block, with its text, starts above the first row shown); the day does
// not fit, so the vertical scroll bar shows at the right. DejaVu Sans is loaded by path so that the
// picture is the same on every machine.
TEST_F(Paint, ASmallGridShowsHeadersLabelsCellsAndAppointments) {
  host::TForm* f = NewForm(0, 0, 360, 200);
  f->Font()->SetName("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  Grid->SetParent(f);
  // The ruler's fonts are copies of their own.
  for (TKORVADaysFancyRowHdrAttr* a : {Grid->FancyRowHdrAttr(), Grid->SelFancyRowHdrAttr()}) {
    a->MinorFont()->SetName("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    a->MajorFont()->SetName("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  }
  const host::TFormatSettings saved = host::FormatSettings();
  host::TScopeExit restore([&] { host::FormatSettings() = saved; });
  host::FormatSettings().ShortDateFormat = "d/m";
  host::FormatSettings().DateSeparator = "/";
  host::FormatSettings().ShortTimeFormat = "hh:nn";
  Put("a-standup", "Ann", Day, At(9, 0), Day, At(11, 0), "Stand-up");
  Put("b-review", "Ann", Day, At(10, 0), Day, At(12, 30), "Design review");
  Put("call", "Bob", Day, At(8, 30), Day, At(9, 30), "Call");
  Put("night", "Cy", Day - 1, At(22, 0), Day, At(9, 0), "Night shift");
  Grid->SetBorderStyle(host::TBorderStyle::bsNone);
  Grid->SetBounds(0, 0, 360, 200);
  Grid->SetRowHdrWidth(50);
  Grid->SetGranularity(60);
  Grid->SetRowHeight(20);
  Grid->SetServer(Server);
  Grid->Template()->CompNames()->SetText("Ann\nBob\nCy\n");
  Grid->Template()->SetCompDate(Day);
  Grid->Template()->SetActiveTemplate(agtComparative);
  Grid->SetTopRow(8);
  Pump();
  ASSERT_EQ(Grid->PaintBuffer().Width(), 360);
  ASSERT_TRUE(Grid->VertScrollBar()->Visible());
  // What the user sees: the grid's picture with its scroll bar over it.
  EXPECT_TRUE(host::test::MatchesGolden(*f->OwnSurface()->Buffer, "days/small-grid", 0));
}

} // namespace
} // namespace korva::test
