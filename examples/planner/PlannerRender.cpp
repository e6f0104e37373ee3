/*
 * Writes the planner's current view twice: a PNG grabbed from the whole window, then a PDF drawn
 * through the host printer. The PDF takes its picture from the grid's paint buffer but loads the
 * text under it from the store, column by column, so pending paint messages are processed before
 * either output is made. A vertical position runs down the page through both parts and goes back
 * to the top margin on each new page.
 */
#include "PlannerRender.h"

#include <korva/days/KORVADays.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/host/graphics/Canvas.h>
#include <korva/host/printing/Printer.h>
#include <korva/qt/KorvaWidget.h>

#include <QtGui/QImage>

#include <algorithm>
#include <stdexcept>

namespace planner {

namespace h = korva::host;

namespace {

/// The printed view: a title, the grid's picture across the page, then the appointments of
/// each column (a resource's day) as lines of text, so the PDF can be searched and read.
void PrintDay(TPlannerWindow& Window, TPlannerStorage& Store, const std::string& Pdf) {
  auto printer = std::make_unique<h::TPrinter>();
  const int index =
      printer->AddPdfPrinter("Planner PDF", Pdf, h::TPageSetup::Make(h::PaperA4(), 300));
  printer->SetPrinterIndex(index);
  printer->SetOrientation(h::poLandscape);
  printer->SetTitle("korva planner");
  // The printer is handed over here and the local pointer is empty afterwards, so everything below
  // goes through h::Printer().
  h::SetPrinter(std::move(printer));
  h::TPrinter& p = h::Printer();
  p.BeginDoc();
  try {
    h::TCanvas& c = p.Canvas();
    const int margin = 150, width = p.PageWidth() - 2 * margin;
    int y = margin;
    c.Font().SetName("DejaVu Sans");
    c.Font().SetSize(16);
    c.Font().SetStyle({h::TFontStyle::fsBold});
    korva::TKORVADaysCols* cols = Window.Grid()->Cols();
    c.TextOut(margin, y, cols->Count() ? cols->Items(0)->GroupTitle() : std::string());
    y += c.TextHeight("Ag") * 3 / 2;
    const h::TBitmap& picture = Window.Grid()->PaintBuffer();
    if (!picture.Empty()) {
      // Scaled to the full width, but at most half the page high. With width 3000, page height
      // 2400 and a 1000 x 800 picture, 2400 is cut to 1200 and w becomes 1500, which keeps the
      // proportions.
      const int height = std::min(picture.Height() * width / picture.Width(), p.PageHeight() / 2);
      const int w = picture.Width() * height / picture.Height();
      c.StretchDraw(h::Rect(margin, y, margin + w, y + height), picture);
      y += height + 60;
    }
    c.Font().SetSize(9);
    const int line = c.TextHeight("Ag") * 5 / 4;
    for (int i = 0; i < cols->Count(); ++i) {
      const korva::TKORVADaysCol* col = cols->Items(i);
      std::vector<TApptRow> rows = Store.Load(col->SchedName(), col->SchedDate());
      if (rows.empty()) continue;
      // Room for two lines, so that a column's title is not left alone at the foot of a page.
      if (y + 2 * line > p.PageHeight() - margin) {
        p.NewPage();
        y = margin;
      }
      c.Font().SetStyle({h::TFontStyle::fsBold});
      c.TextOut(margin, y, col->Title());
      y += line;
      c.Font().SetStyle({});
      for (const TApptRow& row : rows) {
        if (y + line > p.PageHeight() - margin) {
          p.NewPage();
          y = margin;
        }
        c.TextOut(margin + 60, y,
                  h::FormatDateTime("hh:nn", row.Start) + " - " +
                      h::FormatDateTime("hh:nn", row.End) + "   " + row.Description);
        y += line;
      }
      y += line / 2;
    }
    p.EndDoc();
  } catch (...) {
    // EndDoc may itself have raised, so the document is aborted only while it is still open.
    if (p.Printing()) p.Abort();
    throw;
  }
}

} // namespace

void RenderToFiles(TPlannerWindow& Window, TPlannerStorage& Store, const std::string& Png,
                   const std::string& Pdf) {
  h::Application().ProcessMessages(); // the grid paints what the window shows
  if (!Window.grab().toImage().save(QString::fromStdString(Png), "PNG"))
    throw std::runtime_error("The picture " + Png + " cannot be written.");
  PrintDay(Window, Store, Pdf);
}

} // namespace planner
