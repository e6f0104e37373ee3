/*
 * Turns paper, margins and resolution into the pixel geometry of a page and answers device
 * capability queries from it. Geometry is computed without checking its input, so a setup should
 * pass Validate first; a zero resolution would later be a divisor in the size queries.
 */
#include "host/printing/PageSetup.h"

#include <cmath>

#include "host/graphics/Device.h"

namespace korva::host {

TPaper PaperA4() {
  return {"A4", 21000, 29700};
}

TPaper PaperLetter() {
  return {"Letter", 21590, 27940};
}

TPageSetup TPageSetup::Make(TPaper Paper, int Dpi, TPaperMargins Margins) {
  return {std::move(Paper), Margins, Dpi, Dpi};
}

void TPageSetup::Validate() const {
  if (Paper.Width <= 0 || Paper.Height <= 0)
    throw EPrinter("Invalid paper size " + std::to_string(Paper.Width) + " x " +
                   std::to_string(Paper.Height));
  if (DpiX <= 0 || DpiY <= 0 || DpiX > 9600 || DpiY > 9600)
    throw EPrinter("Invalid printer resolution " + std::to_string(DpiX) + " x " +
                   std::to_string(DpiY));
  if (Margins.Left < 0 || Margins.Top < 0 || Margins.Right < 0 || Margins.Bottom < 0 ||
      Margins.Left + Margins.Right >= Paper.Width || Margins.Top + Margins.Bottom >= Paper.Height)
    throw EPrinter("Invalid paper margins");
}

int HmmToPixels(int Hmm, int Dpi) {
  // The product is formed in double, so it cannot overflow an int. A4's 21000 at 300 dpi gives
  // 2480.3, so 2480 pixels.
  return static_cast<int>(std::lround(static_cast<double>(Hmm) * Dpi / 2540.0));
}

TPageGeometry TPageGeometry::Of(const TPageSetup& Setup, TPrinterOrientation Orientation) {
  int w = Setup.Paper.Width;
  int h = Setup.Paper.Height;
  TPaperMargins m = Setup.Margins;
  if (Orientation == poLandscape) {
    std::swap(w, h);
    m = {Setup.Margins.Top, Setup.Margins.Right, Setup.Margins.Bottom, Setup.Margins.Left};
  }
  TPageGeometry g;
  g.DpiX = Setup.DpiX;
  g.DpiY = Setup.DpiY;
  g.PhysicalWidth = HmmToPixels(w, g.DpiX);
  g.PhysicalHeight = HmmToPixels(h, g.DpiY);
  g.OffsetX = HmmToPixels(m.Left, g.DpiX);
  g.OffsetY = HmmToPixels(m.Top, g.DpiY);
  // Subtracting rounded borders from the rounded sheet makes the parts add up exactly. On A4 at
  // 300 dpi with borders of 423, each border is 50 pixels and the width 2480 - 100 = 2380.
  g.Width = g.PhysicalWidth - g.OffsetX - HmmToPixels(m.Right, g.DpiX);
  g.Height = g.PhysicalHeight - g.OffsetY - HmmToPixels(m.Bottom, g.DpiY);
  // Points come from the paper size itself, not from the rounded pixels: 21000 gives 595.28.
  g.PaperWidthPt = w * 72.0 / 2540.0;
  g.PaperHeightPt = h * 72.0 / 2540.0;
  return g;
}

int TPageGeometry::DeviceCaps(int Index) const {
  switch (Index) {
  case HORZSIZE:
    return static_cast<int>(std::lround(Width * 25.4 / DpiX));
  case VERTSIZE:
    return static_cast<int>(std::lround(Height * 25.4 / DpiY));
  case HORZRES:
    return Width;
  case VERTRES:
    return Height;
  case BITSPIXEL:
    return 24;
  case PLANES:
    return 1;
  case LOGPIXELSX:
    return DpiX;
  case LOGPIXELSY:
    return DpiY;
  case PHYSICALWIDTH:
    return PhysicalWidth;
  case PHYSICALHEIGHT:
    return PhysicalHeight;
  case PHYSICALOFFSETX:
    return OffsetX;
  case PHYSICALOFFSETY:
    return OffsetY;
  default:
    return 0;
  }
}

} // namespace korva::host
