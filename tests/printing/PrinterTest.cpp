// The host printer object: destinations, device capabilities, the document calls and
// their errors, and what the PDF and PNG destinations write.
#include "host/printing/Printer.h"
#include "host/graphics/Canvas.h"
#include "tests/printing/PrintTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace korva::host;
using korva::test::FilesIn;
using korva::test::FreshOutDir;
using korva::test::RunProgram;

namespace {

// No print server answers here, so the only destinations are the ones a test adds.
struct NoPrintServer : ::testing::Environment {
  // Google Test runs this before the first test, so the variable is set before a test creates a
  // TPrinter.
  void SetUp() override { setenv("CUPS_SERVER", "/nonexistent/korva-test-cups.sock", 1); }
};
// Registered during static initialisation, ahead of RUN_ALL_TESTS. Google Test takes ownership of
// the object, so it must not be deleted here.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new NoPrintServer);

// A4 at 150 x 100 dpi with 5 mm left, 4 mm top, 6 mm right and 8 mm bottom unprintable.
TPageSetup TestSetup() {
  TPageSetup s;
  s.Paper = PaperA4();
  // Hundredths of a millimetre, in the order left, top, right, bottom. The four values differ so
  // that a mixed-up side shows in the numbers.
  s.Margins = {500, 400, 600, 800};
  s.DpiX = 150;
  s.DpiY = 100;
  return s;
}

TEST(Printer, NoDestinationGivesTheClearPrinterError) {
  // Construction works without a destination; the error comes only when something needs one.
  TPrinter printer;
  EXPECT_EQ(printer.Printers().Count(), 0);
  EXPECT_THROW(
      {
        try {
          printer.PageWidth();
        } catch (const EPrinter& e) {
          EXPECT_STREQ(e.what(), "There is no default printer currently selected");
          // The inner catch checks the text and passes the exception on, so that EXPECT_THROW can
          // still check its type.
          throw;
        }
      },
      EPrinter);
  EXPECT_THROW(printer.Canvas(), EPrinter);
  EXPECT_THROW(printer.BeginDoc(), EPrinter);
  EXPECT_FALSE(printer.Printing());
}

TEST(Printer, DestinationsAndSelection) {
  std::string dir = FreshOutDir("selection");
  TPrinter printer;
  EXPECT_EQ(printer.AddPdfPrinter("Report PDF", dir + "/r.pdf", TestSetup()), 0);
  EXPECT_EQ(printer.AddPngPrinter("Preview", dir + "/p", TPageSetup::Make(PaperLetter(), 72)), 1);
  // The name differs from "Preview" only in case and is still refused. The failed call must add
  // nothing, hence the count of 2 below.
  EXPECT_THROW(printer.AddPngPrinter("preview", dir + "/q", TestSetup()), EPrinter)
      << "names are unique";
  ASSERT_EQ(printer.Printers().Count(), 2);
  // -1 means that nothing has been selected explicitly; the default then answers for the name.
  EXPECT_EQ(printer.PrinterIndex(), -1);
  EXPECT_EQ(printer.PrinterName(), "Report PDF")
      << "without queues the first destination is the default";
  printer.SetPrinterIndex(1);
  EXPECT_EQ(printer.Kind(), pkPngFiles);
  EXPECT_EQ(printer.OutputPath(), dir + "/p");
  EXPECT_EQ(printer.PageWidth(), 612); // 8.5 in at 72 dpi
  EXPECT_THROW(
      {
        try {
          printer.SetPrinterIndex(2);
        } catch (const EPrinter& e) {
          EXPECT_STREQ(e.what(), "Printer selected is not valid");
          throw;
        }
      },
      EPrinter);
  // Removing the selected destination drops the selection back to the default instead of leaving
  // an index that points past the list.
  printer.RemovePrinter(1);
  EXPECT_EQ(printer.PrinterIndex(), -1);
  EXPECT_EQ(printer.PrinterName(), "Report PDF");
}

TEST(Printer, DeviceCapsComeFromTheSelectedDestination) {
  std::string dir = FreshOutDir("caps");
  TPrinter printer;
  printer.AddPngPrinter("Pages", dir + "/page", TestSetup());
  // The canvas can be used for measuring before BeginDoc, though drawing on it then throws (see
  // DocumentCallsOutsideADocumentAndTwice).
  const TCanvas& c = printer.Canvas();
  EXPECT_EQ(GetDeviceCaps(c, LOGPIXELSX), 150);
  EXPECT_EQ(GetDeviceCaps(c, LOGPIXELSY), 100);
  EXPECT_EQ(GetDeviceCaps(c, PHYSICALWIDTH), 1240);  // 210 mm at 150 dpi
  EXPECT_EQ(GetDeviceCaps(c, PHYSICALHEIGHT), 1169); // 297 mm at 100 dpi
  EXPECT_EQ(GetDeviceCaps(c, PHYSICALOFFSETX), 30);  // 5 mm
  EXPECT_EQ(GetDeviceCaps(c, PHYSICALOFFSETY), 16);  // 4 mm
  EXPECT_EQ(printer.PageWidth(), 1240 - 30 - 35);    // 6 mm right
  // Borders are rounded to pixels one by one before they are subtracted: 8 mm at 100 dpi are
  // 31.496, so 31, and 4 mm are 15.7, so 16.
  EXPECT_EQ(printer.PageHeight(), 1169 - 16 - 31);   // 8 mm bottom
  EXPECT_EQ(GetDeviceCaps(c, HORZRES), printer.PageWidth());
  // The font follows the vertical resolution, 100, and not the 150 across.
  EXPECT_EQ(printer.Canvas().Font().PixelsPerInch(), 100) << "point sizes come out right on paper";

  // Turning the page turns the sheet's borders with it but not the resolutions: the sheet's top
  // border becomes the left one and its right border the top one. Both offsets are 24 by
  // coincidence, as 4 mm at 150 dpi and 6 mm at 100 dpi are each 23.6 pixels.
  printer.SetOrientation(poLandscape);
  const TCanvas& l = printer.Canvas();
  EXPECT_EQ(GetDeviceCaps(l, PHYSICALWIDTH), 1754); // 297 mm at 150 dpi
  EXPECT_EQ(GetDeviceCaps(l, PHYSICALHEIGHT), 827); // 210 mm at 100 dpi
  EXPECT_EQ(GetDeviceCaps(l, PHYSICALOFFSETX), 24); // the sheet's top margin, 4 mm
  EXPECT_EQ(GetDeviceCaps(l, PHYSICALOFFSETY), 24); // its right margin, 6 mm
}

// Walks through the states of a document: before BeginDoc, open, aborted, and open again. Page
// calls need an open document, while selecting a printer or starting again needs a closed one.
TEST(Printer, DocumentCallsOutsideADocumentAndTwice) {
  std::string dir = FreshOutDir("calls");
  TPrinter printer;
  printer.AddPngPrinter("Pages", dir + "/page", TestSetup());
  EXPECT_THROW(printer.NewPage(), EPrinter);
  EXPECT_THROW(printer.EndDoc(), EPrinter);
  EXPECT_THROW(printer.Canvas().FillRect({0, 0, 10, 10}), EPrinter) << "nothing would come out";
  printer.Abort(); // harmless outside a document
  EXPECT_FALSE(printer.Aborted());
  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  EXPECT_EQ(printer.PageNumber(), 1);
  EXPECT_THROW(
      {
        try {
          printer.BeginDoc();
        } catch (const EPrinter& e) {
          EXPECT_STREQ(e.what(), "Printing in progress");
          throw;
        }
      },
      EPrinter);
  EXPECT_THROW(printer.SetPrinterIndex(0), EPrinter);
  printer.NewPage();
  EXPECT_EQ(printer.PageNumber(), 2);
  printer.Abort();
  EXPECT_TRUE(printer.Aborted());
  EXPECT_FALSE(printer.Printing());
  EXPECT_TRUE(FilesIn(dir).empty()) << "an aborted document leaves nothing behind";
  // A new document clears the aborted state and numbers its pages from 1 again, so the file is
  // page_1.png although the aborted document had reached page 2.
  printer.BeginDoc();
  EXPECT_FALSE(printer.Aborted());
  printer.EndDoc();
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"page_1.png"});
}

TEST(Printer, MissingFolderIsAClearErrorBeforeAnythingIsDrawn) {
  std::string dir = FreshOutDir("missing");
  TPrinter printer;
  printer.AddPdfPrinter("PDF", dir + "/no/such/folder/out.pdf", TestSetup());
  printer.AddPngPrinter("PNG", dir + "/nothere/page", TestSetup());
  // Both kinds of destination must notice the missing folder in BeginDoc, and neither may stay in
  // the printing state afterwards.
  for (int index : {0, 1}) {
    printer.SetPrinterIndex(index);
    try {
      printer.BeginDoc();
      FAIL() << "BeginDoc succeeded";
    } catch (const EPrinter& e) {
      EXPECT_NE(std::string(e.what()).find("does not exist"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(printer.Printing());
  }
  EXPECT_TRUE(FilesIn(dir).empty());
}

// Draws a page: a frame around the printable area, a filled square and a line of text.
void DrawTestPage(TCanvas& C, int Page) {
  // Canvas coordinates start at the corner of the printable area. Checks on the finished sheet
  // therefore add 30 across and 16 down.
  const int w = C.Device().Bounds().Width(), h = C.Device().Bounds().Height();
  C.Pen().SetWidth(3);
  // Without the clear brush, Rectangle would fill the page instead of drawing only the frame.
  C.Brush().SetStyle(bsClear);
  C.Rectangle(0, 0, w, h);
  // Setting a colour has to end the clear style set above: the PDF test expects navy, 0x000080,
  // inside this square.
  C.Brush().SetColor(clNavy);
  C.FillRect({100, 100, 300, 200});
  C.Brush().SetStyle(bsClear);
  C.Pen().SetWidth(1);
  C.Pen().SetStyle(psDot);
  C.MoveTo(100, 250);
  C.LineTo(600, 250);
  C.Font().SetSize(14);
  C.TextOut(100, 300, "Page " + std::to_string(Page) + " of the korva printer test");
  // A picture, stretched three times: a checkerboard of 4 x 4 cells, dark and white.
  TBitmap picture(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      picture.SetPixel(x, y, ((x / 4) + (y / 4)) % 2 ? 0xFFFFFFu : 0x204060u);
  // 8 pixels become 24, so a cell of 4 becomes 12 wide.
  C.StretchDraw({400, 100, 424, 124}, picture);
}

TEST(Printer, PdfKeepsTextAsTextAndMatchesThePngPages) {
  std::string dir = FreshOutDir("pdf");
  TPrinter printer;
  printer.AddPdfPrinter("PDF", dir + "/doc.pdf", TestSetup());
  printer.AddPngPrinter("PNG", dir + "/page", TestSetup());
  // The PDF comes first and the PNG second. OutputFiles is then expected to list only the document
  // printed last, so reversing the order would break the check after the loop.
  for (int index : {0, 1}) {
    printer.SetPrinterIndex(index);
    printer.SetTitle("Printer test");
    printer.BeginDoc();
    DrawTestPage(printer.Canvas(), 1);
    printer.NewPage();
    DrawTestPage(printer.Canvas(), 2);
    printer.EndDoc();
  }
  ASSERT_EQ(printer.OutputFiles(),
            (std::vector<std::string>{dir + "/page_1.png", dir + "/page_2.png"}));
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"doc.pdf", "page_1.png", "page_2.png"}))
      << "no temporary file is left";

  std::string out;
  ASSERT_EQ(RunProgram({"pdfinfo", dir + "/doc.pdf"}, out), 0) << out;
  EXPECT_NE(out.find("Pages:           2\n"), std::string::npos) << out;
  // A4 in points: 210 mm / 25.4 * 72 = 595.276. The size comes from the paper and not from the
  // rounded pixel counts, which would give slightly different figures.
  EXPECT_NE(out.find("595.276 x 841.89 pts (A4)"), std::string::npos) << out;
  EXPECT_NE(out.find("Printer test"), std::string::npos) << out;
  ASSERT_EQ(RunProgram({"pdftotext", dir + "/doc.pdf", "-"}, out), 0) << out;
  EXPECT_NE(out.find("Page 2 of the korva printer test"), std::string::npos) << out;
  ASSERT_EQ(RunProgram({"pdffonts", dir + "/doc.pdf"}, out), 0) << out;
  EXPECT_NE(out.find("DejaVuSans"), std::string::npos) << "the screen's font is embedded: " << out;

  // The same pages rendered by poppler at the destination's size in pixels.
  ASSERT_EQ(RunProgram({"pdftoppm", "-png", "-scale-to-x", "1240", "-scale-to-y", "1169",
                        dir + "/doc.pdf", dir + "/poppler"},
                       out),
            0)
      << out;
  for (int page : {1, 2}) {
    TBitmap ours, theirs;
    ours.LoadFromFile(dir + "/page_" + std::to_string(page) + ".png");
    theirs.LoadFromFile(dir + "/poppler-" + std::to_string(page) + ".png");
    ASSERT_EQ(ours.Width(), theirs.Width());
    ASSERT_EQ(ours.Height(), theirs.Height());
    // Two engines never agree pixel for pixel, so ink may lie up to the default slack of 2 pixels
    // away, and up to 3 percent may remain unmatched.
    korva::test::TInkDifference d = korva::test::CompareInk(ours, theirs);
    EXPECT_LT(d.Share(), 0.03) << "page " << page << ": " << d.UnmatchedA << "/" << d.InkA
                               << " and " << d.UnmatchedB << "/" << d.InkB
                               << " inked pixels unmatched";
    // The square sits at the printable area's offset on the sheet.
    EXPECT_EQ(ours.Pixel(30 + 200, 16 + 150), 0x000080u);
    // Probes 5 and 17 pixels into the picture fall well inside the first and second 12-pixel cell,
    // away from edges that a renderer may blend. They hit cells (0,0), (1,0) and (1,1), which also
    // shows that the picture is not mirrored.
    for (const TBitmap* sheet : {&ours, &theirs}) {
      EXPECT_EQ(sheet->Pixel(30 + 400 + 5, 16 + 100 + 5), 0x204060u) << "picture, dark cell";
      EXPECT_EQ(sheet->Pixel(30 + 400 + 17, 16 + 100 + 5), 0xFFFFFFu) << "picture, white cell";
      EXPECT_EQ(sheet->Pixel(30 + 400 + 17, 16 + 100 + 17), 0x204060u);
    }
    EXPECT_EQ(korva::test::InkIn(ours, {0, 0, 30, 1169}), 0)
        << "nothing in the unprintable left border";
    EXPECT_EQ(korva::test::InkIn(theirs, {0, 0, 30, 1169}), 0) << "nor in the PDF";
    // One column wide. The printable area is 1169 - 16 - 31 = 1122 rows high, so an unbroken frame
    // edge gives more than 1000 inked pixels.
    EXPECT_GT(korva::test::InkIn(theirs, {30, 0, 31, 1169}), 1000) << "the frame's left edge";
  }
}

TEST(Printer, AFullDiskIsAClearErrorAndLeavesNoPartialFile) {
  std::string dir = FreshOutDir("fulldisk");
  TPrinter printer;
  printer.AddPdfPrinter("PDF", dir + "/doc.pdf", TestSetup());
  printer.AddPngPrinter("PNG", dir + "/page", TestSetup());
  // Files from an earlier print, which a failed one must leave as they were.
  for (const char* old : {"/doc.pdf", "/page_1.png"}) std::ofstream(dir + old) << "old";
  for (int index : {0, 1}) {
    printer.SetPrinterIndex(index);
    printer.BeginDoc();
    DrawTestPage(printer.Canvas(), 1);
    // Files of this process may not grow beyond 1000 bytes: the disk is full.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit fails with an error; the default action of
    // the signal would end the whole test process.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // Only the soft limit is lowered. The hard limit stays, so the process can raise the soft one
    // again without special rights.
    limit.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    try {
      printer.EndDoc();
    } catch (const EPrinter& e) {
      error = e.what();
    }
    // Put back before the checks, since the limit applies to every file this process writes,
    // including a log that receives the test output.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_NE(error.find("Cannot write"), std::string::npos) << index << ": " << error;
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"doc.pdf", "page_1.png"}))
        << "no temporary file is left";
    // Both files are read in both rounds: the contents, and not just the names, must have
    // survived.
    for (const char* name : {"/doc.pdf", "/page_1.png"}) {
      std::ifstream in(dir + name);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old") << name;
    }
  }
  // The loop left index 1 selected, so this prints the PNG page, and the destination must work
  // again after its failure.
  printer.BeginDoc();
  DrawTestPage(printer.Canvas(), 1);
  printer.EndDoc();
  EXPECT_GT(fs::file_size(dir + "/page_1.png"), 1000u) << "prints once there is room";
}

TEST(Printer, FilesGetThePermissionsOfTheUmask) {
  // As any file the user's programs make, and as the saved metafile pages.
  std::string dir = FreshOutDir("umask");
  TPrinter printer;
  printer.AddPdfPrinter("PDF", dir + "/doc.pdf", TestSetup());
  printer.AddPngPrinter("PNG", dir + "/page", TestSetup());
  // umask can be read only by setting it; the value returned is kept for restoring at the end.
  const mode_t saved = ::umask(0);
  // Starting from 0666, the masks give 0644, 0600 and 0664. From the second round on the files
  // already exist, so replacing a file must apply the current mask and not carry over the old
  // permissions.
  for (mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
    ::umask(mask);
    for (int index : {0, 1}) {
      printer.SetPrinterIndex(index);
      printer.BeginDoc();
      DrawTestPage(printer.Canvas(), 1);
      printer.NewPage();
      DrawTestPage(printer.Canvas(), 2);
      printer.EndDoc();
    }
    for (const char* name : {"doc.pdf", "page_1.png", "page_2.png"}) {
      struct stat st {};
      ASSERT_EQ(::stat((dir + "/" + name).c_str(), &st), 0) << name;
      // 07777 strips the file type but keeps the set-id and sticky bits, so a stray one would fail
      // the comparison as well.
      EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << name << " with umask 0" << std::oct << mask;
    }
  }
  ::umask(saved);
}

TEST(Printer, LandscapePdfPagesLieOnTheirSide) {
  std::string dir = FreshOutDir("landscape");
  TPrinter printer;
  printer.AddPdfPrinter("PDF", dir + "/wide.pdf", TPageSetup::Make(PaperA4(), 72));
  printer.SetOrientation(poLandscape);
  // Width and height change places: 297 mm at 72 dpi are 841.9, rounded to 842, and 210 mm are
  // 595.
  EXPECT_EQ(printer.PageWidth(), 842);
  EXPECT_EQ(printer.PageHeight(), 595);
  printer.BeginDoc();
  EXPECT_THROW(printer.SetOrientation(poPortrait), EPrinter) << "not while printing";
  printer.Canvas().TextOut(10, 10, "wide");
  printer.EndDoc();
  std::string out;
  ASSERT_EQ(RunProgram({"pdfinfo", dir + "/wide.pdf"}, out), 0) << out;
  // The page size itself must be wide, with the longer side given first.
  EXPECT_NE(out.find("841.89 x 595.276 pts (A4)"), std::string::npos) << out;
}

} // namespace
