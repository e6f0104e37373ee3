// What the page drawing tests share: the grid tests' form, server and store, a process
// printer with one PNG destination of a small known page, a day printer on that server
// whose fonts are DejaVu Sans loaded by path, and the recorded pages played into bitmaps.
#pragma once

#include "daysprint/KORVADaysPrinter.h"
#include "host/graphics/Metafile.h"
#include "host/printing/Printer.h"
#include "tests/days/PaintTestUtil.h"
#include "tests/printing/PrintTestSupport.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace korva::test {

class PagePaint : public PaintTest {
protected:
  void SetUp() override {
    PaintTest::SetUp();
    OutDir = TestOutDir();
    UsePngPrinter(OutDir + "/page", PageSetup());
    Printer = host::New<TKORVADaysPrinter>(nullptr);
    Printer->SetServer(Server);
    Printer->SetMeasure(pmPixels);
    for (host::TFont* f :
         {Printer->HdrAttr()->Font(), Printer->GroupHdrAttr()->Font(), Printer->ApptAttr()->Font(),
          Printer->FancyRowHdrAttr()->MinorFont(), Printer->FancyRowHdrAttr()->MajorFont()})
      f->SetName(FontFile);
  }
  void TearDown() override {
    if (Printer) host::Free(Printer);
    Printer = nullptr;
    PaintTest::TearDown();
    host::SetPrinter(nullptr);
  }

  /// A sheet of W x H hundredths of an inch at Dpi, printable to its edges.
  static host::TPageSetup Sheet(int W, int H, int Dpi) {
    host::TPageSetup s;
    s.Paper = {"Small", W * 254 / 10, H * 254 / 10};
    s.DpiX = s.DpiY = Dpi;
    return s;
  }
  /// The destination of the test: 4 x 3 inches at 100 dpi (400 x 300 pixels) unless a
  /// test's fixture says otherwise.
  virtual host::TPageSetup PageSetup() const { return Sheet(400, 300, 100); }

  /// A look that shows every part of a page at the small sheet's size (in printer pixels):
  /// half-hour rows, headers with room for their text, white paper, grey grid lines,
  /// blocks with their text and pictures.
  void GiveLook() {
    Printer->SetGranularity(30);
    Printer->SetColor(host::clWhite);
    Printer->SetGridLineColor(0xC0C0C0);
    Printer->SetRowHdrWidth(72);
    Printer->SetColHdrHeight(20);
    Printer->SetGroupHdrHeight(18);
    Printer->SetApptBuffer(3);
    Printer->SetShowText(true);
    Printer->SetShowPics(true);
    Printer->SetMinColWidth(5);
    Printer->SetMinRowHeight(1);
  }

  /// Columns of the printer, one per name on Day.
  void PrintCols(const std::vector<std::string>& Names, int Date = Day) {
    for (const std::string& name : Names) Printer->Cols()->Add()->SetSchedule(name, Date);
  }

  /// Page Index (0-based) of the prepared document played into a white bitmap of its size.
  std::unique_ptr<host::TBitmap> PagePicture(int Index) const {
    const host::TMetafile& page = *Printer->GetPage(Index);
    auto b = std::make_unique<host::TBitmap>(page.Width(), page.Height());
    b->Canvas().Brush().SetColor(host::clWhite);
    b->Canvas().FillRect(host::Rect(0, 0, page.Width(), page.Height()));
    page.Draw(b->Canvas(), host::Rect(0, 0, page.Width(), page.Height()));
    return b;
  }

  TKORVADaysPrinter* Printer = nullptr;
  /// The test's own folder; the PNG destination prints into page_1.png, page_2.png ...
  std::string OutDir;
};

} // namespace korva::test
