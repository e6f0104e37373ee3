// End to end: the clinic day of the days-day example, printed by the day printer through
// a real CUPS scheduler onto a cups-pdf queue. The job's PDF has the document's pages and
// text, and rendered by poppler it shows what the PNG destination prints of the same day.
#include "daysprint/KORVADaysPrinter.h"
#include "examples/days-day/ClinicDay.h"
#include "host/controls/Forms.h"
#include "host/controls/HeadlessBackend.h"
#include "host/printing/Printer.h"
#include "tests/e2e-print/CupsDaemon.h"
#include "tests/e2e-print/CupsPdf.h"
#include "tests/printing/PrintTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

using namespace korva;
using korva::test::RunProgram;

namespace {

// Prints one prepared document twice from the same printer object, first to the CUPS queue and
// then to a PNG destination given the queue's own page setup, so both outputs share paper and
// resolution. The PDF's page count and text are checked with poppler's tools, then its first page
// is turned into a bitmap and compared with the first PNG. The printer and the backend are
// process-wide, so the test installs its own and takes them away at the end.
const char* const kDayQueue = "KorvaDay";

TEST(DayPrintE2E, TheClinicDayThroughCupsMatchesThePngPages) {
  std::string why;
  if (!e2e::CupsDaemon::Available(why)) GTEST_SKIP() << why;
  const std::string dir = korva::test::FreshOutDir("e2e-day");
  e2e::CupsDaemon daemon;
  std::string error;
  ASSERT_TRUE(e2e::StartWithPdfQueue(daemon, kDayQueue, error)) << error;

  host::Application().SetBackend(std::make_unique<host::THeadlessBackend>(host::TSize{1920, 1080}));
  host::SetPrinter(std::make_unique<host::TPrinter>());
  host::TPrinter& printer = host::Printer();
  ASSERT_GE(printer.Printers().IndexOf(kDayQueue), 0);
  printer.SetPrinterIndex(printer.Printers().IndexOf(kDayQueue));
  // Read while the queue is selected: it gives the PNG destination its page setup and later sizes
  // the rendered PDF page.
  const host::TPageSetup setup = printer.PageSetup();
  // A file destination goes before the queues: the queue's index moves.
  const int preview = printer.AddPngPrinter("Preview", dir + "/preview", setup);
  printer.SetPrinterIndex(printer.Printers().IndexOf(kDayQueue));

  host::TForm* form = host::Application().CreateForm<host::TForm>();
  form->SetBounds(0, 0, 1920, 1080);
  form->Font()->SetName(example::FontFile);
  form->Font()->SetSize(9);
  form->Show();
  {
    example::TClinicDay clinic;
    // The form owns both the grid and the day printer, so neither is deleted by hand.
    auto* grid = new TKORVADays(form);
    grid->SetParent(form);
    clinic.ShowOn(*grid, 1920, 1080);
    auto* p = host::New<TKORVADaysPrinter>(form);
    // The printer reads the same server as the grid and takes over its column-title handler and
    // columns, so the pages follow what the grid shows.
    p->SetServer(clinic.Server());
    p->SetProperties(grid);
    p->OnUpdateColTitles = grid->OnUpdateColTitles;
    p->SetCols(grid->Cols());
    p->SetColor(host::clWhite);
    p->DaysPageLayout()->SetRowsPerPage(24);
    p->DaysPageLayout()->SetColsPerPage(4);
    p->DaysPageLayout()->SetAlwaysShowColHdr(true);
    // The process id sets this run's title apart in a cups-pdf log that other runs may share. The
    // mark passed below is the same title with underscores for spaces: "korva day 123" is looked
    // for as "korva_day_123".
    const std::string title = "korva day " + std::to_string(getpid());
    p->SetTitle(title);
    p->Prepare();
    ASSERT_EQ(p->GetPageCount(), 4);

    ASSERT_TRUE(e2e::PrintThroughQueue(*p, daemon, kDayQueue,
                                       "korva_day_" + std::to_string(getpid()), dir + "/job.pdf"));

    printer.SetPrinterIndex(preview);
    p->Print();
    ASSERT_EQ(printer.OutputFiles().size(), 4u);

    std::string out;
    ASSERT_EQ(RunProgram({"pdfinfo", dir + "/job.pdf"}, out), 0) << out;
    // The newline after the number keeps a count such as 40 from matching.
    EXPECT_NE(out.find("Pages:           4\n"), std::string::npos) << out;
    ASSERT_EQ(RunProgram({"pdftotext", dir + "/job.pdf", "-"}, out), 0) << out;
    for (const std::string& name : example::TClinicDay::ResourceNames())
      EXPECT_NE(out.find(name), std::string::npos) << "text stays text: " << name;
    // The teams whose columns all lie in one band of columns (Radiology's straddles both).
    for (const char* team : {"Cardiology", "Surgery"})
      EXPECT_NE(out.find(team), std::string::npos) << team;

    // Rendering at the setup's physical pixel size gives the PDF page the scale of the PNG, so the
    // two can be compared pixel by pixel.
    const host::TPageGeometry g = host::TPageGeometry::Of(setup, host::poPortrait);
    ASSERT_EQ(RunProgram({"pdftoppm", "-png", "-f", "1", "-l", "1", "-scale-to-x",
                          std::to_string(g.PhysicalWidth), "-scale-to-y",
                          std::to_string(g.PhysicalHeight), dir + "/job.pdf", dir + "/job"},
                         out),
              0)
        << out;
    host::TBitmap printed, previewed;
    printed.LoadFromFile(dir + "/job-1.png");
    previewed.LoadFromFile(printer.OutputFiles()[0]);
    const korva::test::TInkDifference d = korva::test::CompareInk(previewed, printed);
    // Two blank pages would also match, so the page must hold real ink before the share of
    // unmatched pixels means anything.
    EXPECT_GT(d.InkA, 10000);
    EXPECT_LT(d.Share(), 0.05) << d.UnmatchedA << "/" << d.InkA << " and " << d.UnmatchedB << "/"
                               << d.InkB << " inked pixels unmatched";
    // Done inside the block, while the clinic still exists, because the grid and the day printer
    // use its server.
    host::Application().DestroyComponents();
  }
  host::SetPrinter(nullptr);
  host::Application().SetBackend(nullptr);
}

} // namespace
