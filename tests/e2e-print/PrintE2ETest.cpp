// End to end: a three-page universal-printer document printed through a real CUPS
// scheduler (started here, with its own configuration) onto a cups-pdf queue; the PDF it
// produces, rendered by poppler, must show what the PNG destination prints of the same
// document, and its text must still be text.
#include "host/datetime/DateTime.h"
#include "host/printing/Printer.h"
#include "print/KORVAUniversalPrinter.h"
#include "tests/e2e-print/CupsDaemon.h"
#include "tests/e2e-print/CupsPdf.h"
#include "tests/printing/PrintTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

using namespace korva;
using korva::host::TCanvas;
using korva::host::TRect;
using korva::test::RunProgram;

namespace {

// Checks first what the printer object reads from a queue with known margins, then builds a
// document through drawing handlers and prints it twice, to the cups-pdf queue and to a PNG
// destination with the same page setup. The PDF is examined for paper size, page count and text,
// and each of its pages is rendered and compared with the PNG of the same page. The handlers must
// be set before the document is built and printed, and the queue's setup must be read before the
// PNG destination is made from it.
const char* const kQueue = "KorvaE2E";

// Body, header and footer of the test document: the body frames its area and writes a
// few lines; the header gives the page number with the total, the footer the date.
void Prepare(TKORVAUniversalPrinter& P) {
  for (int side = 1; side <= 4; ++side) P.PageLayout()->SetMargin(side, 75);
  P.PageLayout()->SetHeaderHeight(40);
  P.PageLayout()->SetFooterHeight(30);
  P.OnDrawBody = [](host::TObject*, TCanvas& C, TRect R, int Page) {
    // The height goes before the width here, and each is one less than the area's so that the
    // frame's last line falls inside it.
    TKORVAPrinter::TestDraw(C, R.Height() - 1, R.Width() - 1);
    C.Brush().SetColor(host::clWhite);
    C.Font().SetSize(16);
    // The lines start at y 200, 320, 440 and 560.
    for (int line = 0; line < 4; ++line)
      C.TextOut(200, 200 + line * 120,
                "Page " + std::to_string(Page) + ", line " + std::to_string(line + 1) +
                    ": appointments of the day");
  };
  P.OnDrawHeader = [&P](host::TObject*, TCanvas& C, TRect R, int Page) {
    C.Brush().SetStyle(host::bsClear);
    C.Font().SetSize(12);
    // The total is asked for when the header is drawn, not when the handler is set, as no page
    // exists yet at that point.
    std::string text = "Page " + std::to_string(Page) + " of " + std::to_string(P.GetPageCount());
    host::DrawText(C, text, R, host::DT_RIGHT | host::DT_SINGLELINE | host::DT_VCENTER);
  };
  P.OnDrawFooter = [&P](host::TObject*, TCanvas& C, TRect R, int) {
    C.Brush().SetStyle(host::bsClear);
    C.Font().SetSize(10);
    // Uses the document's own date instead of the clock, so the check on the PDF's text can format
    // the same value and agree even when the run crosses midnight.
    std::string text = "Printed " + host::FormatDateTime("yyyy-mm-dd", P.GetDocDateTime());
    host::DrawText(C, text, R, host::DT_LEFT | host::DT_SINGLELINE | host::DT_VCENTER);
  };
}

TEST(PrintE2E, UniversalPrinterThroughCupsMatchesThePngPages) {
  std::string why;
  if (!e2e::CupsDaemon::Available(why)) GTEST_SKIP() << why;
  const std::string dir = korva::test::FreshOutDir("e2e");
  e2e::CupsDaemon daemon;
  std::string error;
  ASSERT_TRUE(e2e::StartWithPdfQueue(daemon, kQueue, error)) << error;

  // A second queue, never printed to, whose driver has unprintable margins and 600 dpi.
  ASSERT_TRUE(daemon.Admin({"-p", "KorvaMargins", "-E", "-v", "ipp://127.0.0.1:9/none", "-P",
                            "/usr/share/ppd/cupsfilters/HP-Color_LaserJet_CM3530_MFP-PDF.ppd"},
                           error))
      << error;

  host::SetPrinter(std::make_unique<host::TPrinter>());
  host::TPrinter& printer = host::Printer();
  {
    // Letter with 18 pt left and right, 36 pt top and bottom: the queue's media data.
    printer.SetPrinterIndex(printer.Printers().IndexOf("KorvaMargins"));
    const host::TPageSetup margins = printer.PageSetup();
    // Paper and margins are in hundredths of a millimetre: 8.5 inches x 2540 = 21590, and 18 pt /
    // 72 x 2540 = 635.
    EXPECT_EQ(margins.Paper.Width, 21590);
    EXPECT_EQ(margins.Paper.Height, 27940);
    EXPECT_EQ(margins.Margins.Left, 635);
    EXPECT_EQ(margins.Margins.Top, 1270);
    EXPECT_EQ(margins.Margins.Right, 635);
    EXPECT_EQ(margins.Margins.Bottom, 1270);
    EXPECT_EQ(margins.DpiX, 600);
    const host::TCanvas& caps = printer.Canvas();
    // The same margins in device pixels at 600 dpi: 18 pt is a quarter inch, so 150, and 36 pt is
    // half an inch, so 300.
    EXPECT_EQ(GetDeviceCaps(caps, host::PHYSICALOFFSETX), 150);
    EXPECT_EQ(GetDeviceCaps(caps, host::PHYSICALOFFSETY), 300);
    // Letter is 8.5 x 600 = 5100 pixels wide; the 150 unprintable pixels on each side come off.
    EXPECT_EQ(printer.PageWidth(), 5100 - 300);
    // Created without an owner, so the unique_ptr is what deletes it. It is made while the margin
    // queue is selected, since its default margins come from that printer: 25 and 50 hundredths of
    // an inch for 18 and 36 pt.
    std::unique_ptr<TKORVAUniversalPrinter> p(host::New<TKORVAUniversalPrinter>(nullptr));
    EXPECT_EQ(p->PageLayout()->MarginLeft(), 25) << "margins start at the unprintable edge";
    EXPECT_EQ(p->PageLayout()->MarginTop(), 50);
  }
  const int queue = printer.Printers().IndexOf(kQueue);
  ASSERT_GE(queue, 0) << "the queue is listed";
  printer.SetPrinterIndex(queue);
  EXPECT_EQ(printer.Kind(), host::pkCups);
  const host::TPageSetup setup = printer.PageSetup();
  EXPECT_EQ(setup.DpiX, 300) << "the resolution of the queue's driver";
  EXPECT_GT(setup.Paper.Width, 20000) << "the queue's default media: " << setup.Paper.Name;
  printer.AddPngPrinter("Preview", dir + "/preview", setup);
  // Looked up by name after the destination is added, since adding one can shift the positions in
  // the list.
  const int preview = printer.Printers().IndexOf("Preview");

  std::unique_ptr<TKORVAUniversalPrinter> document(host::New<TKORVAUniversalPrinter>(nullptr));
  Prepare(*document);
  const std::string title = "korva e2e " + std::to_string(getpid());
  document->SetTitle(title);
  document->CreateDoc();
  // CreateDoc adds no page of its own, so three calls give the three pages expected below.
  for (int page = 0; page < 3; ++page) document->NewPage();
  document->FinishDoc();

  // The mark is the title with its spaces as underscores, the form cups-pdf gives it in the file
  // name. With the process id in it, a line from another run in the shared log is not taken for
  // this job's.
  ASSERT_TRUE(e2e::PrintThroughQueue(*document, daemon, kQueue,
                                     "korva_e2e_" + std::to_string(getpid()), dir + "/job.pdf"));

  printer.SetPrinterIndex(preview);
  // The finished document is printed again as it stands, so a difference between the outputs comes
  // from the destination and not from the content.
  document->Print();
  ASSERT_EQ(printer.OutputFiles().size(), 3u);

  std::string out;
  ASSERT_EQ(RunProgram({"pdfinfo", dir + "/job.pdf"}, out), 0) << out;
  double width = 0, height = 0;
  auto size = out.find("Page size:");
  ASSERT_NE(size, std::string::npos) << out;
  // Scanning starts at the label because sscanf matches only from the start of its input; the
  // blank in the format takes however many spaces pdfinfo pads with. A result of 2 means both
  // numbers were read.
  ASSERT_EQ(std::sscanf(out.c_str() + size, "Page size: %lf x %lf", &width, &height), 2) << out;
  // pdfinfo reports points and the setup hundredths of a millimetre: a paper width of 21590 would
  // give 21590 x 72 / 2540 = 612. One point is allowed for rounding.
  EXPECT_NEAR(width, setup.Paper.Width * 72.0 / 2540, 1) << "the job keeps the queue's paper";
  EXPECT_NEAR(height, setup.Paper.Height * 72.0 / 2540, 1);
  EXPECT_NE(out.find("Pages:           3\n"), std::string::npos) << out;
  // The -layout option keeps words that stand on one printed line together, which the searches for
  // whole phrases rely on.
  ASSERT_EQ(RunProgram({"pdftotext", "-layout", dir + "/job.pdf", "-"}, out), 0) << out;
  EXPECT_NE(out.find("Page 2 of 3"), std::string::npos) << "text stays text: " << out;
  EXPECT_NE(out.find("Printed " + host::FormatDateTime("yyyy-mm-dd", document->GetDocDateTime())),
            std::string::npos)
      << out;
  // The pages are rendered at the pixel size of the PNG pages, otherwise the comparison would set
  // unlike positions against each other.
  const host::TPageGeometry g = host::TPageGeometry::Of(setup, host::poPortrait);
  ASSERT_EQ(
      RunProgram({"pdftoppm", "-png", "-scale-to-x", std::to_string(g.PhysicalWidth), "-scale-to-y",
                  std::to_string(g.PhysicalHeight), dir + "/job.pdf", dir + "/job"},
                 out),
      0)
      << out;
  for (int page = 1; page <= 3; ++page) {
    host::TBitmap printed, previewed;
    printed.LoadFromFile(dir + "/job-" + std::to_string(page) + ".png");
    // pdftoppm numbers its files from 1, while the list of output files starts at 0.
    previewed.LoadFromFile(printer.OutputFiles()[static_cast<std::size_t>(page - 1)]);
    korva::test::TInkDifference d = korva::test::CompareInk(previewed, printed);
    // Guards the next check, which two empty pages would pass.
    EXPECT_GT(d.InkA, 5000) << "page " << page << " has content";
    EXPECT_LT(d.Share(), 0.03) << "page " << page << ": " << d.UnmatchedA << "/" << d.InkA
                               << " and " << d.UnmatchedB << "/" << d.InkB
                               << " inked pixels unmatched";
  }
}

} // namespace
