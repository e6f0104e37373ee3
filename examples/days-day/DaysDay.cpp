// A working day in the day-view grid: eight resources of a clinic in three teams, about
// seventy appointments that overlap, with long descriptions, category colours and state
// pictures (alarm, shared, modified) drawn from a small image list made here. The program
// draws the day at 1920 x 1080 and at 1280 x 720 and writes each picture as a PNG; it
// also prints the day with the day printer, taking the grid's look and columns.
//
//   korva-days-day OUT_DIR                  writes OUT_DIR/days-day-1920x1080.png and
//                                           OUT_DIR/days-day-1280x720.png
//   korva-days-day OUT_DIR --print          writes OUT_DIR/days-day.pdf: the day on A4
//                                           landscape, four columns and twelve hours a
//                                           page (four pages)
//   korva-days-day OUT_DIR --check REF_DIR  also compares them with the pictures in REF_DIR
//                                           and fails on a difference (the test suite runs
//                                           this); with KORVA_UPDATE_GOLDEN=1 it writes
//                                           REF_DIR instead
#include "ClinicDay.h"

#include <korva/days/KORVADays.h>
#include <korva/daysprint/KORVADaysPrinter.h>
#include <korva/host/controls/Forms.h>
#include <korva/host/controls/HeadlessBackend.h>
#include <korva/host/graphics/Canvas.h>
#include <korva/host/printing/Printer.h>
#include <korva/server/KORVAServer.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace example {

using namespace korva;

/// Draws the day at W x H into Picture (what the user sees: the grid and its scroll bar).
void DrawDay(int W, int H, host::TBitmap& Picture) {
  using namespace korva::host;
  Application().SetBackend(std::make_unique<THeadlessBackend>(TSize{W, H}));
  TForm* form = Application().CreateForm<TForm>();
  form->SetBounds(0, 0, W, H);
  form->Font()->SetName(FontFile);
  form->Font()->SetSize(W >= 1600 ? 9 : 8);
  form->Show();
  {
    TClinicDay clinic;
    auto* grid = new TKORVADays(form);
    grid->SetParent(form);
    clinic.ShowOn(*grid, W, H);
    // One appointment the user is working on: selected, and changed but not yet stored.
    grid->SetSelAppt(clinic.Server()->FindAppt("a003"));
    if (TKORVAAppt* a = clinic.Server()->FindAppt("a020")) a->SetModified();
    if (TKORVAAppt* a = clinic.Server()->FindAppt("a041")) a->SetModified();
    grid->Invalidate();
    Application().ProcessMessages();

    const TBitmap& shown = *form->OwnSurface()->Buffer;
    Picture.SetSize(W, H);
    BitBlt(Picture.Canvas(), 0, 0, W, H, const_cast<TBitmap&>(shown).Canvas(), 0, 0, SRCCOPY);

    Application().DestroyComponents();
  }
  Application().SetBackend(nullptr);
}

/// Prints the day as the grid shows it to Pdf: the printer takes the grid's look
/// (SetProperties) and its columns, and divides the whole day into pages. Returns the
/// number of pages.
int PrintDay(const std::string& Pdf) {
  using namespace korva::host;
  Application().SetBackend(std::make_unique<THeadlessBackend>(TSize{1920, 1080}));
  SetPrinter(std::make_unique<TPrinter>());
  Printer().SetPrinterIndex(
      Printer().AddPdfPrinter("PDF", Pdf, TPageSetup::Make(PaperA4(), 600, {500, 500, 500, 500})));
  Printer().SetOrientation(poLandscape);
  TForm* form = Application().CreateForm<TForm>();
  form->SetBounds(0, 0, 1920, 1080);
  form->Font()->SetName(FontFile);
  form->Font()->SetSize(9);
  form->Show();
  int pages = 0;
  {
    TClinicDay clinic;
    auto* grid = new TKORVADays(form);
    grid->SetParent(form);
    clinic.ShowOn(*grid, 1920, 1080);

    auto* printer = New<TKORVADaysPrinter>(form);
    printer->SetServer(clinic.Server());
    printer->SetProperties(grid);
    // The titles come from the grid's handler, which groups the resources by team.
    printer->OnUpdateColTitles = grid->OnUpdateColTitles;
    printer->SetCols(grid->Cols());
    printer->SetColor(clWhite);
    printer->SetRowHdrType(rhFancy);
    TKORVADaysPrinterPageLayout* layout = printer->DaysPageLayout();
    layout->SetRowsPerPage(24); // twelve hours of half-hour rows
    layout->SetColsPerPage(4);
    layout->SetAlwaysShowColHdr(true);
    layout->SetAlwaysShowRowHdr(true);
    printer->PageLayout()->SetHeaderHeight(40); // hundredths of an inch
    printer->OnDrawHeader = [printer](TObject*, TCanvas& C, TRect R, int Page) {
      C.Brush().SetStyle(bsClear);
      C.Font().SetName(FontFile);
      C.Font().SetSize(10);
      DrawText(C,
               "Clinic day, Monday 11 March 2024 - page " + std::to_string(Page) + " of " +
                   std::to_string(printer->GetPageCount()),
               R, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    };
    printer->SetTitle("Clinic day");
    printer->Prepare();
    pages = printer->GetPageCount();
    printer->Print();
    Application().DestroyComponents();
  }
  SetPrinter(nullptr);
  Application().SetBackend(nullptr);
  return pages;
}

bool SamePixels(const korva::host::TBitmap& A, const korva::host::TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    if (std::memcmp(A.ScanLine(y), B.ScanLine(y), sizeof(std::uint32_t) * A.Width()) != 0)
      return false;
  return true;
}

} // namespace example

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--check") == 0) &&
      !(argc == 3 && std::strcmp(argv[2], "--print") == 0)) {
    std::fprintf(stderr, "usage: korva-days-day OUT_DIR [--check REF_DIR | --print]\n");
    return 2;
  }
  const std::string out = argv[1];
  const char* update = std::getenv("KORVA_UPDATE_GOLDEN");
  int failures = 0;
  try {
    if (argc == 3 && std::strcmp(argv[2], "--print") == 0) {
      const std::string pdf = out + "/days-day.pdf";
      const int pages = example::PrintDay(pdf);
      std::printf("wrote %s (%d pages)\n", pdf.c_str(), pages);
      return 0;
    }
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1280, 720}}) {
      korva::host::TBitmap picture;
      example::DrawDay(w, h, picture);
      const std::string name = "days-day-" + std::to_string(w) + "x" + std::to_string(h) + ".png";
      picture.SaveToFile(out + "/" + name);
      std::printf("wrote %s/%s\n", out.c_str(), name.c_str());
      if (argc != 4) continue;
      const std::string ref = std::string(argv[3]) + "/" + name;
      if (update && std::strcmp(update, "1") == 0) {
        picture.SaveToFile(ref);
        continue;
      }
      korva::host::TBitmap expected;
      expected.LoadFromFile(ref);
      if (!example::SamePixels(picture, expected)) {
        std::fprintf(stderr, "%s differs from %s\n", name.c_str(), ref.c_str());
        ++failures;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korva-days-day: %s\n", e.what());
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
