// The grid's own drawing: corners, headers in every title style, plain and ruler row
// headers, cells with prime time, selection and focus, the disabled look and partial
// repaints; exact pixels where an edge must be right, reference images for the rest.
#include "PaintTestUtil.h"

#include "host/graphics/Canvas.h"
#include "tests/support/Golden.h"

#include <map>
#include <string>

namespace korva::test {
namespace {

class GridPaint : public PaintTest {
protected:
  /// Paints the whole grid again over a buffer filled with fuchsia and expects the buffer
  /// to show Expected, pixel for pixel: nothing that was there may show through.
  void ExpectRepaintOverFuchsia(const host::TBitmap& Expected) {
    host::TCanvas& buffer = Grid->PaintBuffer().Canvas();
    buffer.Brush().SetColor(host::clFuchsia);
    buffer.FillRect(host::Rect(0, 0, Expected.Width(), Expected.Height()));
    Grid->Invalidate();
    Shot();
    for (int y = 0; y < Expected.Height(); ++y)
      for (int x = 0; x < Expected.Width(); ++x)
        ASSERT_EQ(Grid->PaintBuffer().Pixel(x, y), Expected.Pixel(x, y)) << x << "," << y;
  }
};

constexpr TColor Face = 0xD4D0C8; // clBtnFace as $00RRGGBB, the way bitmaps hold pixels
constexpr TColor White = 0xFFFFFF;
constexpr TColor Silver = 0xC0C0C0; // grid lines
constexpr TColor Yellow = 0xFFFF00; // prime time
constexpr TColor Blue = 0x0000FF;   // selected cells

std::uint32_t Px(const std::unique_ptr<host::TBitmap>& B, int X, int Y) {
  return B->Pixel(X, Y);
}

/// What the hour-label event was given.
struct THourLabel {
  int Index, Top, Bottom;
  bool Selected;
  friend bool operator==(const THourLabel&, const THourLabel&) = default;
};

// A grid without columns: the top-left corner, the header band across the data width with
// a grey line at its foot, the row headers, and no cells (no grid lines).
TEST_F(GridPaint, AGridWithoutColumnsShowsTheEmptyHeaderBand) {
  Place(260, 130);
  Grid->SetRowHdrType(rhGrid);
  Grid->SetGranularity(60);
  Grid->SetRowHeight(20);
  Grid->SetTopRow(8);
  const auto shot = Shot();
  EXPECT_EQ(Px(shot, 150, 5), Face);
  EXPECT_EQ(Px(shot, 150, 29), 0x808080u) << "the band's bottom line";
  EXPECT_EQ(Px(shot, 150, 28), Face);
  EXPECT_EQ(Px(shot, 150, 30 + 19), White) << "no grid line without cells";
  EXPECT_TRUE(host::test::MatchesGolden(*shot, "days/no-columns", 0));
}

// The title styles side by side: each strip shows one style over a short title, a long
// one and a single long word.
TEST_F(GridPaint, ColumnTitlesInEveryStyle) {
  Place(330, 60);
  Grid->SetColHdrHeight(44);
  Grid->SetRowHdrWidth(60);
  Grid->OnUpdateColTitles = [](TObject*, TKORVADaysCol* Col, std::string&, std::string& Title) {
    static const std::map<std::string, std::string> titles = {
        {"A", "Ann"}, {"B", "Meeting room on the north side"}, {"C", "Extraordinarily"}};
    Title = titles.at(Col->SchedName());
  };
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}});
  TShots strips;
  for (TColTitleStyle style :
       {ctsSingleClip, ctsSingleEllipsis, ctsMultiClip, ctsMultiEllipsis, ctsHide}) {
    Grid->SetColTitleStyle(style);
    strips.push_back(Shot());
    if (style != ctsHide) continue;
    // A title wider than its header is not drawn at all.
    const host::TRect h = Grid->CellRect(1, -1);
    for (int y = h.Top + 2; y < h.Bottom - 2; ++y)
      for (int x = h.Left + 2; x < h.Right - 2; ++x) ASSERT_EQ(Px(strips.back(), x, y), Face);
  }
  EXPECT_TRUE(host::test::MatchesGolden(*Stack(strips), "days/col-title-styles", 0));
}

// The ruler: quarter-hour rows with minute labels and ticks and a large hour label over
// each hour, the 12-hour labels with a suffix only on the first and at noon, the rows of
// a selection in the selected look; then the 24-hour form; then hour rows, which show
// the full time on every row and no hour labels.
TEST_F(GridPaint, TheRulerRowHeader) {
  Place(240, 260);
  AddCols({{"A", Day}});
  Grid->SetGranularity(15);
  Grid->SetRowHeight(16);
  Grid->SetTopRow(4 * 10 + 3); // 10:45, the last row of its hour: 10 gets no label
  Grid->SetSelStart({0, 4 * 11 + 2});
  Grid->SetSelEnd({0, 4 * 11 + 5});
  TShots strips;
  strips.push_back(Shot());
  Grid->FancyRowHdrAttr()->SetHr2400(true);
  strips.push_back(Shot());
  Grid->FancyRowHdrAttr()->SetHr2400(false);
  Grid->SetGranularity(60);
  Grid->SetTopRow(10);
  strips.push_back(Shot());
  EXPECT_TRUE(host::test::MatchesGolden(*Stack(strips), "days/ruler-row-headers", 0));
}

// Which hours get a label, told by the hour-label event: its rectangle spans the hour's
// rows (cut at the headers and the client bottom), its index is the row before the one
// where the hour changed, and an hour shown only by the top row has none.
TEST_F(GridPaint, HourLabelsOfTheRuler) {
  Place(240, 30 + 8 * 20);
  AddCols({{"A", Day}});
  Grid->SetRowHeight(20);
  std::vector<THourLabel> got;
  Grid->OnDrawMajorRowHdr = [&](TObject*, host::TCanvas*, host::TRect R, int Index, bool Sel) {
    got.push_back({Index, R.Top, R.Bottom, Sel});
  };
  const int minor = Grid->GetMinorTickLength();
  struct Case {
    const char* Name;
    int Granularity, TopRow;
    std::vector<THourLabel> Expected;
  } cases[] = {
      // 08:00 ... 11:30 in half hours: 8, 9 and 10 by their rows, 11 at the last row.
      {"from the hour",
       30,
       16,
       {{17, 30, 69, false}, {19, 70, 109, false}, {21, 110, 149, false}, {22, 150, 189, false}}},
      // 08:30 is the last row of 8: no label for 8.
      {"top row ends its hour",
       30,
       17,
       {{19, 50, 89, false}, {21, 90, 129, false}, {23, 130, 169, false}}},
      // 08:20 ... 10:40 in twenty minutes: 8 starts above the headers.
      {"hour starts above",
       20,
       25,
       {{26, 30, 69, false}, {29, 70, 129, false}, {31, 130, 189, false}}},
      {"hour rows", 60, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Grid->SetGranularity(c.Granularity);
    Grid->SetTopRow(c.TopRow);
    got.clear();
    Shot();
    EXPECT_EQ(got, c.Expected);
  }
  EXPECT_EQ(Grid->GetMajorTickLength(), Grid->RowHdrWidth());
  // The label leaves the minute strip free.
  Grid->SetGranularity(30);
  Grid->SetTopRow(16);
  host::TRect rect;
  Grid->OnDrawMajorRowHdr = [&](TObject*, host::TCanvas*, host::TRect R, int, bool) { rect = R; };
  Shot();
  EXPECT_EQ(rect.Left, 0);
  EXPECT_EQ(rect.Right, Grid->RowHdrWidth() - minor);
}

TEST_F(GridPaint, MinuteLabelsOfTheRuler) {
  Place(240, 30 + 8 * 20); // eight rows, all fully shown
  AddCols({{"A", Day}});
  Grid->SetRowHeight(20);
  struct Case {
    int Granularity, TopRow, Row;
    bool Hr2400;
    const char* Label;
  } cases[] = {
      {30, 16, 16, false, ":00"},    // the top row starts its hour
      {30, 17, 17, false, "8:30a"},  // the top row inside an hour
      {30, 17, 18, false, ":00"},    //
      {30, 16, 22, false, "11:00a"}, // the hour of the last fully shown row (11:30)
      {30, 16, 23, false, ":30"},    //
      {30, 17, 24, false, "12:00p"}, // rows 17 ... 24: the last one starts an hour
      {30, 17, 24, true, "12:00"},   //
      {60, 8, 9, false, "9:00a"},    // hour rows: the full time everywhere
      {60, 8, 13, true, "13:00"},    //
      {15, 32, 32, false, ":00"},    // rows 32 ... 39: 8:00 to 9:45, last hour 9
      {15, 32, 36, false, "9:00a"},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Granularity) + " " + std::to_string(c.TopRow) + " " +
                 std::to_string(c.Row));
    Grid->SetGranularity(c.Granularity);
    Grid->SetTopRow(c.TopRow);
    Grid->FancyRowHdrAttr()->SetHr2400(c.Hr2400);
    EXPECT_EQ(Grid->GetMinorLabel(c.Row), c.Label);
  }
}

// Plain row headers: each row's time centred in a raised frame, the selected rows in the
// selected header look and the focused row with a dotted outline; below, the same
// without raised frames and with both scroll bars, which shows all four corners.
TEST_F(GridPaint, PlainRowHeadersAndCorners) {
  Place(260, 150);
  Grid->SetRowHdrType(rhGrid);
  Grid->SetAutoSizeCols(false);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}});
  for (int i = 0; i < 3; ++i) Col(i)->SetWidth(90);
  Grid->SetGranularity(60);
  Grid->SetRowHeight(20);
  Grid->SetTopRow(8);
  Grid->SetSelStart({0, 9});
  Grid->SetSelEnd({0, 10});
  Grid->SetFocusedCol(0);
  Grid->SetFocusedRow(11);
  ASSERT_TRUE(Grid->Focused());
  ASSERT_EQ(Grid->VisibleScrollBars(), (TVisibleScrollBars{vsbHorz, vsbVert}));
  TShots strips;
  strips.push_back(Shot());
  auto flat = std::make_unique<TKORVADaysHdrAttr>(nullptr);
  flat->Assign(Grid->HdrAttr());
  flat->SetFrame3D(false);
  Grid->SetHdrAttr(flat.get());
  strips.push_back(Shot());
  EXPECT_TRUE(host::test::MatchesGolden(*Stack(strips), "days/plain-row-headers-and-corners", 0));
}

// A block of selected cells over two columns and three rows in each style (filled,
// outlined, the anchor outlined and the rest filled), and an outlined time range that
// runs from one day's column into the next day's.
TEST_F(GridPaint, SelectionStyles) {
  Place(300, 30 + 6 * 20);
  Grid->SetRowHdrType(rhGrid);
  Grid->SetGranularity(60);
  Grid->SetRowHeight(20);
  Grid->SetTopRow(8);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}});
  Grid->SetSelStart({1, 9});
  Grid->SetSelEnd({2, 11});
  ASSERT_FALSE(Grid->LinearSelection());
  TShots strips;
  for (TSelCellStyle style : {scsSolid, scsFrame, scsCombo}) {
    Grid->SelCellAttr()->SetStyle(style);
    strips.push_back(Shot());
  }
  Grid->Cols()->Clear();
  AddCols({{"A", Day}, {"A", Day + 1}, {"A", Day + 2}});
  Grid->SelCellAttr()->SetStyle(scsFrame);
  Grid->SetSelStart({0, 11});
  Grid->SetSelEnd({1, 9});
  ASSERT_TRUE(Grid->LinearSelection());
  strips.push_back(Shot());
  EXPECT_TRUE(host::test::MatchesGolden(*Stack(strips), "days/selection-styles", 0));
}

// The outline of one selected cell for each frame width: inset by half the width and,
// for odd widths, trimmed by one more pixel at the right and bottom, so that any width
// fills the cell from its first pixel up to its grid lines. Along the cell's middle row
// and column: Width outline pixels at each edge, the cell inside, the grid line outside.
TEST_F(GridPaint, SelectionFramesSitInsideTheirCell) {
  Place(75 + 3 * 60, 30 + 4 * 20);
  Grid->SetAutoSizeCols(false);
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}});
  for (int i = 0; i < 3; ++i) Col(i)->SetWidth(60);
  Grid->SetRowHeight(20);
  Grid->SetTopRow(0); // before prime time: white cells
  Grid->SelCellAttr()->SetStyle(scsFrame);
  Grid->SetSelStart({1, 1});
  const host::TRect c = Grid->CellRect(1, 1);
  const int midX = (c.Left + c.Right) / 2, midY = (c.Top + c.Bottom) / 2;
  for (int w : {1, 2, 3, 4}) {
    SCOPED_TRACE(w);
    Grid->SelCellAttr()->SetFrameWidth(w);
    const auto shot = Shot();
    auto expected = [&](int From, int To, int P) -> std::uint32_t {
      if (P == From - 1 || P == To - 1) return Silver; // the grid lines around the cell
      return P < From + w || P >= To - 1 - w ? Blue : White;
    };
    for (int x = c.Left - 1; x < c.Right; ++x)
      EXPECT_EQ(Px(shot, x, midY), expected(c.Left, c.Right, x)) << "x " << x;
    for (int y = c.Top - 1; y < c.Bottom; ++y)
      EXPECT_EQ(Px(shot, midX, y), expected(c.Top, c.Bottom, y)) << "y " << y;
  }
}

// Prime time covers whole cells from its first to its last row; grid lines lie on the
// last column and row of every cell, over prime time too.
TEST_F(GridPaint, PrimeTimeAndGridLinesFillWholeCells) {
  Place(75 + 2 * 60, 30 + 4 * 20);
  AddCols({{"A", Day}, {"B", Day}});
  Grid->SetGranularity(60);
  Grid->SetRowHeight(20);
  Grid->PrimeTime()->SetStartTime(At(9, 0));
  Grid->PrimeTime()->SetEndTime(At(10, 0)); // ends in the row of 09:59
  Grid->SetTopRow(8);
  const auto shot = Shot();
  for (int row = 8; row <= 11; ++row) {
    SCOPED_TRACE(row);
    const host::TRect r = Grid->CellRect(0, row);
    const TColor inside = row == 9 ? Yellow : White;
    EXPECT_EQ(Px(shot, r.Left, r.Top), inside);
    EXPECT_EQ(Px(shot, r.Right - 2, r.Bottom - 2), inside);
    EXPECT_EQ(Px(shot, r.Right - 1, r.Top), Silver);
    EXPECT_EQ(Px(shot, r.Left, r.Bottom - 1), Silver);
  }
}

// The focus outline: every other pixel of the cell's outline (inset by one, inside the
// grid lines) inverted, the alternation running on round the corners, so that drawing it
// twice would take it away.
TEST_F(GridPaint, TheFocusOutlineInvertsEveryOtherPixel) {
  Place(75 + 60, 30 + 3 * 20);
  AddCols({{"A", Day}});
  Grid->SetRowHeight(20);
  Grid->SetTopRow(0);
  Grid->SetFocusedCol(0);
  Grid->SetFocusedRow(1);
  ASSERT_TRUE(Grid->Focused());
  const auto shot = Shot();
  const host::TRect c = Grid->CellRect(0, 1);
  const host::TRect f = host::Rect(c.Left + 1, c.Top + 1, c.Right - 2, c.Bottom - 2);
  // The outline walked clockwise, starting inverted.
  std::vector<host::TPoint> path;
  for (int x = f.Left; x <= f.Right - 1; ++x) path.push_back({x, f.Top});
  for (int y = f.Top + 1; y <= f.Bottom - 1; ++y) path.push_back({f.Right - 1, y});
  for (int x = f.Right - 2; x >= f.Left; --x) path.push_back({x, f.Bottom - 1});
  for (int y = f.Bottom - 2; y >= f.Top + 1; --y) path.push_back({f.Left, y});
  for (std::size_t i = 0; i < path.size(); ++i) {
    SCOPED_TRACE(std::to_string(path[i].X) + "," + std::to_string(path[i].Y));
    EXPECT_EQ(Px(shot, path[i].X, path[i].Y), i % 2 == 0 ? 0u : White);
  }
  EXPECT_EQ(Px(shot, c.Left, c.Top + 5), White) << "outside the outline";
  EXPECT_EQ(Px(shot, f.Right, c.Top + 5), White);
}

// A disabled grid shows its drawing greyed and lightened toward the button face; the
// paint buffer keeps the enabled drawing, which an enabled grid shows unchanged.
TEST_F(GridPaint, ADisabledGridShowsItsDrawingGreyed) {
  Place(260, 130);
  Put("a", "A", Day, At(9, 0), Day, At(10, 30), "Planning");
  AddCols({{"A", Day}, {"B", Day}});
  Grid->SetGranularity(60);
  Grid->SetRowHeight(20);
  Grid->SetTopRow(8);
  const auto enabled = Shot();
  const host::TRect bars = Grid->GetAdjClientRect(); // the scroll bars are windows of their own
  for (int y = 0; y < bars.Bottom; ++y)
    for (int x = 0; x < bars.Right; ++x)
      ASSERT_EQ(enabled->Pixel(x, y), Grid->PaintBuffer().Pixel(x, y));
  Grid->SetEnabled(false);
  Grid->Invalidate();
  const auto disabled = Shot();
  // A prime-time cell: yellow's grey level (30 % red, 59 % green, 11 % blue), halfway to
  // the face colour.
  const host::TRect r = Grid->CellRect(1, 8);
  const int grey = (255 * 30 + 255 * 59) / 100;
  const std::uint32_t half = (grey + 0xD4) / 2 << 16 | (grey + 0xD0) / 2 << 8 | (grey + 0xC8) / 2;
  EXPECT_EQ(Px(disabled, r.Left + 5, r.Top + 5), half);
  EXPECT_TRUE(host::test::MatchesGolden(*disabled, "days/disabled-grid", 0));
}

// A partial repaint (a strip the window system uncovered) copies that strip from the
// paint buffer and draws nothing; a full repaint draws again.
TEST_F(GridPaint, APartialRepaintIsServedFromTheBuffer) {
  Place(260, 130);
  AddCols({{"A", Day}, {"B", Day}});
  int cells = 0;
  Grid->OnDrawDataCell = [&](TObject*, host::TCanvas*, host::TRect, int, int) { ++cells; };
  Shot();
  ASSERT_GT(cells, 0);
  // Something drawn on the screen outside the paint cycle, over the whole grid.
  host::TCanvas& screen = Grid->Canvas();
  screen.Brush().SetColor(host::clRed);
  screen.FillRect(host::Rect(0, 0, 260, 130));
  cells = 0;
  Grid->InvalidateRect(host::Rect(100, 40, 140, 70));
  const auto shot = Shot();
  EXPECT_EQ(cells, 0) << "served from the buffer";
  for (int y = 40; y < 70; ++y)
    for (int x = 100; x < 140; ++x) ASSERT_EQ(shot->Pixel(x, y), Grid->PaintBuffer().Pixel(x, y));
  EXPECT_EQ(Px(shot, 99, 40), 0xFF0000u) << "outside the repainted strip";
  EXPECT_EQ(Px(shot, 140, 69), 0xFF0000u);
  Grid->Invalidate();
  EXPECT_EQ(Px(Shot(), 99, 40), Grid->PaintBuffer().Pixel(99, 40));
  EXPECT_GT(cells, 0);
}

// A full repaint draws every pixel of the buffer again, whatever the last one left there:
// with the prime-time rows cut at the top, at the bottom or not shown at all, and the
// columns scrolled.
TEST_F(GridPaint, AFullRepaintDependsOnNothingLeftInTheBuffer) {
  Place(260, 130);
  Put("a", "A", Day, At(9, 0), Day, At(10, 30), "Planning");
  Put("b", "C", Day, At(16, 0), Day, At(18, 0), "Review");
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}, {"D", Day}});
  Grid->SetGranularity(60);
  Grid->SetRowHeight(20);
  for (TKORVADaysCol* c : {Grid->Cols()->Items(0), Grid->Cols()->Items(1), Grid->Cols()->Items(2),
                           Grid->Cols()->Items(3)})
    c->SetWidth(70);
  struct TCase {
    int TopRow, LeftCol;
  } cases[] = {{7, 0}, {10, 0}, {15, 1}, {19, 2}, {0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.TopRow) + ", " + std::to_string(c.LeftCol));
    Grid->SetTopRow(c.TopRow);
    Grid->SetLeftCol(c.LeftCol);
    Shot();
    host::TBitmap first;
    first.Assign(&Grid->PaintBuffer());
    ExpectRepaintOverFuchsia(first);
  }
}

// What an owner-draw handler leaves set on the canvas (a clip narrowed to one pixel, other
// pen, brush and font) reaches nothing the grid draws after it: with every event handled
// that way, plain and ruler row headers alike, the grid draws over a buffer filled with
// another colour exactly what it draws without handlers.
TEST_F(GridPaint, WhatAnOwnerDrawHandlerLeavesSetReachesNothingDrawnAfterIt) {
  Place(260, 160);
  Put("a", "A", Day, At(9, 0), Day, At(10, 30), "Planning");
  AddCols({{"A", Day}, {"B", Day}});
  Grid->SetGrouping(grDate);
  Grid->SetGranularity(30);
  Grid->SetRowHeight(20);
  Grid->SetTopRow(17);
  Grid->SetSelAppt(Appt("a"));
  std::map<std::string, int> calls;
  bool on = false;
  auto leave = [&](const char* Event, host::TCanvas* C) {
    if (!on) return;
    ++calls[Event];
    C->IntersectClipRect(host::Rect(0, 0, 1, 1));
    C->Pen().SetColor(host::clRed);
    C->Pen().SetWidth(5);
    C->Brush().SetColor(host::clLime);
    C->Font().SetSize(30);
  };
  auto hdr = [&](const char* E) {
    return [=](TObject*, host::TCanvas* C, host::TRect, int, bool) { leave(E, C); };
  };
  Grid->OnDrawColHdr = hdr("col");
  Grid->OnDrawGroupHdr = hdr("group");
  Grid->OnDrawRowHdr = hdr("row");
  Grid->OnDrawMajorRowHdr = hdr("major");
  Grid->OnDrawMinorRowHdr = hdr("minor");
  Grid->OnDrawCorner = [&](TObject*, host::TCanvas* C, host::TRect, TKORVADaysCorner) {
    leave("corner", C);
  };
  Grid->OnDrawDataCell = [&](TObject*, host::TCanvas* C, host::TRect, int, int) {
    leave("cell", C);
  };
  Grid->OnDrawAppt = [&](TObject*, host::TCanvas* C, host::TRect, TKORVAAppt*, bool) {
    leave("appt", C);
  };
  Grid->OnDrawApptBar = [&](TObject*, host::TCanvas* C, TKORVAAppt*, int, host::TRect,
                            host::TRect) { leave("bar", C); };
  Grid->OnDrawGrabHandle = [&](TObject*, host::TCanvas* C, host::TRect, TKORVAAppt*, bool) {
    leave("handle", C);
  };
  for (TRowHdrType type : {rhGrid, rhFancy}) {
    SCOPED_TRACE(type == rhGrid ? "plain row headers" : "ruler");
    on = false;
    Grid->SetRowHdrType(type);
    Grid->Invalidate();
    Shot();
    host::TBitmap plain;
    plain.Assign(&Grid->PaintBuffer());
    on = true;
    ExpectRepaintOverFuchsia(plain);
  }
  for (const char* e :
       {"col", "group", "row", "major", "minor", "corner", "cell", "appt", "bar", "handle"})
    EXPECT_GT(calls[e], 0) << e;
}

// At design time the cells, headers and selection are drawn, the appointments are not.
TEST_F(GridPaint, NoAppointmentsAtDesignTime) {
  Place(260, 130);
  Put("a", "A", Day, At(8, 0), Day, At(12, 0), "Planning");
  AddCols({{"A", Day}});
  Grid->SetGranularity(60);
  Grid->SetRowHeight(20);
  Grid->SetTopRow(8);
  Grid->SetSelStart({0, 10});
  Grid->SelCellAttr()->SetStyle(scsSolid);
  const host::TRect block = Grid->GetApptRect(0, Appt("a"));
  EXPECT_EQ(Px(Shot(), block.Left + 10, block.Top + 30), 0x00FF00u);
  Grid->SetDesigning(true, false);
  Grid->Invalidate();
  const auto shot = Shot();
  EXPECT_EQ(Px(shot, block.Left + 10, block.Top + 30), Yellow) << "prime time, no block";
  EXPECT_EQ(Px(shot, block.Left + 10, Grid->CellRect(0, 10).Top + 5), Blue);
}

// The tallest wrapped title over every column, also one scrolled out of view.
TEST_F(GridPaint, TheTallestColumnTitle) {
  Place(75 + 2 * 80, 130);
  Grid->SetAutoSizeCols(false);
  std::map<std::string, std::string> titles;
  Grid->OnUpdateColTitles = [&](TObject*, TKORVADaysCol* Col, std::string&, std::string& Title) {
    Title = titles[Col->SchedName()];
  };
  titles = {{"A", "Ann"}, {"B", "Bob"}, {"C", "Cy"}};
  AddCols({{"A", Day}, {"B", Day}, {"C", Day}});
  for (int i = 0; i < 3; ++i) Col(i)->SetWidth(80);
  host::TCanvas& canvas = Grid->Canvas();
  canvas.Font().Assign(Grid->HdrAttr()->Font());
  const int line = canvas.TextHeight("Ay");
  EXPECT_EQ(Grid->GetTallestColTitle(canvas), line);
  titles["C"] = "a very long title of three lines";
  Col(2)->UpdateTitles();
  ASSERT_LT(Grid->RightCol(), 2);
  EXPECT_EQ(Grid->GetTallestColTitle(canvas), 3 * line);
  Grid->Cols()->Clear();
  EXPECT_EQ(Grid->GetTallestColTitle(canvas), 0);
}

} // namespace
} // namespace korva::test
