// Form files of the printers and their page layout.
#include "host/printing/Printer.h"
#include "host/stream/ClassInfo.h"
#include "host/stream/FormFile.h"
#include "print/KORVAUniversalPrinter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace korva;
using namespace korva::host;

namespace {

// A PNG destination at 100 dpi with 0.25 in unprintable on every side, so that the
// margins a new printer starts with are known.
class PrinterForms : public ::testing::Test {
protected:
  // Installs the PNG destination before a test creates a printer component, because a new printer
  // takes its starting margins from it. The 635 is in hundredths of a millimetre: 6.35 mm is 0.25
  // in.
  void SetUp() override {
    // Points CUPS at a socket path that is not expected to exist, so the result does not depend on
    // the printers of the machine. The final 1 replaces a value already in the environment.
    setenv("CUPS_SERVER", "/nonexistent/korva-stream-cups.sock", 1);
    std::string out = std::getenv("KORVA_TEST_OUT") ? std::getenv("KORVA_TEST_OUT") : "/tmp";
    std::filesystem::create_directories(out);
    TPageSetup setup;
    setup.Paper = PaperLetter();
    setup.Margins = {635, 635, 635, 635};
    setup.DpiX = setup.DpiY = 100;
    auto printer = std::make_unique<TPrinter>();
    printer->AddPngPrinter("Pages", out + "/stream-printer", setup);
    SetPrinter(std::move(printer));
  }
  // Removes the printer so that the next test does not inherit this one's destination.
  void TearDown() override { SetPrinter(nullptr); }

  // The name is part of the saved text, as in "object Printer1: ...", so the exact comparisons
  // below depend on it.
  static std::unique_ptr<TKORVAUniversalPrinter> Make() {
    auto p = std::unique_ptr<TKORVAUniversalPrinter>(New<TKORVAUniversalPrinter>(nullptr));
    p->SetName("Printer1");
    return p;
  }
};

} // namespace

TEST_F(PrinterForms, ReadingCreatesPrintersThroughTheirConstructionStep) {
  // Only host::New can create a printer; a form file creates it by class name that way.
  const TClassInfo* info = FindClass("TKORVAUniversalPrinter");
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(info->CanCreate());
  TComponent* made = info->Create(nullptr);
  auto* printer = dynamic_cast<TKORVAUniversalPrinter*>(made);
  ASSERT_NE(printer, nullptr);
  EXPECT_NE(printer->PageLayout(), nullptr);
  // Created without an owner, so nothing else would free it.
  Free(made);
}

TEST_F(PrinterForms, NewPrinterWritesItsLayout) {
  auto p = Make();
  // The layout is written even when untouched, while the measure, the title and the unbound events
  // are left out. Each margin of 25 is the 0.25 in unprintable edge set up by the fixture. The
  // comparison also fixes the order of the lines.
  EXPECT_EQ(SaveComponentToString(*p), "object Printer1: TKORVAUniversalPrinter\n"
                                       "  PageLayout.FooterHeight = 0\n"
                                       "  PageLayout.HeaderHeight = 0\n"
                                       "  PageLayout.MarginLeft = 25\n"
                                       "  PageLayout.MarginTop = 25\n"
                                       "  PageLayout.MarginRight = 25\n"
                                       "  PageLayout.MarginBottom = 25\n"
                                       "end\n");
}

TEST_F(PrinterForms, ALayoutInAnotherMeasureIsNotConvertedTwice) {
  TEventRegistry handlers;
  // The handlers do nothing because only their names reach the text; the same registry turns those
  // names back into handlers on reading.
  handlers.Register<TKORVAPrinterDrawEvent>("DrawBody", [](TObject*, TCanvas&, TRect, int) {});
  handlers.Register<TNotifyEvent>("MarginError", [](TObject*) {});
  auto p = Make();
  // Set before the layout values, since a change of measure converts the layout: the 120 below is
  // then already in the new unit.
  p->SetMeasure(pmMM);
  p->PageLayout()->SetHeaderHeight(120);
  p->PageLayout()->SetFooterHeight(80);
  p->PageLayout()->SetMarginLeft(200);
  p->PageLayout()->SetMarginBottom(150);
  p->SetTitle("Week 12");
  p->OnDrawBody = handlers.Handler<TKORVAPrinterDrawEvent>("DrawBody");
  p->OnMarginError = handlers.Handler<TNotifyEvent>("MarginError");
  std::string text = SaveComponentToString(*p);
  // The top and right margins were not set by hand, so their converted values are taken from the
  // printer. Measure comes after the layout lines, so a reader that converted the layout on
  // reaching it would turn 120 into some other number.
  EXPECT_EQ(text, "object Printer1: TKORVAUniversalPrinter\n"
                  "  PageLayout.FooterHeight = 80\n"
                  "  PageLayout.HeaderHeight = 120\n"
                  "  PageLayout.MarginLeft = 200\n"
                  "  PageLayout.MarginTop = " +
                      std::to_string(p->PageLayout()->MarginTop()) +
                      "\n"
                      "  PageLayout.MarginRight = " +
                      std::to_string(p->PageLayout()->MarginRight()) +
                      "\n"
                      "  PageLayout.MarginBottom = 150\n"
                      "  Measure = pmMM\n"
                      "  OnDrawBody = DrawBody\n"
                      "  OnMarginError = MarginError\n"
                      "  Title = 'Week 12'\n"
                      "end\n");

  TReadOptions options;
  options.Handlers = &handlers;
  std::unique_ptr<TComponent> copy = CreateComponentFromString(text, options);
  auto* q = dynamic_cast<TKORVAUniversalPrinter*>(copy.get());
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Measure(), pmMM);
  EXPECT_EQ(q->PageLayout()->HeaderHeight(), 120);
  EXPECT_EQ(q->PageLayout()->MarginLeft(), 200);
  EXPECT_EQ(q->PageLayout()->MarginBottom(), 150);
  EXPECT_EQ(q->Title(), "Week 12");
  // Saving again compares all the published settings, including the two margins and the events not
  // checked one by one above.
  EXPECT_EQ(SaveComponentToString(*q), text);

  // Into an existing printer still in inches, too.
  auto r = Make();
  // This printer has the default measure when the read starts, so the switch to pmMM must not
  // rescale the margin of 200 that comes with it.
  LoadComponentFromString(*r, text, options);
  EXPECT_EQ(r->Measure(), pmMM);
  EXPECT_EQ(r->PageLayout()->MarginLeft(), 200);
  EXPECT_EQ(SaveComponentToString(*r), text);
}

TEST_F(PrinterForms, ALayoutLeavingNoBodyIsRefusedBeforeThePrinterChanges) {
  int marginErrors = 0;
  TEventRegistry handlers;
  handlers.Register<TNotifyEvent>("MarginError", [&](TObject*) { ++marginErrors; });
  TReadOptions options;
  options.Handlers = &handlers;
  auto p = Make();
  // These differ both from a new printer's values and from those in the refused text (50 against
  // 100000, 100 against 300), so a partly applied read would show.
  p->PageLayout()->SetHeaderHeight(50);
  p->PageLayout()->SetMarginLeft(100);
  const std::string before = SaveComponentToString(*p);
  const std::string tooHigh = "object Printer1: TKORVAUniversalPrinter\n"
                              "  PageLayout.HeaderHeight = 100000\n"
                              "  PageLayout.MarginLeft = 300\n"
                              "  OnMarginError = MarginError\n"
                              "  Title = 'changed'\n"
                              "end\n";
  // The first pass reads into the existing printer and the second creates a new one; both have to
  // raise EReadError.
  for (int pass = 0; pass < 2; ++pass) {
    try {
      if (pass == 0)
        LoadComponentFromString(*p, tooHigh, options);
      else
        CreateComponentFromString(tooHigh, options);
      ADD_FAILURE();
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message().find("Invalid Header Height (100000)"), std::string::npos)
          << e.Message();
    }
  }
  // Equal text shows that the lines after the bad height, the margin, the event and the title,
  // were not applied either.
  EXPECT_EQ(SaveComponentToString(*p), before);
  // A flag left set by the failed read would make later changes behave as if loading were still
  // going on.
  EXPECT_FALSE(p->ComponentState().Contains(csLoading));
  for (const char* line : {"PageLayout.HeaderHeight = -5", "PageLayout.FooterHeight = -1"}) {
    try {
      LoadComponentFromString(*p, std::string("object Printer1: TKORVAUniversalPrinter\n  ") +
                                      line + "\nend\n");
      ADD_FAILURE() << line;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Line(), 2) << e.Message();
      EXPECT_NE(e.Message().find("is out of range (0 to"), std::string::npos) << e.Message();
    }
  }
  EXPECT_EQ(SaveComponentToString(*p), before);

  // A margin inside the unprintable area moves to its edge: the application hears of it
  // once, from the printer it reads into.
  LoadComponentFromString(*p,
                          "object Printer1: TKORVAUniversalPrinter\n"
                          "  PageLayout.MarginLeft = 1\n"
                          "  OnMarginError = MarginError\n"
                          "end\n",
                          options);
  EXPECT_EQ(p->PageLayout()->MarginLeft(), 25);
  // The counter runs through the whole test, so this also shows that the refused reads above did
  // not call the handler.
  EXPECT_EQ(marginErrors, 1);
}
