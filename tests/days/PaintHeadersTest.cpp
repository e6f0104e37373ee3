// Group headers over the column headers, and the owner-draw events of cells, headers and
// corners: each runs after the grid drew its element, with the element's rectangle and
// state, and what it draws is what the grid shows.
#include "PaintTestUtil.h"

#include "host/core/Guard.h"
#include "tests/support/Golden.h"

namespace korva::test {
namespace {

using HeaderPaint = PaintTest;

/// A colour as a bitmap holds it ($00RRGGBB).
std::uint32_t Rgb(TColor Color) {
  const host::TColorRef c = host::ColorToRGB(Color);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// Five columns grouped by date: Ann and Bob on the 10th, Ann and Bob on the 11th, and Ann
// on the 10th again, which is a group of its own. A selected cell of Ann on the 11th
// highlights that whole group. Scrolled by one column, the first group's title stays
// centred over both its columns and is cut at the left.
TEST_F(HeaderPaint, GroupHeadersSpanTheirColumns) {
  Place(75 + 3 * 80, 25 + 30 + 2 * 20);
  Grid->SetAutoSizeCols(false);
  Grid->SetGrouping(grDate);
  Grid->SetTopRow(18);
  AddCols({{"Ann", Day}, {"Bob", Day}, {"Ann", Day + 1}, {"Bob", Day + 1}, {"Ann", Day}});
  for (int i = 0; i < 5; ++i) Col(i)->SetWidth(80);
  Grid->SetSelStart({2, 19});
  struct TCall {
    host::TRect Rect;
    int Index;
    bool Selected;
    bool operator==(const TCall&) const = default;
  };
  std::vector<TCall> calls;
  Grid->OnDrawGroupHdr = [&](TObject*, host::TCanvas*, host::TRect R, int Index, bool Sel) {
    calls.push_back({R, Index, Sel});
  };
  TShots strips;
  strips.push_back(Shot());
  EXPECT_EQ(calls, (std::vector<TCall>{{host::Rect(75, 0, 235, 25), 0, false},
                                       {host::Rect(235, 0, 395, 25), 2, true}}));
  Grid->SetLeftCol(1);
  calls.clear();
  strips.push_back(Shot());
  EXPECT_EQ(calls, (std::vector<TCall>{{host::Rect(-5, 0, 155, 25), 1, false},
                                       {host::Rect(155, 0, 315, 25), 2, true}}));
  Grid->SetLeftCol(2);
  calls.clear();
  strips.push_back(Shot());
  EXPECT_EQ(calls, (std::vector<TCall>{{host::Rect(75, 0, 235, 25), 2, true},
                                       {host::Rect(235, 0, 315, 25), 4, false}}))
      << "the same date again after another is a second group";
  EXPECT_TRUE(host::test::MatchesGolden(*Stack(strips), "days/group-headers", 0));

  EXPECT_TRUE(Grid->GroupHdrIsSelected(3));
  EXPECT_FALSE(Grid->GroupHdrIsSelected(4));
  EXPECT_THROW(Grid->GroupHdrIsSelected(5), EKORVADaysError);
  EXPECT_THROW(Grid->GroupHdrIsSelected(-1), EKORVADaysError);

  // Without grouping there is no band: the column headers start at the top.
  Grid->SetGrouping(grNone);
  calls.clear();
  const auto shot = Shot();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(Grid->CellRect(2, -1).Top, 0);
  EXPECT_EQ(Grid->CellRect(2, Grid->TopRow()).Top, 30);
  EXPECT_EQ(shot->Pixel(80, 29), 0x808080u) << "the column header's frame at its foot";
}

// The band's height is kept between 0 and the client height less a shown horizontal bar.
TEST_F(HeaderPaint, TheGroupBandHeightStaysInsideTheClientArea) {
  Place(200, 150);
  Grid->SetAutoSizeCols(false);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}});
  ASSERT_TRUE(Grid->HorzScrollBar()->Visible());
  Grid->SetGrouping(grResource);
  Grid->SetGroupHdrHeight(1000);
  EXPECT_EQ(Grid->GroupHdrHeight(), 150 - Grid->HorzScrollBar()->Height());
  Grid->SetGroupHdrHeight(-3);
  EXPECT_EQ(Grid->GroupHdrHeight(), 0);
  EXPECT_EQ(Grid->CalcGroupColHdrsHeight(), Grid->ColHdrHeight());
  Grid->SetGroupHdrHeight(40);
  EXPECT_EQ(Grid->CalcGroupColHdrsHeight(), 40 + Grid->ColHdrHeight());
  EXPECT_EQ(Grid->VirtualGroupHdrRect(0), host::Rect(75, 0, 175, 40));
}

/// One call of an owner-draw event.
struct TDrawCall {
  std::string Event;
  host::TRect Rect;
  int Index; // Index, Col or Corner
  int Row;   // data cells only
  bool Selected;
  TColor Before; // as the canvas reads it back ($00BBGGRR)
  bool operator==(const TDrawCall&) const = default;
  friend void PrintTo(const TDrawCall& C, std::ostream* Os) {
    *Os << C.Event << " (" << C.Rect.Left << "," << C.Rect.Top << "," << C.Rect.Right << ","
        << C.Rect.Bottom << ") " << C.Index << " " << C.Row << " " << C.Selected << " " << std::hex
        << C.Before << std::dec;
  }
};

// One handler per owner-draw event: it records what it was given and the pixel at the
// bottom-right corner of its rectangle (which the grid's own drawing of the element has
// set by then), then draws a diagonal in its own colour. The grid is shown with plain row
// headers and then with the ruler.
TEST_F(HeaderPaint, OwnerDrawEventsDrawOverTheGridsElements) {
  Place(300, 25 + 30 + 5 * 20 + 17);
  Grid->SetAutoSizeCols(false);
  Grid->SetGrouping(grDate);
  AddCols({{"Ann", Day}, {"Bob", Day}, {"Ann", Day + 1}});
  for (int i = 0; i < 3; ++i) Col(i)->SetWidth(100);
  Grid->SetRowHeight(20);
  ASSERT_EQ(Grid->VisibleScrollBars(), (TVisibleScrollBars{vsbHorz, vsbVert}));

  std::vector<TDrawCall> calls;
  auto mark = [&](TObject* Sender, host::TCanvas* C, const std::string& Event, host::TRect R,
                  int Index, int Row, bool Selected, TColor Colour) {
    EXPECT_EQ(Sender, Grid);
    EXPECT_EQ(C, &Grid->PaintBuffer().Canvas());
    // Only the first call of each event is kept.
    for (const TDrawCall& c : calls)
      if (c.Event == Event) return;
    calls.push_back({Event, R, Index, Row, Selected, C->Pixels(R.Right - 1, R.Bottom - 1)});
    host::TCanvasState state(*C);
    C->Pen().SetColor(Colour);
    C->MoveTo(R.Left, R.Top);
    C->LineTo(R.Right, R.Bottom);
  };
  std::map<std::string, TColor> colours;
  auto hdr = [&](const char* Event, TColor Colour) {
    colours[Event] = Colour;
    return [&mark, Event, Colour](TObject* S, host::TCanvas* C, host::TRect R, int I, bool Sel) {
      mark(S, C, Event, R, I, -1, Sel, Colour);
    };
  };
  Grid->OnDrawColHdr = hdr("col", host::clRed);
  Grid->OnDrawGroupHdr = hdr("group", host::clGreen);
  Grid->OnDrawRowHdr = hdr("row", host::clBlue);
  Grid->OnDrawMinorRowHdr = hdr("minor", host::clFuchsia);
  Grid->OnDrawMajorRowHdr = hdr("major", host::clTeal);
  colours["cell"] = host::clNavy;
  Grid->OnDrawDataCell = [&](TObject* S, host::TCanvas* C, host::TRect R, int Col, int Row) {
    mark(S, C, "cell", R, Col, Row, false, host::clNavy);
  };
  std::vector<TDrawCall> corners;
  Grid->OnDrawCorner = [&](TObject* S, host::TCanvas* C, host::TRect R, TKORVADaysCorner K) {
    EXPECT_EQ(S, Grid);
    corners.push_back({"corner", R, K, -1, false, C->Pixels(R.Right - 1, R.Bottom - 1)});
    C->Pen().SetColor(host::clMaroon);
    C->MoveTo(R.Left, R.Top);
    C->LineTo(R.Right, R.Bottom);
  };

  const TColor shadow = 0x808080, silver = 0xC0C0C0, black = 0;
  const int cw = Grid->ClientWidth(), ch = Grid->ClientHeight();
  const int vw = Grid->VertScrollBar()->Width(), hh = Grid->HorzScrollBar()->Height();
  TShots strips;
  for (TRowHdrType type : {rhGrid, rhFancy}) {
    SCOPED_TRACE(type == rhGrid ? "plain" : "ruler");
    Grid->SetRowHdrType(type);
    Grid->SetGranularity(type == rhGrid ? 60 : 30);
    Grid->SetTopRow(type == rhGrid ? 8 : 17); // the ruler from 08:30, so 9 is the first label
    Grid->SetSelStart({1, 18});
    calls.clear();
    corners.clear();
    strips.push_back(Shot());
    const int top = Grid->TopRow();
    std::vector<TDrawCall> expected{
        {"group", Grid->VirtualGroupHdrRect(0), 0, -1, true, shadow},
        {"col", Grid->CellRect(0, -1), 0, -1, false, shadow},
    };
    if (type == rhGrid) {
      expected.push_back({"row", Grid->CellRect(-1, top), top, -1, false, shadow});
    } else {
      expected.push_back({"minor", Grid->CellRect(-1, top), top, -1, false, black});
      const host::TRect hour9 = host::Rect(0, Grid->CellRect(-1, 18).Top,
                                           Grid->RowHdrWidth() - Grid->GetMinorTickLength(),
                                           Grid->CellRect(-1, 19).Bottom - 1);
      // The label's corner is inside the ruler's background.
      expected.push_back({"major", hour9, 19, -1, true, 0xC8D0D4});
    }
    expected.push_back({"cell", Grid->CellRect(0, top), 0, top, false, silver});
    EXPECT_EQ(calls, expected);
    const int h = Grid->CalcGroupColHdrsHeight();
    EXPECT_EQ(corners,
              (std::vector<TDrawCall>{
                  {"corner", host::Rect(0, 0, 75, h), agcTopLeft, -1, false, shadow},
                  {"corner", host::Rect(cw - vw, 0, cw, h), agcTopRight, -1, false, shadow},
                  {"corner", host::Rect(0, ch - hh, 75, ch), agcBottomLeft, -1, false, shadow},
                  {"corner", host::Rect(cw - vw - 1, ch - hh - 1, cw, ch), agcBottomRight, -1,
                   false, shadow},
              }));
    // What each handler drew is in the picture: its line starts at its rectangle's
    // top-left pixel.
    for (const TDrawCall& c : calls) {
      SCOPED_TRACE(c.Event);
      EXPECT_EQ(Grid->PaintBuffer().Pixel(c.Rect.Left, c.Rect.Top), Rgb(colours[c.Event]));
    }
    for (const TDrawCall& c : corners)
      EXPECT_EQ(Grid->PaintBuffer().Pixel(c.Rect.Left, c.Rect.Top), Rgb(host::clMaroon));
  }
  EXPECT_TRUE(host::test::MatchesGolden(*Stack(strips), "days/owner-draw", 0));
}

// A realistic small day, the whole picture at once: two resources on two days grouped by
// resource, half-hour rows from 08:00 on the ruler with prime time from 08:00 to 17:00,
// two overlapping blocks side by side, one that began the day before (its text is above
// the rows shown), the selected block with its grab handles, and a selected range of free
// cells with the focus in it. Narrow blocks show text from six average characters on.
TEST_F(HeaderPaint, ARealisticSmallDay) {
  Place(600, 330);
  Grid->SetGrouping(grResource);
  Grid->Thresholds()->SetTextWidth(6);
  Put("standup", "Ann", Day, At(8, 30), Day, At(9, 30), "Stand-up");
  Put("review", "Ann", Day, At(9, 0), Day, At(11, 0), "Design review with the team");
  Put("call", "Ann", Day, At(11, 30), Day, At(12, 30), "Call with a supplier");
  Put("plan", "Ann", Day + 1, At(8, 0), Day + 1, At(10, 0), "Planning the quarter");
  Put("lunch", "Ann", Day + 1, At(12, 0), Day + 1, At(13, 0), "Lunch");
  Put("night", "Bob", Day - 1, At(22, 0), Day, At(9, 30), "Night shift");
  Put("visit", "Bob", Day + 1, At(9, 30), Day + 1, At(12, 0), "Site visit, north wing");
  AddCols({{"Ann", Day}, {"Ann", Day + 1}, {"Bob", Day}, {"Bob", Day + 1}});
  Grid->SetTopRow(16);
  Grid->SetSelAppt(Appt("review"));
  Grid->SetSelStart({2, 24});
  Grid->SetSelEnd({2, 26});
  Grid->SetFocusedCol(2);
  Grid->SetFocusedRow(26);
  EXPECT_TRUE(host::test::MatchesGolden(*Shot(), "days/small-day", 0));
}

} // namespace
} // namespace korva::test
