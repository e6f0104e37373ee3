// The day printer's settings: their limits, the granularity rule, the document guard,
// the measure conversion and taking a grid's settings.
#include "DaysPrinterFixture.h"

#include "host/core/Guard.h"
#include "host/stream/FormFile.h"

namespace korva::test {
namespace {

using Settings = DaysPrinterTest;

/// 600 dpi across, 300 down, so that horizontal and vertical conversions differ.
host::TPageSetup Letter600x300() {
  host::TPageSetup s = host::TPageSetup::Make(host::PaperLetter(), 600);
  // Only the vertical resolution is lowered, so one inch is 600 pixels across and 300 down; a
  // conversion that takes the wrong axis is then off by a factor of two and shows up in the
  // expected values.
  s.DpiY = 300;
  return s;
}

// A new printer starts with Granularity 0, which means not set: it has no rows until one is given.
// Measure starts as pmInches, so lengths such as the 25 of GroupHdrHeight are hundredths of an
// inch.
TEST_F(Settings, StartValuesAndKinds) {
  EXPECT_EQ(P->Granularity(), 0);
  EXPECT_EQ(P->GroupHdrHeight(), 25);
  EXPECT_EQ(P->Color(), 0);
  EXPECT_EQ(P->GridLineColor(), 0);
  EXPECT_EQ(P->ColTitleStyle(), ctsSingleClip);
  EXPECT_EQ(P->RowHdrType(), rhGrid);
  EXPECT_EQ(P->Grouping(), grNone);
  EXPECT_EQ(P->Measure(), pmInches);
  EXPECT_EQ(P->DateFormat(), "ddddd");
  EXPECT_EQ(P->TimeFormat(), "t");
  EXPECT_EQ(P->ApptAttr()->Owner(), nullptr) << "the appearance objects repaint nobody";
  EXPECT_EQ(P->Cols()->Printer(), P);
  EXPECT_EQ(P->Cols()->GetOwner(), P);
  EXPECT_NE(dynamic_cast<TKORVADaysPrinterPageLayout*>(P->PageLayout()), nullptr);
  EXPECT_EQ(P->VerStr(), "1.0.0");
}

// An out-of-range length is not refused with an error: the setter stores the nearest permitted
// value. The floor is 0 for most of these lengths, 1 for MinRowHeight and 5 for MinColWidth, which
// is tried on both sides (4 becomes 5, 6 stays 6). RowHeight keeps 40000 because Granularity is
// still unset here, so there is no row count to limit it by.
TEST_F(Settings, LengthsAreLimited) {
  struct TCase {
    const char* Name;
    std::function<void(int)> Set;
    std::function<int()> Get;
    int Given, Stored;
  };
  TKORVADaysPrinter& p = *P;
  const TCase cases[] = {
      {"ApptBuffer", [&](int v) { p.SetApptBuffer(v); }, [&] { return p.ApptBuffer(); }, -3, 0},
      {"ColHdrHeight", [&](int v) { p.SetColHdrHeight(v); }, [&] { return p.ColHdrHeight(); }, -1,
       0},
      {"GroupHdrHeight", [&](int v) { p.SetGroupHdrHeight(v); }, [&] { return p.GroupHdrHeight(); },
       -7, 0},
      {"MinColWidth", [&](int v) { p.SetMinColWidth(v); }, [&] { return p.MinColWidth(); }, 4, 5},
      {"MinColWidth", [&](int v) { p.SetMinColWidth(v); }, [&] { return p.MinColWidth(); }, 6, 6},
      {"MinRowHeight", [&](int v) { p.SetMinRowHeight(v); }, [&] { return p.MinRowHeight(); }, 0,
       1},
      {"RowHdrWidth", [&](int v) { p.SetRowHdrWidth(v); }, [&] { return p.RowHdrWidth(); }, -2, 0},
      {"RowHeight", [&](int v) { p.SetRowHeight(v); }, [&] { return p.RowHeight(); }, -2, 0},
      {"RowHeight", [&](int v) { p.SetRowHeight(v); }, [&] { return p.RowHeight(); }, 40000, 40000},
  };
  for (const TCase& c : cases) {
    c.Set(c.Given);
    EXPECT_EQ(c.Get(), c.Stored) << c.Name << " := " << c.Given;
  }
  // On the page layout, negative counts of rows and columns per page are stored as 0 in the same
  // way.
  P->DaysPageLayout()->SetRowsPerPage(-4);
  P->DaysPageLayout()->SetColsPerPage(-1);
  EXPECT_EQ(P->DaysPageLayout()->RowsPerPage(), 0);
  EXPECT_EQ(P->DaysPageLayout()->ColsPerPage(), 0);
}

// The stored granularity is the largest divisor of 60 that does not exceed the given one, and at
// least 1: 45 gives 30, 7 gives 6, 13 gives 12, 61 gives 60, and 0 or -5 gives 1. The rows of a
// day together may not be higher than 32767, so a finer granularity can lower the row height: at 2
// minutes there are 720 rows, 32767 div 720 = 45, and 30 still fits; at 1 minute it drops to 22.
TEST_F(Settings, GranularityIsADivisorOfSixtyAndLimitsTheRowHeight) {
  struct TCase {
    int Given, Stored, RowHeightAfter;
  };
  // The row height starts at 30 each time: 32767 div 1440 = 22 rows of one minute.
  const TCase cases[] = {{45, 30, 30}, {0, 1, 22},   {61, 60, 30}, {7, 6, 30},
                         {-5, 1, 22},  {13, 12, 30}, {2, 2, 30}};
  for (const TCase& c : cases) {
    UsePrinter(WholeLetter600());
    // The height is set before the granularity, so that the drop from 30 to 22 is the work of
    // SetGranularity and not of the height's own setter.
    P->SetRowHeight(30);
    P->SetGranularity(c.Given);
    EXPECT_EQ(P->Granularity(), c.Stored) << c.Given;
    EXPECT_EQ(P->RowHeight(), c.RowHeightAfter) << c.Given;
    // The row count follows from the stored granularity, not the given one: 45 is stored as 30,
    // which makes 48 rows.
    EXPECT_EQ(P->RowCount(), 1440 / c.Stored) << c.Given;
  }
}

TEST_F(Settings, NothingChangesWhileADocumentExists) {
  // Prepare raises an error while Granularity is 0, so it has to be set before the document can be
  // made.
  P->SetGranularity(60);
  P->Cols()->Add();
  P->Prepare();
  // The guard depends on a document being there, so the test stops here if there is none;
  // otherwise each write below would fail for the wrong reason.
  ASSERT_EQ(P->State(), spsFinished);
  TKORVADaysApptAttr attr(nullptr);
  TKORVADaysApptBar bar(nullptr);
  TKORVADaysHdrAttr hdr(nullptr);
  TKORVADaysFancyRowHdrAttr fancy(nullptr);
  TKORVADaysPrimeTime prime(nullptr);
  TKORVADaysThresholds thresholds(nullptr);
  // The layout is an object of its own, yet its setters must refuse as well while its printer
  // holds a document.
  TKORVADaysPrinterPageLayout& layout = *P->DaysPageLayout();
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"ApptAttr", [&] { P->SetApptAttr(&attr); }},
      {"ApptBar", [&] { P->SetApptBar(&bar); }},
      {"ApptBuffer", [&] { P->SetApptBuffer(3); }},
      {"ColHdrHeight", [&] { P->SetColHdrHeight(3); }},
      {"Color", [&] { P->SetColor(host::clRed); }},
      {"ColTitleStyle", [&] { P->SetColTitleStyle(ctsHide); }},
      {"FancyRowHdrAttr", [&] { P->SetFancyRowHdrAttr(&fancy); }},
      {"FormattedDesc", [&] { P->SetFormattedDesc(true); }},
      {"Granularity", [&] { P->SetGranularity(15); }},
      {"GridLineColor", [&] { P->SetGridLineColor(host::clRed); }},
      {"GroupHdrAttr", [&] { P->SetGroupHdrAttr(&hdr); }},
      {"GroupHdrHeight", [&] { P->SetGroupHdrHeight(3); }},
      {"Grouping", [&] { P->SetGrouping(grDate); }},
      {"HdrAttr", [&] { P->SetHdrAttr(&hdr); }},
      {"MinColWidth", [&] { P->SetMinColWidth(30); }},
      {"MinRowHeight", [&] { P->SetMinRowHeight(30); }},
      {"PrimeTime", [&] { P->SetPrimeTime(&prime); }},
      {"RowHdrType", [&] { P->SetRowHdrType(rhFancy); }},
      {"RowHdrWidth", [&] { P->SetRowHdrWidth(3); }},
      {"RowHeight", [&] { P->SetRowHeight(3); }},
      {"ShowPics", [&] { P->SetShowPics(true); }},
      {"ShowText", [&] { P->SetShowText(true); }},
      {"Thresholds", [&] { P->SetThresholds(&thresholds); }},
      {"ColsPerPage", [&] { layout.SetColsPerPage(2); }},
      {"RowsPerPage", [&] { layout.SetRowsPerPage(2); }},
      {"AlwaysShowColHdr", [&] { layout.SetAlwaysShowColHdr(true); }},
      {"AlwaysShowRowHdr", [&] { layout.SetAlwaysShowRowHdr(true); }},
      {"SetProperties", [&] { P->SetProperties(Grid); }},
  };
  // The streamed form is taken as a snapshot: comparing it after the refused writes also catches a
  // setter that raises its error but has already changed a saved property.
  const std::string before = host::SaveComponentToString(*P);
  for (const auto& [name, write] : writes)
    EXPECT_EQ(PrinterErrorOf(write), "This property cannot be changed if a document exists")
        << name;
  EXPECT_EQ(host::SaveComponentToString(*P), before);
  // Not guarded: the columns, the formats and the measure.
  P->SetDateFormat("yyyy");
  P->SetCols(Grid->Cols());
  // The printer was still in its starting measure, pmInches, so this is a real change made while
  // the document exists.
  P->SetMeasure(pmMM);
  EXPECT_EQ(P->Measure(), pmMM);
}

// Changing the measure rewrites the stored numbers so that the physical lengths stay the same.
// From pixels to hundredths of an inch, a horizontal length is divided by 6 (600 dpi) and a
// vertical one by 3 (300 dpi): ApptBar's width of 60 and ApptAttr's frame width of 30 both become
// 10. The letters h and v mark the axis each length must use.
TEST_F(Settings, AMeasureChangeConvertsEveryLength) {
  UsePrinter(Letter600x300());
  // The measure has to be pixels before the lengths are given, since a later change would convert
  // them.
  P->SetMeasure(pmPixels);
  P->ApptAttr()->SetFrameWidth(30);     // v
  P->ApptBar()->SetWidth(60);           // h
  P->SetApptBuffer(120);                // h
  P->SetColHdrHeight(90);               // v
  P->SetGroupHdrHeight(150);            // v
  P->Cols()->Add()->SetWidth(600);      // h
  P->SetMinColWidth(300);               // h
  P->SetMinRowHeight(45);               // v
  P->SetRowHdrWidth(900);               // h
  P->SetRowHeight(75);                  // v
  P->Thresholds()->SetDetailHeight(33); // v
  P->Thresholds()->SetDetailWidth(66);  // h
  P->PageLayout()->SetHeaderHeight(150);
  P->SetMeasure(pmInches);
  EXPECT_EQ(P->ApptAttr()->FrameWidth(), 10);
  EXPECT_EQ(P->ApptBar()->Width(), 10);
  EXPECT_EQ(P->ApptBuffer(), 20);
  EXPECT_EQ(P->ColHdrHeight(), 30);
  EXPECT_EQ(P->GroupHdrHeight(), 50);
  EXPECT_EQ(P->Cols()->Items(0)->Width(), 100);
  EXPECT_EQ(P->MinColWidth(), 50);
  EXPECT_EQ(P->MinRowHeight(), 15);
  EXPECT_EQ(P->RowHdrWidth(), 150);
  EXPECT_EQ(P->RowHeight(), 25);
  EXPECT_EQ(P->Thresholds()->DetailHeight(), 11);
  EXPECT_EQ(P->Thresholds()->DetailWidth(), 11);
  EXPECT_EQ(P->PageLayout()->HeaderHeight(), 50);
  // This second conversion starts from the hundredths of an inch and ends in tenths of a
  // millimetre: 150 is 1.5 inches, or 381, and 25 is 6.35 mm, or 63.5.
  P->SetMeasure(pmMM);
  EXPECT_EQ(P->RowHdrWidth(), 381);
  EXPECT_EQ(P->RowHeight(), 64); // 63.5, halves to even
}

TEST_F(Settings, TakesTheGridsSettingsCarriedFromScreenPixels) {
  UsePrinter(Letter600x300());
  // With the printer measuring in pixels, the expected lengths below are plain device pixels with
  // no further conversion.
  P->SetMeasure(pmPixels);
  Grid->SetGranularity(15);
  Grid->SetGrouping(grDate);
  Grid->SetColTitleStyle(ctsMultiClip);
  Grid->SetRowHdrType(rhGrid);
  Grid->SetGridLineColor(host::clRed);
  // One option is removed and one added, so that ShowPics and FormattedDesc are seen to follow the
  // grid in both directions.
  Grid->SetOptions((Grid->Options() - TKORVADaysOptions{agoShowPics}) +
                   TKORVADaysOptions{agoFormattedDesc});
  Grid->SetDateFormat("d mmm");
  Grid->SetTimeFormat("hh:nn");
  Grid->HdrAttr()->SetColor(host::clAqua);
  Grid->PrimeTime()->SetColor(host::clLime);
  Grid->FancyRowHdrAttr()->SetHr2400(true);
  Grid->ApptAttr()->SetColor(host::clFuchsia);
  Grid->Thresholds()->SetPicsAllOrNone(true);
  // The grid gets a column so that the printer's empty column list at the end proves that columns
  // are left out.
  AddCols({{"A", Day}});
  P->SetMinRowHeight(7);
  P->SetProperties(Grid);

  // Screen pixels (96 dpi) to printer pixels, truncated: 6.25 across, 3.125 down.
  struct TLength {
    const char* Name;
    int Printer, Expected;
  };
  // Truncation matters where the fraction is large: 30 * 3.125 = 93.75 gives 93 and 75 * 6.25 =
  // 468.75 gives 468, while rounding would give 94 and 469.
  const TLength lengths[] = {
      {"ApptAttr.FrameWidth 1 v", P->ApptAttr()->FrameWidth(), 3},
      {"ApptBar.Width 5 h", P->ApptBar()->Width(), 31},
      {"ApptBuffer 5 h", P->ApptBuffer(), 31},
      {"ColHdrHeight 30 v", P->ColHdrHeight(), 93},
      {"GroupHdrHeight 25 v", P->GroupHdrHeight(), 78},
      {"MinColWidth 5 h", P->MinColWidth(), 31},
      {"RowHdrWidth 75 h", P->RowHdrWidth(), 468},
      {"RowHeight 25 v", P->RowHeight(), 78},
      {"Thresholds.DetailHeight 10 v", P->Thresholds()->DetailHeight(), 31},
      {"Thresholds.DetailWidth 10 h", P->Thresholds()->DetailWidth(), 62},
  };
  for (const TLength& l : lengths) EXPECT_EQ(l.Printer, l.Expected) << l.Name;
  EXPECT_EQ(P->Granularity(), 15);
  EXPECT_EQ(P->Grouping(), grDate);
  EXPECT_EQ(P->ColTitleStyle(), ctsMultiClip);
  EXPECT_EQ(P->RowHdrType(), rhGrid);
  EXPECT_EQ(P->Color(), Grid->Color());
  EXPECT_EQ(P->GridLineColor(), host::clRed);
  EXPECT_TRUE(P->FormattedDesc());
  EXPECT_FALSE(P->ShowPics());
  EXPECT_TRUE(P->ShowText());
  EXPECT_EQ(P->DateFormat(), "d mmm");
  EXPECT_EQ(P->TimeFormat(), "hh:nn");
  EXPECT_EQ(P->HdrAttr()->Color(), host::clAqua);
  EXPECT_EQ(P->GroupHdrAttr()->Color(), Grid->GroupHdrAttr()->Color());
  EXPECT_EQ(P->PrimeTime()->Color(), host::clLime);
  EXPECT_TRUE(P->FancyRowHdrAttr()->Hr2400());
  EXPECT_EQ(P->ApptAttr()->Color(), host::clFuchsia);
  EXPECT_TRUE(P->Thresholds()->PicsAllOrNone());
  // Not taken: the columns, MinRowHeight, the measure.
  EXPECT_EQ(P->Cols()->Count(), 0);
  EXPECT_EQ(P->MinRowHeight(), 7);
  EXPECT_EQ(P->Measure(), pmPixels);
  // The grid's own objects are untouched.
  EXPECT_EQ(Grid->ApptAttr()->FrameWidth(), 1);
  // The printer's copy became 62; the grid must keep its 10, so the scaling may not write through
  // to the source object.
  EXPECT_EQ(Grid->Thresholds()->DetailWidth(), 10);
}

TEST_F(Settings, TheDaysLayoutCopiesItsOwnValuesToo) {
  auto* other = host::New<TKORVADaysPrinter>(nullptr);
  host::TScopeExit free([&] { host::Free(other); });
  // Set first, so that the 254 below counts tenths of a millimetre; P stays in inches, which makes
  // the copy convert.
  other->SetMeasure(pmMM);
  other->PageLayout()->SetHeaderHeight(254); // 1 inch
  other->DaysPageLayout()->SetColsPerPage(4);
  other->DaysPageLayout()->SetRowsPerPage(12);
  other->DaysPageLayout()->SetAlwaysShowColHdr(true);
  other->DaysPageLayout()->SetAlwaysShowRowHdr(true);
  // The layout's values are copied, including those that the days layout adds to the general one.
  // P keeps a layout of its own, which the checks below read through DaysPageLayout.
  P->SetPageLayout(other->PageLayout());
  EXPECT_EQ(P->PageLayout()->HeaderHeight(), 100) << "converted to hundredths of an inch";
  EXPECT_EQ(P->DaysPageLayout()->ColsPerPage(), 4);
  EXPECT_EQ(P->DaysPageLayout()->RowsPerPage(), 12);
  EXPECT_TRUE(P->DaysPageLayout()->AlwaysShowColHdr());
  EXPECT_TRUE(P->DaysPageLayout()->AlwaysShowRowHdr());
}

} // namespace
} // namespace korva::test
