// The day printer's division of a day into pages: row bands down the day, column bands
// across, the headers on the first bands or on all, and the minimum sizes.
#include "DaysPrinterFixture.h"

namespace korva::test {
namespace {

using Pagination = DaysPrinterTest;

/// What a page info says, in one comparable line.
struct TPage {
  // Row and column numbers start at 0 and both ends are included, so 0 to 47 means 48 rows. Sizes
  // are compared in printer pixels, even in the cases that set the printer up in inches.
  int FirstRow, LastRow, RowHeight;
  bool ColHdr;
  int FirstCol, LastCol, ColWidth;
  bool RowHdr;
  bool operator==(const TPage&) const = default;
};

// GoogleTest prints the pages through this when a comparison fails, so a wrong division shows as
// readable bands.
std::ostream& operator<<(std::ostream& Out, const TPage& P) {
  return Out << "rows " << P.FirstRow << "-" << P.LastRow << " h" << P.RowHeight
             << (P.ColHdr ? " +colhdr" : "") << ", cols " << P.FirstCol << "-" << P.LastCol << " w"
             << P.ColWidth << (P.RowHdr ? " +rowhdr" : "");
}

// Page infos are numbered from 1, and each must carry the number it is fetched by. The printer
// must already be divided, since GetPageInfo raises otherwise.
std::vector<TPage> Pages(const TKORVADaysPrinter& P) {
  std::vector<TPage> pages;
  for (int n = 1; n <= P.PageInfoCount(); ++n) {
    const TKORVADaysPageInfo& i = P.GetPageInfo(n);
    EXPECT_EQ(i.PageNum, n);
    pages.push_back({i.FirstRow, i.LastRow, i.RowHeight, i.ShowColHdr, i.FirstCol, i.LastCol,
                     i.ColWidth, i.ShowRowHdr});
  }
  return pages;
}

struct TDivisionCase {
  const char* Name;
  int Cols;
  // Runs once the columns exist and the measure is pixels, just before CalcPageInfo.
  std::function<void(TKORVADaysPrinter&)> Set; // in pixels unless it says otherwise
  std::vector<TPage> Expected;
};

// The body is the whole Letter sheet at 600 dpi: 5100 x 6600 pixels.
TEST_F(Pagination, DividesTheDayIntoRowAndColumnBands) {
  const std::vector<TDivisionCase> cases = {
      {"the whole day on one page height",
       1,
       [](TKORVADaysPrinter& P) {
         // Half-hour rows make 48 a day, and 6600 div 48 = 137. The 24 pixels left over are not
         // handed out to any row.
         P.SetGranularity(30);
         P.SetMinRowHeight(1);
       },
       {{0, 47, 137, true, 0, 0, 5100, true}}},
      {"24 rows a page, the header on each: 4800 / 24 = 200",
       1,
       [](TKORVADaysPrinter& P) {
         P.SetGranularity(30);
         P.SetColHdrHeight(1800);
         P.DaysPageLayout()->SetRowsPerPage(24);
         P.DaysPageLayout()->SetAlwaysShowColHdr(true);
       },
       {{0, 23, 200, true, 0, 0, 5100, true}, {24, 47, 200, true, 0, 0, 5100, true}}},
      {"later row bands get the header's height as rows",
       1,
       [](TKORVADaysPrinter& P) {
         // 24 rows would be 4800 / 24 = 200 high, below the minimum, so the height becomes 300 and
         // fewer rows fit. The first band holds 4800 / 300 = 16 rows, a later one without the
         // header 6600 / 300 = 22, and the last takes the remaining 10.
         P.SetGranularity(30);
         P.SetColHdrHeight(1800);
         P.SetMinRowHeight(300);
         P.DaysPageLayout()->SetRowsPerPage(24);
       },
       {{0, 15, 300, true, 0, 0, 5100, true},
        {16, 37, 300, false, 0, 0, 5100, true},
        {38, 47, 300, false, 0, 0, 5100, true}}},
      {"RowsPerPage holds more rows where the division leaves room: 6600 div 6 = 1100",
       1,
       [](TKORVADaysPrinter& P) {
         // Minute rows make 1440 a day. 6600 div 1000 gives a height of 6, and the second band
         // keeps that height for its 340 rows instead of stretching them over the page.
         P.SetGranularity(1);
         P.DaysPageLayout()->SetRowsPerPage(1000);
       },
       {{0, 1099, 6, true, 0, 0, 5100, true}, {1100, 1439, 6, false, 0, 0, 5100, true}}},
      {"7 columns, 3 a page, the row header only on the first band",
       7,
       [](TKORVADaysPrinter& P) {
         // The first band has 5100 - 300 = 4800 pixels for three columns, 1600 each. Without the
         // row header later bands have 5100 / 3 = 1700, and the single column on the last band
         // keeps that width.
         P.SetGranularity(60);
         P.SetRowHdrWidth(300);
         P.DaysPageLayout()->SetColsPerPage(3);
       },
       {{0, 23, 275, true, 0, 2, 1600, true},
        {0, 23, 275, true, 3, 5, 1700, false},
        {0, 23, 275, true, 6, 6, 1700, false}}},
      {"7 columns, 3 a page, the row header on every band: the last as wide as the others",
       7,
       [](TKORVADaysPrinter& P) {
         P.SetGranularity(60);
         P.SetRowHdrWidth(300);
         P.DaysPageLayout()->SetColsPerPage(3);
         P.DaysPageLayout()->SetAlwaysShowRowHdr(true);
       },
       {{0, 23, 275, true, 0, 2, 1600, true},
        {0, 23, 275, true, 3, 5, 1600, true},
        {0, 23, 275, true, 6, 6, 1600, true}}},
      {"pages run down the day first, then across",
       3,
       [](TKORVADaysPrinter& P) {
         // The column band stays the same while the row bands advance. ShowColHdr follows the
         // first row band and ShowRowHdr the first column band, so the last page has neither.
         P.SetGranularity(60);
         P.DaysPageLayout()->SetRowsPerPage(12);
         P.DaysPageLayout()->SetColsPerPage(2);
       },
       {{0, 11, 550, true, 0, 1, 2550, true},
        {12, 23, 550, false, 0, 1, 2550, true},
        {0, 11, 550, true, 2, 2, 2550, false},
        {12, 23, 550, false, 2, 2, 2550, false}}},
      {"12 columns of at least 50 hundredths of an inch fill 3600 pixels at 600 dpi",
       12,
       [](TKORVADaysPrinter& P) {
         // The measure is set before the sizes, so that 250 and 50 count as hundredths of an inch.
         // With no ColsPerPage given, the minimum width decides how many columns fit: 3600 / 300 =
         // 12.
         P.SetMeasure(pmInches);
         P.SetGranularity(60);
         P.SetRowHdrWidth(250); // 1500 pixels
         P.SetMinColWidth(50);  // 300 pixels
       },
       {{0, 23, 275, true, 0, 11, 300, true}}},
      {"a 13th such column needs a second band",
       13,
       [](TKORVADaysPrinter& P) {
         // Thirteen columns would get 3600 div 13 = 276 pixels, under the minimum of 300. The one
         // carried over stays 300 wide although its band has room for twelve.
         P.SetMeasure(pmInches);
         P.SetGranularity(60);
         P.SetRowHdrWidth(250);
         P.SetMinColWidth(50);
         P.DaysPageLayout()->SetAlwaysShowRowHdr(true);
       },
       {{0, 23, 275, true, 0, 11, 300, true}, {0, 23, 275, true, 12, 12, 300, true}}},
      {"the group band counts into the header only while grouping",
       1,
       [](TKORVADaysPrinter& P) {
         // Both header bands come off the first page: (6600 - 600 - 600) / 12 = 450. The second
         // page shows neither, so its rows are 6600 / 12 = 550.
         P.SetGranularity(60);
         P.SetGroupHdrHeight(600);
         P.SetColHdrHeight(600);
         P.SetGrouping(grResource);
         P.DaysPageLayout()->SetRowsPerPage(12);
       },
       {{0, 11, 450, true, 0, 0, 5100, true}, {12, 23, 550, false, 0, 0, 5100, true}}},
  };
  for (const TDivisionCase& c : cases) {
    // A fresh printer for each case keeps one case's settings out of the next. It starts in
    // inches, hence the explicit switch to pixels.
    UsePrinter(WholeLetter600());
    P->SetMeasure(pmPixels);
    // Columns without a schedule are enough, because the division depends on their number and not
    // on what they show.
    for (int i = 0; i < c.Cols; ++i) P->Cols()->Add();
    c.Set(*P);
    P->CalcPageInfo();
    EXPECT_EQ(Pages(*P), c.Expected) << c.Name;
  }
}

// An empty division still counts as done: the infos are ready and there are none. Prepare is what
// turns this into an error.
TEST_F(Pagination, APrinterWithoutColumnsHasNoPage) {
  P->SetGranularity(30);
  P->CalcPageInfo();
  EXPECT_TRUE(P->PageInfoReady());
  EXPECT_EQ(P->PageInfoCount(), 0);
}

TEST_F(Pagination, PageInfosExistFromTheDivisionToFreeDoc) {
  EXPECT_EQ(PrinterErrorOf([&] { P->GetPageInfo(1); }),
            "No page info exists.  Document must be prepared");
  P->SetGranularity(60);
  P->Cols()->Add();
  P->Prepare();
  EXPECT_EQ(P->GetPageInfo(1).LastRow, 23);
  // Hourly rows and one column fit on a single page, so 2 is past the end, and 0 is out of range
  // because pages count from 1.
  EXPECT_THROW(P->GetPageInfo(2), EKORVAPrinterError);
  EXPECT_THROW(P->GetPageInfo(0), EKORVAPrinterError);
  P->FreeDoc();
  EXPECT_FALSE(P->PageInfoReady());
  EXPECT_EQ(PrinterErrorOf([&] { P->GetPageInfo(1); }),
            "No page info exists.  Document must be prepared");
}

TEST_F(Pagination, DataAreaIsTheBodyLessTheHeadersShown) {
  P->SetMeasure(pmPixels);
  P->SetRowHdrWidth(100);
  P->SetColHdrHeight(40);
  P->SetGroupHdrHeight(30);
  // The argument tells whether the header is shown on the page: 5100 - 100 with it, the full body
  // width without. No division is needed first.
  EXPECT_EQ(P->GetDataWidth(true), 5000);
  EXPECT_EQ(P->GetDataWidth(false), 5100);
  EXPECT_EQ(P->GetDataHeight(true), 6560) << "no group band without grouping";
  P->SetGrouping(grDate);
  EXPECT_EQ(P->CalcGroupHdrHeight(), 30);
  EXPECT_EQ(P->CalcGroupColHdrsHeight(), 70);
  // Grouping adds the group band to the column header: 6600 - 40 - 30 = 6530.
  EXPECT_EQ(P->GetDataHeight(true), 6530);
  EXPECT_EQ(P->GetDataHeight(false), 6600);
}

} // namespace
} // namespace korva::test
