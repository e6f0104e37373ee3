// What a page raises while it is drawn: every owner-draw event (after the printer's own
// drawing, with Selected false, in printer pixels), the appointment progress with its
// counter over the whole document, an abort from the progress handler, and a printer at
// design time, which draws no appointments.
#include "PagePaintUtil.h"

#include <map>
#include <utility>

namespace korva::test {
namespace {

using host::Rect;
using host::TRect;

// Two columns, 12 hour rows to a page (two pages down the day), Ann's two appointments
// in the morning and Bob's running over noon onto the second page.
class PageEvents : public PagePaint {
protected:
  void SetUp() override {
    PagePaint::SetUp();
    Put("a1", "Ann", Day, At(8, 0), Day, At(9, 0));
    Put("a2", "Ann", Day, At(8, 30), Day, At(10, 0));
    Put("b1", "Bob", Day, At(11, 0), Day, At(13, 0));
    GiveLook();
    Printer->SetGranularity(60);
    Printer->SetGrouping(grDate);
    Printer->DaysPageLayout()->SetRowsPerPage(12);
    Printer->DaysPageLayout()->SetAlwaysShowColHdr(true);
    PrintCols({"Ann", "Bob"});
  }
  /// Counts each event by name and page; every one must come with Selected false and
  /// while the printer measures in pixels.
  void CountEvents() {
    auto hdr = [this](const char* Name) {
      return [this, Name](TObject* Sender, host::TCanvas* C, TRect, int, bool Selected) {
        Seen(Name, Sender, C);
        EXPECT_FALSE(Selected) << Name;
      };
    };
    Printer->OnDrawGroupHdr = hdr("group");
    Printer->OnDrawColHdr = hdr("column");
    Printer->OnDrawRowHdr = hdr("row");
    Printer->OnDrawMinorRowHdr = hdr("minor");
    Printer->OnDrawMajorRowHdr = hdr("major");
    Printer->OnDrawCorner = [this](TObject* S, host::TCanvas* C, TRect R, TKORVADaysCorner Corner) {
      Seen("corner", S, C);
      EXPECT_EQ(Corner, agcTopLeft);
      EXPECT_EQ(R, Rect(0, 0, 72, 38));
    };
    Printer->OnDrawDataCell = [this](TObject* S, host::TCanvas* C, TRect, int, int) {
      Seen("cell", S, C);
    };
    Printer->OnDrawAppt = [this](TObject* S, host::TCanvas* C, TRect R, TKORVAAppt*,
                                 bool Selected) {
      Seen("appt", S, C);
      EXPECT_FALSE(Selected);
      EXPECT_EQ(R.Left, 0) << "in the block's own coordinates";
      EXPECT_EQ(R.Top, 0);
    };
    Printer->OnDrawApptBar = [this](TObject* S, host::TCanvas* C, TKORVAAppt*, int, TRect, TRect) {
      Seen("bar", S, C);
    };
    Printer->OnDrawBody = [this](TObject*, host::TCanvas&, TRect, int PageNum) {
      EXPECT_EQ(Printer->Measure(), pmInches) << "the body handler runs in the application's";
      Page = PageNum + 1;
    };
  }
  void Seen(const char* Name, TObject* Sender, host::TCanvas* Canvas) {
    EXPECT_EQ(Sender, Printer);
    EXPECT_NE(Canvas, nullptr);
    EXPECT_EQ(Printer->Measure(), pmPixels) << Name;
    ++Counts[{Name, Page}];
  }
  int Count(const char* Name, int PageNum) const {
    const auto it = Counts.find({Name, PageNum});
    return it == Counts.end() ? 0 : it->second;
  }

  std::map<std::pair<std::string, int>, int> Counts;
  int Page = 1;
};

TEST_F(PageEvents, EveryElementRaisesItsEventAfterItIsDrawn) {
  struct TCase {
    TRowHdrType RowHdr;
    const char* Name;
    int Page1, Page2;
  } cases[] = {
      {rhGrid, "corner", 1, 1}, {rhGrid, "group", 1, 1},    {rhGrid, "column", 2, 2},
      {rhGrid, "row", 12, 12},  {rhGrid, "minor", 0, 0},    {rhGrid, "major", 0, 0},
      {rhGrid, "cell", 24, 24}, {rhGrid, "appt", 3, 1},     {rhGrid, "bar", 3, 1},
      {rhFancy, "row", 0, 0},   {rhFancy, "minor", 12, 12}, {rhFancy, "major", 0, 0},
  };
  for (TRowHdrType type : {rhGrid, rhFancy}) {
    Printer->SetRowHdrType(type);
    Counts.clear();
    Page = 1;
    CountEvents();
    Printer->SetMeasure(pmInches);
    Printer->Prepare();
    Printer->FreeDoc();
    Printer->SetMeasure(pmPixels);
    for (const TCase& c : cases) {
      if (c.RowHdr != type) continue;
      EXPECT_EQ(Count(c.Name, 1), c.Page1) << c.Name << " on page 1";
      EXPECT_EQ(Count(c.Name, 2), c.Page2) << c.Name << " on page 2";
    }
  }
}

// The counter runs over the whole document: the first page reports 0 of the total and
// then each block it draws; a later page starts from there, so a block drawn on two
// pages counts twice and the count can pass the total. A page that draws nothing
// reports nothing.
TEST_F(PageEvents, ProgressCountsTheBlocksDrawnOverTheWholeDocument) {
  struct TCase {
    const char* What;
    std::vector<std::string> Resources;
    std::vector<std::pair<int, int>> Reports;
  } cases[] = {
      {"all on page 1", {"Ann"}, {{0, 2}, {1, 2}, {2, 2}}},
      {"one on both pages", {"Ann", "Bob"}, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
  };
  for (const TCase& c : cases) {
    Printer->Cols()->Clear();
    PrintCols(c.Resources);
    std::vector<std::pair<int, int>> reports;
    Printer->OnApptProgress = [&](TObject* Sender, int Current, int Total) {
      EXPECT_EQ(Sender, Printer);
      reports.emplace_back(Current, Total);
    };
    Printer->Prepare();
    EXPECT_EQ(reports, c.Reports) << c.What;
    Printer->FreeDoc();
  }
}

// A progress display that aborts the document: no further block is drawn, the remaining
// pages are left out and the document stays unfinished.
TEST_F(PageEvents, AbortingFromTheProgressHandlerStopsTheDrawing) {
  int blocks = 0, cells = 0;
  Printer->OnDrawAppt = [&](TObject*, host::TCanvas*, TRect, TKORVAAppt*, bool) { ++blocks; };
  Printer->OnDrawDataCell = [&](TObject*, host::TCanvas*, TRect, int, int) { ++cells; };
  Printer->OnApptProgress = [&](TObject*, int Current, int) {
    if (Current == 1) Printer->AbortPrint();
  };
  Printer->Prepare();
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(cells, 24) << "the cells of the first page only";
  EXPECT_EQ(Printer->State(), spsCreating);
}

// At design time the pages show their cells and headers but no appointments.
TEST_F(PageEvents, AtDesignTimeNoAppointmentIsDrawn) {
  Printer->SetDesigning(true);
  int blocks = 0, cells = 0, progress = 0;
  Printer->OnDrawAppt = [&](TObject*, host::TCanvas*, TRect, TKORVAAppt*, bool) { ++blocks; };
  Printer->OnDrawDataCell = [&](TObject*, host::TCanvas*, TRect, int, int) { ++cells; };
  Printer->OnApptProgress = [&](TObject*, int, int) { ++progress; };
  Printer->Prepare();
  EXPECT_EQ(blocks, 0);
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(cells, 48);
  const auto page = PagePicture(0);
  EXPECT_NE(page->Pixel(150, 38 + 8 * 21 + 10), 0x00FF00u) << "no lime block at 08:00";
}

} // namespace
} // namespace korva::test
