// Page layout and measures: conversions, the unprintable area, margins and their offsets,
// header and footer heights, the page areas, the document guard and measure changes.
#include "host/controls/Forms.h"
#include "host/stream/ClassInfo.h"
#include "host/stream/FormFile.h"
#include "print/KORVAUniversalPrinter.h"
#include "tests/printing/PrinterFixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korva;
using korva::host::TRect;

namespace {

// Counts Change calls, and shows that the printer made it through the overridable
// CreateLayout once construction was complete.
class TCountingLayout : public TKORVAPrinterPageLayout {
public:
  using TKORVAPrinterPageLayout::TKORVAPrinterPageLayout;
  // The inherited Change is not called, so a test sees only the count and nothing the base class
  // would do at that point.
  void Change() override { ++Changes; }
  int Changes = 0;
};

// A printer whose layout counts its changes. CreateLayout is overridden to install a
// TCountingLayout, and Layout relies on that choice when it casts.
class TTestPrinter : public TKORVAUniversalPrinter {
public:
  using TKORVAUniversalPrinter::TKORVAUniversalPrinter;
  // The static_cast is unchecked: it is valid only while the installed layout is the one
  // CreateLayout made. Installing a plain TKORVAPrinterPageLayout would make the reference
  // undefined behaviour.
  TCountingLayout& Layout() { return static_cast<TCountingLayout&>(*PageLayout()); }

protected:
  // The layout receives its printer at construction, because a layout without one refuses to exist
  // (see LayoutNeedsAPrinter). Ownership then passes to the printer.
  void CreateLayout() override { SetOwnedLayout(std::make_unique<TCountingLayout>(this)); }
};

// Runs during static initialisation, before any test body, so the class is already registered when
// the form file test builds a TTestPrinter from text.
const bool TestPrinterRegistered = [] {
  host::RegisterClass<TTestPrinter, TKORVAUniversalPrinter>();
  return true;
}();

// Needs a process printer with a destination, which the fixture installs in SetUp; otherwise
// construction throws EPrinter. The caller owns the result.
std::unique_ptr<TTestPrinter> MakePrinter() {
  return std::unique_ptr<TTestPrinter>(host::New<TTestPrinter>(nullptr));
}

// Turns the outcome of Call into a string that can be compared directly, with "(no error)" for
// success. Only EKORVAPrinterError is caught; another exception type, such as host::EPrinter,
// passes through and fails the test.
template <typename F> std::string ErrorOf(F&& Call) {
  try {
    Call();
  } catch (const EKORVAPrinterError& e) {
    return e.what();
  }
  return "(no error)";
}

using PageLayout = korva::test::PrinterFixture;

// Inches count in hundredths and millimetres in tenths, so 100 units of pmInches are 600 pixels
// across and 300 down. For the rounding, 15 pixels at 600 dpi are 2.5 hundredths: the even
// neighbour is 2, where rounding halves up would give 3.
TEST_F(PageLayout, ConvertMeasureRoundsHalvesToEven) {
  auto p = MakePrinter();
  struct Case {
    int Value;
    TPrinterMeasure From, To;
    bool Horizontal;
    int Expected;
  };
  const Case cases[] = {
      {100, pmInches, pmPixels, true, 600}, {100, pmInches, pmPixels, false, 300},
      {300, pmPixels, pmInches, true, 50},  {300, pmPixels, pmMM, true, 127},
      {150, pmPixels, pmMM, true, 64},    // 63.5: the even neighbour
      {3, pmPixels, pmInches, true, 0},   // 0.5
      {9, pmPixels, pmInches, true, 2},   // 1.5
      {15, pmPixels, pmInches, true, 2},  // 2.5
      {-9, pmPixels, pmInches, true, -2}, // -1.5
      {6, pmPixels, pmInches, false, 2},  // 2.0 at 300 dpi down
      {50, pmInches, pmMM, true, 127},      {127, pmMM, pmInches, false, 50},
      {127, pmMM, pmPixels, true, 300},     {25, pmInches, pmMM, true, 64}, // 63.5
  };
  for (const Case& c : cases)
    EXPECT_EQ(p->ConvertMeasure(c.Value, c.From, c.To, c.Horizontal), c.Expected)
        << c.Value << " from " << int(c.From) << " to " << int(c.To)
        << (c.Horizontal ? " across" : " down");
}

TEST_F(PageLayout, EqualMeasuresNeedNoPrinter) {
  auto p = MakePrinter();
  // Replaced only after MakePrinter, since the component cannot be created without a destination.
  host::SetPrinter(std::make_unique<host::TPrinter>()); // no destination at all
  EXPECT_EQ(p->ConvertMeasure(12345, pmMM, pmMM, true), 12345);
  // Inches and millimetres convert without any resolution, yet unequal measures still consult the
  // printer and therefore throw.
  EXPECT_THROW(p->ConvertMeasure(1, pmMM, pmInches, true), host::EPrinter);
}

TEST_F(PageLayout, ScreenAndPrinterPixelsTruncate) {
  auto p = MakePrinter();
  // Fixes the screen resolution so the numbers do not depend on the machine: 10 screen pixels are
  // 10 * 600 / 96 = 62.5 printer pixels across and 31.25 down.
  host::Screen().SetPixelsPerInch(96);
  EXPECT_EQ(p->ScreenToPrinter(10, true), 62); // 62.5
  EXPECT_EQ(p->ScreenToPrinter(10, false), 31);
  EXPECT_EQ(p->PrinterToScreen(62, true), 9);   // 9.92
  EXPECT_EQ(p->PrinterToScreen(-62, true), -9); // toward zero
}

TEST_F(PageLayout, UnprintableAreaAndInitialMargins) {
  auto p = MakePrinter();
  // The rectangle carries four border widths in printer pixels (left, top, right, bottom), not two
  // corners. The first margins below are these widths in hundredths of an inch, for example 60 /
  // 300 dpi = 0.2 in = 20.
  EXPECT_EQ(p->GetUnprintable(), (TRect{150, 60, 180, 120}));
  TCountingLayout& l = p->Layout();
  EXPECT_EQ(l.MarginLeft(), 25);
  EXPECT_EQ(l.MarginTop(), 20);
  EXPECT_EQ(l.MarginRight(), 30);
  EXPECT_EQ(l.MarginBottom(), 40);
  EXPECT_EQ(l.HeaderHeight(), 0);
  EXPECT_EQ(l.FooterHeight(), 0);
  EXPECT_EQ(l.Changes, 0) << "initial margins are stored without Change";
  // An offset is the distance in pixels from the unprintable edge to the margin, so margins lying
  // exactly on that edge have offset 0.
  for (int side = 1; side <= 4; ++side) EXPECT_EQ(p->GetMarginOffset(side), 0);
  EXPECT_EQ(p->Measure(), pmInches);

  p->SetMeasure(pmMM);
  // Computes the margins afresh from the pixel widths instead of converting the stored ones. The
  // top becomes 60 / 300 * 254 = 50.8, stored as 51, and the bottom 101.6, stored as 102.
  p->InitializeMargins();
  EXPECT_EQ(l.MarginLeft(), 64); // 63.5 mm/10
  EXPECT_EQ(l.MarginTop(), 51);
  EXPECT_EQ(l.MarginRight(), 76);
  EXPECT_EQ(l.MarginBottom(), 102);
}

TEST_F(PageLayout, MarginsInsideTheUnprintableAreaMoveToItsEdge) {
  auto p = MakePrinter();
  int errors = 0;
  // Attached after construction, so the count starts with the setter calls below.
  p->OnMarginError = [&](host::TObject* Sender) {
    EXPECT_EQ(Sender, p.get());
    ++errors;
  };
  TCountingLayout& l = p->Layout();
  l.SetMarginLeft(50);
  EXPECT_EQ(p->GetMarginOffset(1), 150); // 300 px from the paper edge, 150 unprintable
  EXPECT_EQ(l.Changes, 1);
  l.SetMarginLeft(50);
  EXPECT_EQ(l.Changes, 1) << "an unchanged margin does nothing";

  // 10 hundredths are 60 pixels, less than the 150 the printer cannot reach. The margin is
  // corrected to 25 and the handler told; no exception is thrown.
  l.SetMarginLeft(10);
  EXPECT_EQ(l.MarginLeft(), 25);
  EXPECT_EQ(p->GetMarginOffset(1), 0);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(l.Changes, 3) << "once for the moved value, once after the error";

  // In tenths of a millimetre the edge rounds up: 63.5 becomes 64, a pixel inside.
  p->SetMeasure(pmMM);
  // Moves the margin off the edge first. The next call asks for 10 tenths, about 24 pixels, and
  // gets 64, which is 151 pixels and hence offset 1.
  l.SetMarginLeft(127);
  l.SetMarginLeft(10);
  EXPECT_EQ(l.MarginLeft(), 64);
  EXPECT_EQ(p->GetMarginOffset(1), 1);
  EXPECT_EQ(errors, 2);

  // Vertical sides convert at the vertical resolution; index 9 means bottom.
  p->SetMeasure(pmInches);
  l.SetMargin(9, 100);
  EXPECT_EQ(l.MarginBottom(), 100);
  EXPECT_EQ(p->GetMarginOffset(4), 300 - 120);
}

TEST_F(PageLayout, PageAreas) {
  auto p = MakePrinter();
  TKORVAPrinterPageLayout& l = *p->PageLayout();
  EXPECT_EQ(p->GetBodyLeft(), 0);
  EXPECT_EQ(p->GetBodyTop(), 1) << "one pixel below the (empty) header";
  EXPECT_EQ(p->GetBodyWidth(), 5100 - 150 - 180);
  EXPECT_EQ(p->GetBodyHeight(), 3300 - 60 - 120);
  // A margin of 50 is 300 pixels across but 150 down. Less the unprintable borders, the left
  // offset is 150 and the top offset 90.
  for (int side = 1; side <= 4; ++side) l.SetMargin(side, 50);
  l.SetHeaderHeight(30);
  l.SetFooterHeight(20);
  EXPECT_EQ(p->GetBodyLeft(), 150);
  EXPECT_EQ(p->GetBodyTop(), 90 + 90 + 1);
  EXPECT_EQ(p->GetBodyWidth(), 5100 - 300 - 300);
  EXPECT_EQ(p->GetBodyHeight(), 3300 - 150 - 150 - 90 - 60);
  EXPECT_EQ(p->HeaderRect(), (TRect{150, 90, 4650, 180}));
  // The parts stack without gaps: the body starts at 181 and is 2850 high, so the footer starts at
  // 3031 and ends 60 pixels later.
  EXPECT_EQ(p->FooterRect(), (TRect{150, 3031, 4650, 3091}));
}

TEST_F(PageLayout, HeaderAndFooterHeightsAreChecked) {
  auto p = MakePrinter();
  TCountingLayout& l = p->Layout();
  l.SetHeaderHeight(10);
  // A negative height is stored as 0 instead of being refused, and still counts as a change.
  l.SetHeaderHeight(-5);
  EXPECT_EQ(l.HeaderHeight(), 0);
  EXPECT_EQ(l.Changes, 2);
  // The body is 3120 pixels, 1040 hundredths of an inch at 300 dpi.
  l.SetHeaderHeight(1039);
  EXPECT_EQ(p->GetBodyHeight(), 3);
  // 1040 * 3 = 3120 pixels would leave a body of exactly 0. At least one pixel must remain, and a
  // refused height leaves the old value in place.
  EXPECT_EQ(ErrorOf([&] { l.SetHeaderHeight(1040); }), "Invalid Header Height (1040)");
  EXPECT_EQ(l.HeaderHeight(), 1039);
  l.SetHeaderHeight(500);
  // Header and footer share the same space: 500 takes 1500 pixels, leaving 1620, and a footer of
  // 540 would use all of it.
  EXPECT_EQ(ErrorOf([&] { l.SetFooterHeight(540); }), "Invalid Footer Height (540)");
  EXPECT_EQ(l.FooterHeight(), 0);
  l.SetFooterHeight(539);
  EXPECT_EQ(p->GetBodyHeight(), 3);
}

// At 600 dpi these hundredths of an inch are more pixels than an integer holds: they must
// not wrap round into plausible values.
TEST_F(PageLayout, ValuesBeyondTheIntegerRangeInPixels) {
  auto p = MakePrinter();
  TCountingLayout& l = p->Layout();
  int errors = 0;
  p->OnMarginError = [&](host::TObject*) { ++errors; };
  const int huge = 2147483647;
  l.SetMarginLeft(-huge);
  EXPECT_EQ(l.MarginLeft(), 25) << "moved to the unprintable edge";
  EXPECT_EQ(p->GetMarginOffset(1), 0);
  EXPECT_EQ(errors, 1);
  l.SetMarginLeft(huge);
  EXPECT_EQ(l.MarginLeft(), huge);
  // The pixel position is held at the largest integer before the unprintable 150 is subtracted.
  // The true value would be about 12.9 billion pixels.
  EXPECT_EQ(p->GetMarginOffset(1), huge - 150);
  EXPECT_LT(p->GetBodyWidth(), 0) << "margins are not checked against the body";
  l.SetMarginLeft(25);
  EXPECT_EQ(ErrorOf([&] { l.SetHeaderHeight(huge); }), "Invalid Header Height (2147483647)");
  // Three billion pixels down. Wrapped to 32 bits that would be negative, and a check against the
  // body height could let it through.
  EXPECT_EQ(ErrorOf([&] { l.SetFooterHeight(1000000000); }), "Invalid Footer Height (1000000000)");
  EXPECT_EQ(l.HeaderHeight(), 0);
  EXPECT_EQ(l.FooterHeight(), 0);
  EXPECT_EQ(p->GetBodyHeight(), 3300 - 60 - 120);
}

TEST_F(PageLayout, NoSettingChangesWhileADocumentExistsButTheMeasure) {
  auto p = MakePrinter();
  TCountingLayout& l = p->Layout();
  l.SetMarginLeft(50);
  l.SetHeaderHeight(50);
  // From here until FreeDoc the layout setters are locked.
  p->CreateDoc();
  const std::string locked = "This property cannot be changed if a document exists";
  EXPECT_EQ(ErrorOf([&] { l.SetMarginLeft(60); }), locked);
  // On an unlocked printer the same value would be silently ignored; here it must raise the error
  // too.
  EXPECT_EQ(ErrorOf([&] { l.SetMarginLeft(50); }), locked) << "the guard comes first";
  EXPECT_EQ(ErrorOf([&] { l.SetHeaderHeight(10); }), locked);
  EXPECT_EQ(ErrorOf([&] { l.SetFooterHeight(10); }), locked);
  EXPECT_EQ(ErrorOf([&] { p->SetPageLayout(&l); }), locked);

  // Changing the measure rewrites the stored values in spite of the lock, because it alters only
  // their unit and not the layout on paper: 50 hundredths of an inch become 127 tenths of a
  // millimetre.
  p->SetMeasure(pmMM);
  EXPECT_EQ(l.MarginLeft(), 127);
  EXPECT_EQ(l.HeaderHeight(), 127);
  p->SetMeasure(pmInches);
  EXPECT_EQ(l.MarginLeft(), 50);
  p->SetMeasure(pmPixels);
  EXPECT_EQ(l.MarginLeft(), 300) << "across at 600 dpi";
  EXPECT_EQ(l.HeaderHeight(), 150) << "down at 300 dpi";
  // The top margin went through each conversion: 20, then 50.8 stored as 51, then 20.08 stored as
  // 20, then 60 pixels.
  EXPECT_EQ(l.MarginTop(), 60);
  EXPECT_EQ(p->GetMarginOffset(1), 150) << "offsets are pixels and stay";
  EXPECT_EQ(ErrorOf([&] { l.SetMarginTop(70); }), locked) << "the guard is back after the change";

  p->FreeDoc();
  l.SetMarginTop(70);
  EXPECT_EQ(l.MarginTop(), 70);
}

TEST_F(PageLayout, AssignConvertsBetweenMeasures) {
  auto source = MakePrinter();
  auto target = MakePrinter();
  source->SetMeasure(pmMM);
  TKORVAPrinterPageLayout& s = *source->PageLayout();
  s.SetMarginLeft(127);
  s.SetMarginTop(127);
  s.SetMarginRight(254);
  s.SetMarginBottom(254);
  s.SetHeaderHeight(254);
  s.SetFooterHeight(127);
  // The target keeps its own measure and takes the values over converted, so 127 tenths of a
  // millimetre must read as 50 and not as 127.
  target->SetPageLayout(&s);
  TKORVAPrinterPageLayout& t = *target->PageLayout();
  EXPECT_EQ(t.MarginLeft(), 50);
  EXPECT_EQ(t.MarginTop(), 50);
  EXPECT_EQ(t.MarginRight(), 100);
  EXPECT_EQ(t.MarginBottom(), 100);
  EXPECT_EQ(t.HeaderHeight(), 100);
  EXPECT_EQ(t.FooterHeight(), 50);
  EXPECT_EQ(target->GetMarginOffset(1), 150);

  // A header that fits the source's page but not the target's, whose footer is high:
  // the margins are applied, then the header fails.
  auto other = MakePrinter();
  other->SetMeasure(pmMM);
  other->PageLayout()->SetMarginLeft(254);
  other->PageLayout()->SetHeaderHeight(2000); // 2362 pixels down
  auto fresh = MakePrinter();
  fresh->SetMeasure(pmPixels);
  // This footer leaves 3120 - 2362 = 758 pixels, too few for the incoming header of 2362.
  fresh->PageLayout()->SetFooterHeight(2362);
  EXPECT_EQ(ErrorOf([&] { fresh->PageLayout()->Assign(other->PageLayout()); }),
            "Invalid Header Height (2362)");
  // Assign is not all or nothing: the margin of 254 tenths, one inch, has already arrived as 600
  // pixels when the header is refused.
  EXPECT_EQ(fresh->PageLayout()->MarginLeft(), 600);
  EXPECT_EQ(fresh->PageLayout()->HeaderHeight(), 0);

  EXPECT_THROW(t.Assign(nullptr), host::EConvertError);
}

TEST_F(PageLayout, LayoutNeedsAPrinter) {
  EXPECT_EQ(ErrorOf([] { TKORVAPrinterPageLayout layout(nullptr); }),
            "Could not create TKORVAPrinterPageLayout because aKORVAPrinter must be assigned");
}

TEST_F(PageLayout, RestoredSettingsAreNotConvertedTwice) {
  auto p = MakePrinter();
  // What a form reader does: layout values (in the stored measure) before Measure.
  p->Loading();
  // While loading, the setters store what they are given without correcting it, and SetMeasure
  // leaves the stored numbers alone. Converted from the default pmInches, 254 would turn into 645.
  p->PageLayout()->SetMarginLeft(254);
  p->PageLayout()->SetMarginTop(10); // inside the unprintable area
  p->PageLayout()->SetMarginRight(254);
  p->PageLayout()->SetMarginBottom(254);
  p->PageLayout()->SetHeaderHeight(254);
  p->SetMeasure(pmMM);
  int errors = 0;
  // Attached after the setters, so the single error counted below comes from Loaded, which does
  // the postponed margin check.
  p->OnMarginError = [&](host::TObject*) { ++errors; };
  p->Loaded();
  EXPECT_EQ(p->Measure(), pmMM);
  EXPECT_EQ(p->PageLayout()->MarginLeft(), 254);
  EXPECT_EQ(p->GetMarginOffset(1), 600 - 150);
  EXPECT_EQ(p->PageLayout()->MarginTop(), 51) << "moved to the unprintable edge";
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(p->PageLayout()->HeaderHeight(), 254);
  // The corrected top margin of 51 is 60 pixels, offset 0. The header adds 300, and the body
  // begins one pixel below it.
  EXPECT_EQ(p->GetBodyTop(), 0 + 300 + 1);
}

// Restored heights are checked as the setters check them, in the order a form file gives
// them (footer, then header). The body is 1040 hundredths of an inch high at first.
TEST_F(PageLayout, RestoredHeightsThatLeaveNoBody) {
  // At 3 pixels per hundredth, a footer of 1000 leaves 120 of the 3120 pixels, too few for a
  // header of 100. A footer of 2000 fails by itself, before the header is looked at. Twice 500
  // still leaves 120.
  struct Case {
    int Footer, Header, MarginTop;
    const char* Error;
  } cases[] = {
      {1000, 100, 20, "Invalid Header Height (100)"},
      {2000, 100, 20, "Invalid Footer Height (2000)"},
      {0, 0, 1200, "(no error)"}, // margins are not checked against the body
      {500, 500, 20, "(no error)"},
  };
  for (const Case& c : cases) {
    auto p = MakePrinter();
    p->Loading();
    p->PageLayout()->SetFooterHeight(c.Footer);
    p->PageLayout()->SetHeaderHeight(c.Header);
    p->PageLayout()->SetMarginTop(c.MarginTop);
    // Only Loaded is wrapped in ErrorOf, so the setters above must accept even impossible heights.
    EXPECT_EQ(ErrorOf([&] { p->Loaded(); }), c.Error) << c.Footer << ", " << c.Header;
  }
}

TEST_F(PageLayout, NoPrinterInstalledStopsTheCreationOfAPrinter) {
  // Replaces the fixture's printer by one without destinations.
  host::SetPrinter(std::make_unique<host::TPrinter>());
  try {
    MakePrinter();
    FAIL() << "a printer component was made without a printer";
  } catch (const host::EPrinter& e) {
    EXPECT_STREQ(e.what(), "There is no default printer currently selected");
  }
}

} // namespace

namespace {

TEST_F(PageLayout, FormFilesKeepTheLayoutInItsMeasure) {
  auto p = MakePrinter();
  p->SetName("DayReport");
  p->SetMeasure(pmMM);
  p->PageLayout()->SetMarginLeft(254);
  p->PageLayout()->SetHeaderHeight(127);
  p->SetTitle("Day report");
  const std::string text = host::SaveComponentToString(*p);
  EXPECT_NE(text.find("Measure = pmMM"), std::string::npos) << text;
  EXPECT_NE(text.find("PageLayout.MarginLeft = 254"), std::string::npos) << text;
  // The reader meets the margins while the measure is still the default. This is the order that
  // RestoredSettingsAreNotConvertedTwice plays through by hand.
  EXPECT_LT(text.find("PageLayout.MarginBottom"), text.find("Measure")) << "the layout comes first";

  std::unique_ptr<host::TComponent> copy = host::CreateComponentFromString(text);
  // Borrowed from copy, which stays the owner. The cast succeeds only if the reader made the
  // registered TTestPrinter and not its base class.
  auto* read = dynamic_cast<TTestPrinter*>(copy.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Measure(), pmMM);
  EXPECT_EQ(read->PageLayout()->MarginLeft(), 254) << "not converted a second time";
  EXPECT_EQ(read->PageLayout()->HeaderHeight(), 127);
  EXPECT_EQ(read->PageLayout()->MarginTop(), p->PageLayout()->MarginTop());
  EXPECT_EQ(read->GetMarginOffset(1), p->GetMarginOffset(1));
  EXPECT_EQ(read->GetBodyTop(), p->GetBodyTop());
  EXPECT_EQ(read->Title(), "Day report");

  auto plain = MakePrinter();
  EXPECT_EQ(host::SaveComponentToString(*plain).find("Measure"), std::string::npos)
      << "pmInches is the default";
}

} // namespace
