// The clinic's day (eight resources, about seventy appointments) printed as the grid
// shows it, on A4 portrait and landscape at 300 and 600 dpi: six pages each (the day in
// two bands of twelve hours, the columns in bands of three), written as a PDF whose text
// stays text, as PNG pages (at 300 dpi kept as reference pictures) and as .emf pages that
// our reader and an independent one (wine's GDI, KORVA_EMF_ORACLE) play alike.
//
// A page of A4 at 600 dpi is 35 million pixels and takes the PNG writer seconds: at 600 dpi
// the PNG destination prints only the page the test looks at, drawn as `Print` draws each
// page; the whole document goes through `Print` to the PDF file at both resolutions and to
// PNG pages at 300 dpi.
#include "daysprint/KORVADaysPrinter.h"
#include "examples/days-day/ClinicDay.h"
#include "host/controls/Forms.h"
#include "host/controls/HeadlessBackend.h"
#include "host/graphics/Metafile.h"
#include "host/printing/Printer.h"
#include "server/KORVAServer.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/support/Golden.h"
#include "tests/support/Ppm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

namespace korva::test {
namespace {

using host::TBitmap;

struct TSheet {
  const char* Name;
  host::TPrinterOrientation Orientation;
  int Dpi;
};

// ctest lists each case by its sheet.
void PrintTo(const TSheet& Sheet, std::ostream* Out) {
  *Out << Sheet.Name;
}

class PrintDay : public ::testing::TestWithParam<TSheet> {
protected:
  void SetUp() override {
    setenv("CUPS_SERVER", "/nonexistent/korva-daysprint-day-cups.sock", 1);
    Dir = FreshOutDir(std::string("PrintDay.") + GetParam().Name);
    host::Application().SetBackend(
        std::make_unique<host::THeadlessBackend>(host::TSize{1920, 1080}));
    Form = host::Application().CreateForm<host::TForm>();
    Form->SetBounds(0, 0, 1920, 1080);
    Form->Font()->SetName(example::FontFile);
    Form->Font()->SetSize(9);
    Form->Show();
    Clinic = std::make_unique<example::TClinicDay>();
    Grid = new TKORVADays(Form);
    Grid->SetParent(Form);
    Clinic->ShowOn(*Grid, 1920, 1080);
  }
  void TearDown() override {
    host::Application().DestroyComponents();
    Clinic.reset();
    host::SetPrinter(nullptr);
    host::Application().SetBackend(nullptr);
  }

  /// A printer taking the grid's look and columns, on the current host printer.
  TKORVADaysPrinter* MakePrinter() {
    auto* p = host::New<TKORVADaysPrinter>(Form);
    p->SetServer(Clinic->Server());
    p->SetProperties(Grid);
    p->OnUpdateColTitles = Grid->OnUpdateColTitles;
    p->SetCols(Grid->Cols());
    p->SetColor(host::clWhite);
    p->SetRowHdrType(rhFancy);
    TKORVADaysPrinterPageLayout* layout = p->DaysPageLayout();
    layout->SetRowsPerPage(24);
    layout->SetColsPerPage(3);
    layout->SetAlwaysShowColHdr(true);
    layout->SetAlwaysShowRowHdr(true);
    p->SetTitle("Clinic day");
    return p;
  }

  std::string Dir;
  host::TForm* Form = nullptr;
  std::unique_ptr<example::TClinicDay> Clinic;
  TKORVADays* Grid = nullptr;
};

TEST_P(PrintDay, ToPdfPngAndEmfPages) {
  const TSheet sheet = GetParam();
  const host::TPageSetup setup =
      host::TPageSetup::Make(host::PaperA4(), sheet.Dpi, {500, 500, 500, 500});
  host::SetPrinter(std::make_unique<host::TPrinter>());
  host::TPrinter& printer = host::Printer();
  const int pdf = printer.AddPdfPrinter("PDF", Dir + "/day.pdf", setup);
  const int png = printer.AddPngPrinter("PNG", Dir + "/day", setup);
  printer.SetOrientation(sheet.Orientation);
  printer.SetPrinterIndex(pdf);

  TKORVADaysPrinter* p = MakePrinter();
  p->Prepare();
  ASSERT_EQ(p->GetPageCount(), 6);
  // Rows split across pages, columns split into bands.
  EXPECT_EQ(p->GetPageInfo(2).FirstRow, 24);
  EXPECT_EQ(p->GetPageInfo(3).FirstCol, 3);
  EXPECT_EQ(p->GetPageInfo(6).LastCol, 7);
  p->Print();

  std::string out;
  ASSERT_EQ(RunProgram({"pdfinfo", Dir + "/day.pdf"}, out), 0) << out;
  EXPECT_NE(out.find("Pages:           6\n"), std::string::npos) << out;
  EXPECT_NE(
      out.find(sheet.Orientation == host::poPortrait ? "595.276 x 841.89" : "841.89 x 595.276"),
      std::string::npos)
      << out;
  ASSERT_EQ(RunProgram({"pdftotext", Dir + "/day.pdf", "-"}, out), 0) << out;
  std::vector<std::string> words = example::TClinicDay::ResourceNames();
  for (const char* more : {"Cardiology", "Radiology", "Surgery", "lunch", "Joint", "12p", ":30"})
    words.push_back(more);
  for (const std::string& w : words)
    EXPECT_NE(out.find(w), std::string::npos) << "text stays text: " << w;

  // The same pages as pictures. At 300 dpi the first and the last page are kept as
  // reference pictures (the first with the corner and both headers, the last with the end
  // of the day in the last band of columns).
  printer.SetPrinterIndex(png);
  TBitmap first;
  if (sheet.Dpi == 300) {
    p->Print();
    ASSERT_EQ(printer.OutputFiles().size(), 6u);
    first.LoadFromFile(printer.OutputFiles()[0]);
    const std::string name = std::string("daysprint/clinic-day-") + sheet.Name;
    EXPECT_TRUE(host::test::MatchesGolden(first, name + "-1", 8));
    TBitmap last;
    last.LoadFromFile(printer.OutputFiles()[5]);
    EXPECT_TRUE(host::test::MatchesGolden(last, name + "-6", 8));
  } else {
    printer.BeginDoc();
    printer.Canvas().Draw(0, 0, *p->GetPage(0));
    printer.EndDoc();
    ASSERT_EQ(printer.OutputFiles().size(), 1u);
    first.LoadFromFile(printer.OutputFiles()[0]);
  }

  // The .emf pages: every one reads back as a page of the sheet, and the first plays as
  // the printer printed it.
  p->SaveDocToFiles(Dir + "/day");
  const host::TPageGeometry g = host::TPageGeometry::Of(setup, sheet.Orientation);
  for (int i = 1; i <= 6; ++i) {
    host::TMetafile mf;
    mf.LoadFromFile(Dir + "/day_" + std::to_string(i) + ".emf");
    EXPECT_EQ(mf.Width(), g.Width) << "page " << i;
    EXPECT_EQ(mf.Height(), g.Height) << "page " << i;
  }
  const std::string emf = Dir + "/day_1.emf";
  host::TMetafile mf;
  mf.LoadFromFile(emf);
  TBitmap played(g.PhysicalWidth, g.PhysicalHeight);
  played.Canvas().Brush().SetColor(host::clWhite);
  played.Canvas().FillRect(host::Rect(0, 0, g.PhysicalWidth, g.PhysicalHeight));
  played.Canvas().Draw(g.OffsetX, g.OffsetY, mf);
  const TInkDifference d = CompareInk(first, played);
  EXPECT_GT(d.InkA, 10000);
  EXPECT_LT(d.Share(), 0.01) << d.UnmatchedA << "/" << d.InkA << " and " << d.UnmatchedB << "/"
                             << d.InkB;

  // And wine's GDI plays it alike (with glyphs of its own: text is compared by ink within
  // a few pixels). Once a resolution is enough for the slow player.
  const char* oracle = std::getenv("KORVA_EMF_ORACLE");
  if (!oracle || !*oracle || sheet.Dpi != 300) return; // tools/test.sh sets it
  const std::string ppm = emf + ".ppm";
  ASSERT_EQ(RunProgram({oracle, emf, ppm}, out), 0) << out;
  TBitmap theirs;
  ASSERT_TRUE(host::test::ReadPpm(ppm, theirs)) << ppm;
  TBitmap ours(theirs.Width(), theirs.Height());
  ours.Canvas().Brush().SetColor(host::clWhite);
  ours.Canvas().FillRect(host::Rect(0, 0, theirs.Width(), theirs.Height()));
  ours.Canvas().Draw(0, 0, mf);
  const TInkDifference o = CompareInk(ours, theirs, 3);
  EXPECT_GT(o.InkB, 10000) << ppm;
  EXPECT_LT(o.Share(), 0.05) << ppm << ": " << o.UnmatchedA << "/" << o.InkA << " and "
                             << o.UnmatchedB << "/" << o.InkB;
}

INSTANTIATE_TEST_SUITE_P(A4, PrintDay,
                         ::testing::Values(TSheet{"portrait-300", host::poPortrait, 300},
                                           TSheet{"landscape-300", host::poLandscape, 300},
                                           TSheet{"portrait-600", host::poPortrait, 600},
                                           TSheet{"landscape-600", host::poLandscape, 600}),
                         [](const auto& Info) {
                           std::string n = Info.param.Name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

} // namespace
} // namespace korva::test
