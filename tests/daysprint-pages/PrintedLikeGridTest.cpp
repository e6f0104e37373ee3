// What a user prints shows what the grid shows: a day printed at screen resolution with
// the grid's settings puts every appointment into the same column, the same rows and the
// same place beside its neighbours as the grid's own picture does. Both pictures are read
// the same way: each appointment has a colour of its own, its block is found by that
// colour and mapped back to columns and rows by each picture's geometry.
#include "PagePaintUtil.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace korva::test {
namespace {

using host::TRect;

/// A TColor ($00BBGGRR) as a bitmap pixel (0x00RRGGBB).
std::uint32_t PixelOf(TColor C) {
  return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

/// The box of every pixel of each of Colors in Picture.
std::map<std::uint32_t, TRect> Boxes(const host::TBitmap& Picture,
                                     const std::vector<std::uint32_t>& Colors) {
  std::map<std::uint32_t, TRect> boxes;
  for (int y = 0; y < Picture.Height(); ++y)
    for (int x = 0; x < Picture.Width(); ++x) {
      const std::uint32_t p = Picture.Pixel(x, y);
      if (std::find(Colors.begin(), Colors.end(), p) == Colors.end()) continue;
      auto [it, fresh] = boxes.try_emplace(p, host::Rect(x, y, x + 1, y + 1));
      if (fresh) continue;
      TRect& b = it->second;
      b = host::Rect(std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x + 1),
                     std::max(b.Bottom, y + 1));
    }
  return boxes;
}

/// Where a block lies in day-view terms: its column, its first and last row, and the
/// centre of its box across the column (0 at the column's left edge, 1 at its right).
struct TLanding {
  int Col = -1, FirstRow = -1, LastRow = -1;
  double Across = -1;
};

class PrintedLikeGrid : public PagePaint {
protected:
  // A4 at the screen's resolution: a printed pixel is a screen pixel.
  host::TPageSetup PageSetup() const override {
    return host::TPageSetup::Make(host::PaperA4(), host::Screen().PixelsPerInch());
  }
};

TEST_F(PrintedLikeGrid, ADayPrintedAtScreenResolutionLandsAsTheGridShowsIt) {
  struct TAppt {
    const char* ID;
    const char* Resource;
    double Start, End;
    TColor Color;
  } appts[] = {
      {"a1", "Ann", At(8, 0), At(9, 30), 0x3060C0},   {"a2", "Ann", At(8, 30), At(10, 0), 0x30C060},
      {"a3", "Ann", At(9, 0), At(9, 30), 0xC06030},   {"a4", "Ann", At(11, 0), At(12, 0), 0x30C0C0},
      {"b1", "Bob", At(8, 15), At(10, 45), 0xC030C0}, {"b2", "Bob", At(10, 0), At(11, 0), 0x406080},
      {"c1", "Cy", At(10, 30), At(12, 30), 0x804060},
  };
  std::vector<std::uint32_t> colors;
  for (const TAppt& a : appts) {
    Put(a.ID, a.Resource, Day, a.Start, Day, a.End, std::string("Appointment ") + a.ID);
    colors.push_back(PixelOf(a.Color));
  }
  // The grid: 08:00 to 13:00 in view, ten whole rows.
  host::TForm* f = NewForm(0, 0, 600, 280);
  Grid->SetParent(f);
  Grid->SetBounds(0, 0, 600, 280);
  Grid->SetServer(Server);
  Grid->Template()->CompNames()->SetText("Ann\nBob\nCy\n");
  Grid->Template()->SetCompDate(Day);
  Grid->Template()->SetActiveTemplate(agtComparative);
  Grid->SetTopRow(16);
  for (const TAppt& a : appts) Appt(a.ID)->SetColor(a.Color);
  Pump();
  ASSERT_EQ(Grid->BottomRow(), 25);
  const host::TBitmap& screen = Grid->PaintBuffer();

  // The printer: the grid's settings and columns, the whole day on one page.
  Printer->SetProperties(Grid);
  Printer->SetCols(Grid->Cols());
  Printer->Prepare();
  ASSERT_EQ(Printer->GetPageCount(), 1);
  const TKORVADaysPageInfo& page = Printer->GetPageInfo(1);
  ASSERT_EQ(page.LastRow, 47);
  ASSERT_EQ(page.LastCol, 2);
  const auto paper = PagePicture(0);

  const auto onScreen = Boxes(screen, colors);
  const auto onPaper = Boxes(*paper, colors);
  const int h = Printer->CalcGroupColHdrsHeight(), l0 = Printer->RowHdrWidth();
  for (std::size_t i = 0; i < std::size(appts); ++i) {
    SCOPED_TRACE(appts[i].ID);
    ASSERT_TRUE(onScreen.count(colors[i])) << "on screen";
    ASSERT_TRUE(onPaper.count(colors[i])) << "on paper";
    const TRect s = onScreen.at(colors[i]), p = onPaper.at(colors[i]);
    TLanding g, q;
    const TKORVADaysCoord top = Grid->PtToCell(s.Left, s.Top);
    const TKORVADaysCoord bottom = Grid->PtToCell(s.Left, s.Bottom - 1);
    g.Col = top.Col;
    g.FirstRow = top.Row;
    g.LastRow = bottom.Row;
    const TRect cell = Grid->CellRect(g.Col, g.FirstRow);
    g.Across = ((s.Left + s.Right) / 2.0 - cell.Left) / cell.Width();
    q.Col = page.FirstCol + (p.Left - l0) / page.ColWidth;
    q.FirstRow = page.FirstRow + (p.Top - h) / page.RowHeight;
    q.LastRow = page.FirstRow + (p.Bottom - 1 - h) / page.RowHeight;
    q.Across =
        ((p.Left + p.Right) / 2.0 - (l0 + (q.Col - page.FirstCol) * page.ColWidth)) / page.ColWidth;
    EXPECT_EQ(q.Col, g.Col);
    EXPECT_EQ(q.FirstRow, g.FirstRow);
    EXPECT_EQ(q.LastRow, g.LastRow);
    EXPECT_NEAR(q.Across, g.Across, 0.03) << "the same place beside its neighbours";
  }
}

} // namespace
} // namespace korva::test
