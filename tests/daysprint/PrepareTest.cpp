// Prepare: the document made from the page division, what a failure or an abort leaves,
// and the settings drawn in printer pixels and put back exactly as they were.
#include "DaysPrinterFixture.h"

#include "host/stream/ClassInfo.h"
#include "host/stream/FormFile.h"

#include <stdexcept>

namespace korva::test {
namespace {

using Prepare = DaysPrinterTest;

TEST_F(Prepare, MakesOnePagePerPageInfoThenAddsHeadersAndFooters) {
  P->SetGranularity(60);
  P->DaysPageLayout()->SetRowsPerPage(8);
  P->DaysPageLayout()->SetColsPerPage(2);
  AddPrinterCols({{"A", Day}, {"B", Day}, {"C", Day}});
  std::vector<int> bodies, headers;
  P->OnDrawBody = [&](TObject*, host::TCanvas&, host::TRect, int Page) {
    EXPECT_EQ(P->Measure(), pmInches) << "the application's measure";
    bodies.push_back(Page);
  };
  P->OnDrawHeader = [&](TObject*, host::TCanvas&, host::TRect, int Page) {
    headers.push_back(Page);
  };
  P->Prepare();
  EXPECT_EQ(P->State(), spsFinished);
  EXPECT_EQ(P->GetPageCount(), 6) << "3 row bands by 2 column bands";
  EXPECT_EQ(P->PageInfoCount(), 6);
  EXPECT_EQ(bodies, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(headers, bodies);
  // Prepared again: the old document and division are discarded first.
  P->Prepare();
  EXPECT_EQ(P->GetPageCount(), 6);
}

TEST_F(Prepare, WithoutColumnsThereIsNoDataAndNoDocument) {
  P->SetGranularity(30);
  EXPECT_EQ(PrinterErrorOf([&] { P->Prepare(); }), "There is no data to print");
  EXPECT_EQ(P->State(), spsNoDoc);
  EXPECT_FALSE(P->PageInfoReady());
}

TEST_F(Prepare, AFailingPageDiscardsTheDocumentAndReachesTheCaller) {
  P->SetGranularity(60);
  P->DaysPageLayout()->SetRowsPerPage(8);
  AddPrinterCols({{"A", Day}});
  P->OnDrawBody = [](TObject*, host::TCanvas&, host::TRect, int Page) {
    if (Page == 2) throw std::runtime_error("page 2 failed");
  };
  EXPECT_THROW(P->Prepare(), std::runtime_error);
  EXPECT_EQ(P->State(), spsNoDoc);
  EXPECT_FALSE(P->PageInfoReady());
  EXPECT_EQ(P->Measure(), pmInches);
  P->OnDrawBody = nullptr;
  EXPECT_NO_THROW(P->Prepare()) << "nothing is left locked";
}

TEST_F(Prepare, AnAbortLeavesTheDocumentBeingCreated) {
  P->SetGranularity(60);
  P->DaysPageLayout()->SetRowsPerPage(8);
  AddPrinterCols({{"A", Day}});
  int drawn = 0;
  P->OnDrawBody = [&](TObject*, host::TCanvas&, host::TRect, int) {
    ++drawn;
    P->AbortPrint();
  };
  int headers = 0;
  P->OnDrawHeader = [&](TObject*, host::TCanvas&, host::TRect, int) { ++headers; };
  P->Prepare();
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(headers, 0);
  EXPECT_EQ(P->State(), spsCreating);
  EXPECT_EQ(P->GetPageCount(), 1);
}

// A printer that records, on every page, the length settings as drawing sees them (in
// pixels), and may fail while it draws.
class TProbePrinter : public TKORVADaysPrinter {
public:
  TProbePrinter(host::TNewKey Key, host::TComponent* Owner) : TKORVADaysPrinter(Key, Owner) {}
  std::vector<std::vector<int>> Seen;
  int FailOn = 0;

protected:
  void DrawBody(host::TCanvas& Canvas, const host::TRect& Rect, int PageNum) override {
    {
      TPixelScope pixels(*this);
      EXPECT_EQ(Measure(), pmPixels);
      Seen.push_back({RowHdrWidth(), ColHdrHeight(), MinColWidth(), ApptBar()->Width(),
                      Thresholds()->DetailWidth(), Cols()->Items(0)->Width(), GetBodyWidth(),
                      GetBodyHeight(), PageLayout()->HeaderHeight()});
      if (PageNum == FailOn) throw std::runtime_error("drawing failed");
    }
    TKORVADaysPrinter::DrawBody(Canvas, Rect, PageNum);
  }
};

// Written to form text to compare every setting at once.
const bool ProbeRegistered = [] {
  host::RegisterClass<TProbePrinter, TKORVADaysPrinter>();
  return true;
}();

// At 96 dpi 13 hundredths of an inch are 12.48 pixels: 12, which come back as 12.5, so
// 12 hundredths. Converted back and forth on every page, such a value would change.
TEST_F(Prepare, SettingsThatDoNotConvertBackExactlyStayAsTheyWere) {
  UsePrinter(host::TPageSetup::Make(host::PaperA4(), 96));
  host::Free(P);
  auto* probe = host::New<TProbePrinter>(nullptr);
  P = probe;
  ASSERT_NE(
      P->ConvertMeasure(P->ConvertMeasure(13, pmInches, pmPixels, true), pmPixels, pmInches, true),
      13);
  P->SetGranularity(60);
  P->DaysPageLayout()->SetRowsPerPage(6);
  P->Cols()->Add()->SetWidth(13);
  P->SetRowHdrWidth(13);
  P->SetColHdrHeight(13);
  P->SetMinColWidth(13);
  P->ApptBar()->SetWidth(13);
  P->Thresholds()->SetDetailWidth(13);
  P->PageLayout()->SetHeaderHeight(13);
  const std::string before = host::SaveComponentToString(*P);

  P->Prepare();
  ASSERT_EQ(probe->Seen.size(), 4u);
  for (const auto& page : probe->Seen) EXPECT_EQ(page, probe->Seen.front()) << "same pixels";
  EXPECT_EQ(probe->Seen.front()[0], 12);
  EXPECT_EQ(host::SaveComponentToString(*P), before) << "every value as it was";

  // Failing part way through a page, the values are put back all the same.
  P->FreeDoc();
  probe->FailOn = 3;
  EXPECT_THROW(P->Prepare(), std::runtime_error);
  EXPECT_EQ(P->Measure(), pmInches);
  EXPECT_EQ(host::SaveComponentToString(*P), before);
}

// The same through the real page drawing: owner-draw handlers read printer pixels, the
// same on every page, and a handler that fails leaves the measure and the values as the
// application set them.
TEST_F(Prepare, DrawingReadsTheSamePixelsOnEveryPageAndAFailurePutsThemBack) {
  UsePrinter(host::TPageSetup::Make(host::PaperA4(), 96));
  P->SetGranularity(60);
  P->DaysPageLayout()->SetRowsPerPage(6);
  P->DaysPageLayout()->SetAlwaysShowRowHdr(true);
  P->SetRowHdrWidth(13);
  P->SetColHdrHeight(13);
  AddPrinterCols({{"A", Day}});
  const std::string before = host::SaveComponentToString(*P);
  std::vector<std::pair<int, int>> seen; // (row header width, column header height) a page
  int failOn = 0;
  P->OnDrawDataCell = [&](TObject*, host::TCanvas*, host::TRect, int, int Row) {
    EXPECT_EQ(P->Measure(), pmPixels);
    if (Row % 6 == 0) seen.emplace_back(P->RowHdrWidth(), P->ColHdrHeight());
    if (Row == failOn) throw std::runtime_error("cell failed");
  };
  failOn = -1;
  P->Prepare();
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& page : seen) EXPECT_EQ(page, std::make_pair(12, 12));
  EXPECT_EQ(host::SaveComponentToString(*P), before);

  failOn = 13;
  EXPECT_THROW(P->Prepare(), std::runtime_error);
  EXPECT_EQ(P->State(), spsNoDoc);
  EXPECT_EQ(P->Measure(), pmInches);
  EXPECT_EQ(host::SaveComponentToString(*P), before);
}

} // namespace
} // namespace korva::test
