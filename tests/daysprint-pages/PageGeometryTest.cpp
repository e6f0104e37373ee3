// Where the printer puts things on a page: cells and headers of pages with and without
// the headers, a group that runs on over a page's edge, a block split between two pages,
// the ruler's hour labels at page breaks, and the pictures that fit into a block.
#include "PagePaintUtil.h"

#include "host/graphics/ImageList.h"

#include <cstdint>
#include <tuple>

namespace korva::test {
namespace {

using host::Rect;
using host::TRect;

// Four columns on 4 x 3 inch pages at 100 dpi: row header 72, group band 18, column
// header 20; 8 rows a page, 2 columns a page, each header only on the first band.
class PageGeometry : public PagePaint {
protected:
  void SetUp() override {
    PagePaint::SetUp();
    GiveLook();
    Printer->SetGrouping(grDate);
    Printer->DaysPageLayout()->SetRowsPerPage(8);
    Printer->DaysPageLayout()->SetColsPerPage(2);
    PrintCols({"Ann", "Bob", "Cy", "Dee"});
  }
};

TEST_F(PageGeometry, CellsAndHeadersOfPagesWithAndWithoutTheHeaders) {
  Printer->CalcPageInfo();
  // Page 1: rows 0-7 of columns 0-1 with both headers (rows 32 high, columns 164 wide);
  // page 2: rows 8-15 without the column header (rows 37 high, from y 0); page 7: rows
  // 0-7 of columns 2-3 without the row header (columns 200 wide, from x 0).
  struct TCase {
    int Page, Col, Row;
    TRect Expected;
  } cases[] = {
      {1, -1, -1, Rect(0, 0, 72, 38)},
      {1, -1, 0, Rect(0, 38, 72, 70)},
      {1, -1, 8, {}},
      {1, 0, -1, Rect(72, 18, 236, 38)},
      {1, 1, 3, Rect(236, 134, 400, 166)},
      {1, 2, 0, {}},
      {1, 0, -2, Rect(72, 0, 400, 18)},
      {1, 1, 8, {}},
      {2, -1, -1, {}},
      {2, -1, 8, Rect(0, 0, 72, 37)},
      {2, 0, -1, {}},
      {2, 0, -2, {}},
      {2, 1, 9, Rect(236, 37, 400, 74)},
      {7, -1, -1, {}},
      {7, -1, 0, {}},
      {7, 2, -1, Rect(0, 18, 200, 38)},
      {7, 3, 0, Rect(200, 38, 400, 70)},
      {7, 2, -2, Rect(0, 0, 400, 18)},
      {7, 1, 0, {}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Printer->CellRect(c.Col, c.Row, Printer->GetPageInfo(c.Page)), c.Expected)
        << "page " << c.Page << ", column " << c.Col << ", row " << c.Row;
  // The whole group of one date, from where it began on an earlier page.
  EXPECT_EQ(Printer->VirtualGroupHdrRect(3, Printer->GetPageInfo(7)), Rect(-400, 0, 400, 18));
}

// "Team A" spans columns 0-2 and so runs on over the edge of the first band: each page
// draws it once, by its first column on the page, over the whole group, with its title
// centred over all three columns (on the second band that is far off to the left, so
// the part shown there carries no text).
TEST_F(PageGeometry, AGroupRunningOnOverThePageEdgeIsDrawnOverAllItsColumns) {
  Printer->SetGrouping(grCustom);
  for (int i = 0; i < 4; ++i) Printer->Cols()->Items(i)->SetGroupTitle(i < 3 ? "Team A" : "B");
  std::vector<std::tuple<int, TRect, int, bool>> drawn; // page, rectangle, column, selected
  int page = 1; // the page being drawn: its body handler runs last
  Printer->OnDrawBody = [&](TObject*, host::TCanvas&, TRect, int PageNum) { page = PageNum + 1; };
  Printer->OnDrawGroupHdr = [&](TObject*, host::TCanvas*, TRect R, int Index, bool Selected) {
    drawn.emplace_back(page, R, Index, Selected);
  };
  Printer->Prepare();
  using T = std::tuple<int, TRect, int, bool>;
  // Pages 2 to 6 have no group band; page 7 shows columns 2 and 3.
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0], (T{1, Rect(72, 0, 564, 18), 0, false}));
  EXPECT_EQ(drawn[1], (T{7, Rect(-400, 0, 200, 18), 2, false}));
  EXPECT_EQ(drawn[2], (T{7, Rect(200, 0, 400, 18), 3, false}));

  const auto first = PagePicture(0);
  const auto seventh = PagePicture(6);
  int dark = 0;
  for (int x = 290; x < 350; ++x)
    for (int y = 3; y < 15; ++y) dark += (first->Pixel(x, y) & 0x808080) == 0;
  EXPECT_GT(dark, 20) << "the title, centred at x 318";
  const host::TColor face = seventh->Pixel(100, 8);
  for (int x = 2; x < 196; ++x)
    for (int y = 2; y < 16; ++y) ASSERT_EQ(seventh->Pixel(x, y), face) << x << ", " << y;
}

// With a left margin, a group that began on an earlier page still stops at the body's
// edge: nothing is drawn into the margin.
TEST_F(PageGeometry, NothingIsDrawnIntoTheMargins) {
  Printer->PageLayout()->SetMarginLeft(40);
  Printer->Prepare();
  const auto seventh = PagePicture(6);
  ASSERT_LT(Printer->VirtualGroupHdrRect(2, Printer->GetPageInfo(7)).Left, 0);
  for (int y = 0; y < seventh->Height(); ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(seventh->Pixel(x, y), 0xFFFFFFu) << x << ", " << y;
  EXPECT_NE(seventh->Pixel(45, 8), 0xFFFFFFu) << "the group header inside the body";
}

// 10:00 to 14:00 with the pages split at 12:00 (half-hour rows, 24 of 11 pixels to a page
// below a column header 36 high on every page): the block is drawn on both pages, on the first from
// its start to the bottom of the data area and on the second from the top of the data area to its
// end, in the same sub-column (the second of two beside the 09:00 appointment).
TEST_F(PagePaint, ABlockSplitByAPageBreakIsDrawnOnBothPagesInItsSubColumn) {
  Put("early", "Ann", Day, At(9, 0), Day, At(13, 0), "Early");
  Put("split", "Ann", Day, At(10, 0), Day, At(14, 0), "Split");
  GiveLook();
  Printer->SetShowText(false);
  Printer->SetRowHdrWidth(40);
  Printer->SetColHdrHeight(36);
  Printer->DaysPageLayout()->SetRowsPerPage(24);
  Printer->DaysPageLayout()->SetAlwaysShowColHdr(true);
  PrintCols({"Ann"});
  Appt("early")->SetColor(0x00C000);
  Appt("split")->SetColor(0xC00000);
  Printer->Prepare();
  ASSERT_EQ(Printer->GetPageCount(), 2);
  const TKORVADaysPageInfo& p1 = Printer->GetPageInfo(1);
  const TKORVADaysPageInfo& p2 = Printer->GetPageInfo(2);
  ASSERT_EQ(p1.LastRow, 23);
  ASSERT_EQ(p1.RowHeight, 11);
  // Virtual rows: 10:00 is row 20, 14:00 the end of row 27.
  EXPECT_EQ(Printer->GetApptRect(0, Appt("split"), p1), Rect(220, 256, 397, 344));
  EXPECT_EQ(Printer->GetApptRect(0, Appt("split"), p2), Rect(220, -8, 397, 80));
  const auto a = PagePicture(0), b = PagePicture(1);
  const std::uint32_t split = 0x0000C0, early = 0x00C000; // as 0x00RRGGBB
  const int x = 300; // inside the split block's sub-column, right of its bar
  EXPECT_NE(a->Pixel(x, 252), split) << "before its start";
  EXPECT_EQ(a->Pixel(x, 260), split);
  EXPECT_EQ(a->Pixel(x, 299), split) << "down to the bottom of the data area";
  EXPECT_EQ(b->Pixel(x, 37), split) << "from the top of the data area on page 2";
  EXPECT_EQ(b->Pixel(x, 78), split);
  EXPECT_NE(b->Pixel(x, 81), split) << "ends at 14:00";
  EXPECT_EQ(a->Pixel(130, 240), early) << "the 09:00 appointment keeps the first sub-column";
  EXPECT_EQ(b->Pixel(130, 50), early);
}

// Quarter-hour rows: which hours get a label on which page, and where. An hour is
// labelled on the page where it ends, over its rows on that page; an hour that runs on
// past the page gets a label rectangle with bottom -1 (nothing shows); an hour whose only
// row on a page is the page's first gets no label there. The label of the last hour of a
// page with the column header reaches down to the bottom of that hour's last row.
TEST_F(PagePaint, RulerHourLabelsAtPageBreaks) {
  GiveLook();
  Printer->SetGranularity(15);
  Printer->SetRowHdrType(rhFancy);
  PrintCols({"Ann"});
  struct TLabel {
    int Index, Top, Bottom;
    bool operator==(const TLabel&) const = default;
  };
  struct TCase {
    int RowsPerPage;
    int Page;
    std::vector<TLabel> Labels;
  } cases[] = {
      // Rows 0-5, 46 high from y 20: hour 0 on rows 0-3; hour 1 (rows 4-7) runs on.
      {6, 1, {{3, 20, 203}, {4, 204, -1}}},
      // Rows 6-11, 50 high from y 0: hour 1 ends on rows 6-7; hour 2 (rows 8-11) whole.
      {6, 2, {{7, 0, 99}, {10, 100, 299}}},
      // Rows 0-7, 35 high: hour 1 ends with the page, its label down to y 299.
      {8, 1, {{3, 20, 159}, {6, 160, 299}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.RowsPerPage << " rows a page, page " << c.Page);
    Printer->DaysPageLayout()->SetRowsPerPage(c.RowsPerPage);
    std::vector<TLabel> labels;
    int page = 1;
    Printer->OnDrawBody = [&](TObject*, host::TCanvas&, TRect, int PageNum) { page = PageNum + 1; };
    Printer->OnDrawMajorRowHdr = [&](TObject*, host::TCanvas*, TRect R, int Index, bool Selected) {
      EXPECT_FALSE(Selected);
      EXPECT_EQ(R.Left, 0);
      EXPECT_LT(R.Right, 72) << "the minute ticks stay clear";
      if (page == c.Page) labels.push_back({Index, R.Top, R.Bottom});
    };
    Printer->Prepare();
    EXPECT_EQ(labels, c.Labels);
    Printer->FreeDoc();
  }
}

// Pictures of 14 x 14 screen pixels, 14 printer pixels at 100 dpi, laid out 16 apart
// (the width and 2) and, once filtered, 18 apart; the line is 18 high.
TEST_F(PagePaint, PicturesThatFitABlock) {
  auto images = std::make_unique<host::TCustomImageList>(nullptr);
  images->SetSize(14, 14);
  struct TCase {
    const char* What;
    bool AllOrNone, WholeOnly;
    TRect Text;
    std::vector<int> Lefts;
    int Height;
  } cases[] = {
      {"all fit", false, true, Rect(0, 0, 100, 40), {0, 18, 34}, 18},
      {"the third is cut at the right", false, true, Rect(0, 0, 40, 40), {0, 18}, 18},
      {"cut at the right, but whole pictures are not asked for",
       false,
       false,
       Rect(0, 0, 40, 40),
       {0, 18, 34},
       18},
      {"cut at the bottom", false, false, Rect(0, 0, 100, 16), {}, 0},
      {"the last is cut and it is all or none", true, false, Rect(0, 0, 45, 40), {}, 0},
      {"all or none, and all fit", true, false, Rect(0, 0, 47, 40), {0, 18, 34}, 18},
  };
  for (const TCase& c : cases) {
    Printer->Thresholds()->SetPicsAllOrNone(c.AllOrNone);
    Printer->Thresholds()->SetWholePicsOnly(c.WholeOnly);
    TDrawPicList list;
    for (int i = 0; i < 3; ++i) list.push_back({images.get(), i, c.Text.Left + 16 * i, c.Text.Top});
    int height = -1;
    Printer->FilterPicDrawList(c.Text, list, height);
    std::vector<int> lefts;
    for (const TDrawPicInfo& p : list) lefts.push_back(p.Left);
    EXPECT_EQ(lefts, c.Lefts) << c.What;
    EXPECT_EQ(height, c.Height) << c.What;
  }
  TDrawPicList none;
  int height = -1;
  Printer->Thresholds()->SetPicsAllOrNone(true);
  Printer->FilterPicDrawList(Rect(0, 0, 10, 10), none, height);
  EXPECT_EQ(height, 0) << "a block without pictures is not affected";
}

// At 192 dpi a screen pixel is two printer pixels: the I-beam's serifs are 4 pixels
// high, its stem 4 pixels wide on a bar wider than 5 screen pixels (10 printer pixels) and
// 2 pixels on a narrower one, as the grid draws them.
class HighResolution : public PagePaint {
protected:
  host::TPageSetup PageSetup() const override { return Sheet(200, 150, 192); }
};

TEST_F(HighResolution, TimeStampPensAreAsWideAsOnScreen) {
  ASSERT_EQ(Printer->ScreenToPrinter(2, true), 4);
  struct TCase {
    int BarWidth, Stem;
  } cases[] = {{12, 4}, {10, 2}, {5, 2}};
  for (const TCase& c : cases) {
    Printer->ApptBar()->SetWidth(c.BarWidth);
    host::TBitmap b(20, 60);
    b.Canvas().Brush().SetColor(host::clWhite);
    b.Canvas().FillRect(Rect(0, 0, 20, 60));
    Printer->DrawTimeStamp(b.Canvas(), Rect(0, 10, 12, 50));
    const std::uint32_t silver = 0xC0C0C0;
    auto count = [&](int X0, int Y0, int DX, int DY, int N) {
      int n = 0;
      for (int i = 0; i < N; ++i) n += b.Pixel(X0 + i * DX, Y0 + i * DY) == silver;
      return n;
    };
    EXPECT_EQ(count(0, 30, 1, 0, 20), c.Stem) << "stem across, bar " << c.BarWidth;
    EXPECT_EQ(count(3, 0, 0, 1, 25), 4) << "top serif down, bar " << c.BarWidth;
  }
}

} // namespace
} // namespace korva::test
