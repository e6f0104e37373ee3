// Paper, margins and resolution of a print destination, and the printer error.
#pragma once

#include <string>

#include "host/core/Exception.h"

namespace korva::host {

/// Raised by the printer object for every printing failure: no printer, a bad selection,
/// a call outside a document, a file or spooler error. The two selection messages are
/// fixed: "There is no default printer currently selected" and "Printer selected is not
/// valid".
class EPrinter : public Exception {
public:
  using Exception::Exception;
};

/// A sheet of paper held upright. Sizes are in hundredths of a millimetre, the unit the
/// spooler reports media in.
struct TPaper {
  std::string Name; ///< "A4", "Letter", or the spooler's media name ("na_letter_8.5x11in")
  int Width = 0;    ///< width of the upright sheet
  int Height = 0;   ///< height of the upright sheet

  bool operator==(const TPaper&) const = default;
};

/// The ISO A4 sheet, 210 x 297 mm.
TPaper PaperA4();
/// The US Letter sheet, 8.5 x 11 inches.
TPaper PaperLetter();

/// The border of the upright sheet the device cannot print on, in hundredths of a
/// millimetre.
struct TPaperMargins {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  bool operator==(const TPaperMargins&) const = default;
};

/// Everything that fixes the pixel geometry of a destination's pages.
struct TPageSetup {
  TPaper Paper;
  TPaperMargins Margins; ///< unprintable border
  int DpiX = 0;          ///< dots per inch across
  int DpiY = 0;          ///< dots per inch down

  /// A setup with the same resolution in both directions.
  static TPageSetup Make(TPaper Paper, int Dpi, TPaperMargins Margins = {});

  /// Raises EPrinter when a size or the resolution is not positive, a margin is
  /// negative or the margins leave nothing to print on.
  void Validate() const;

  bool operator==(const TPageSetup&) const = default;
};

/// Hundredths of a millimetre to device pixels at Dpi, rounded to the nearest pixel.
int HmmToPixels(int Hmm, int Dpi);

/// How the page lies on the sheet. In landscape the upright sheet is turned a quarter
/// turn anticlockwise: its top margin becomes the page's left margin, its right margin
/// the top, its bottom margin the right and its left margin the bottom.
enum class TPrinterOrientation { poPortrait, poLandscape };
using enum TPrinterOrientation;

/// The pixel geometry of a page as the printer canvas sees it. The canvas origin is the
/// top-left corner of the printable area.
struct TPageGeometry {
  int DpiX = 0;
  int DpiY = 0;
  int PhysicalWidth = 0; ///< the whole sheet, in pixels
  int PhysicalHeight = 0;
  int OffsetX = 0;         ///< unprintable left border, in pixels
  int OffsetY = 0;         ///< unprintable top border, in pixels
  int Width = 0;           ///< printable width (HORZRES)
  int Height = 0;          ///< printable height (VERTRES)
  double PaperWidthPt = 0; ///< the sheet in PostScript points (1/72 inch), as it lies
  double PaperHeightPt = 0;

  /// The geometry of Setup in Orientation.
  static TPageGeometry Of(const TPageSetup& Setup, TPrinterOrientation Orientation);
  /// A GetDeviceCaps value of a page with this geometry; 0 for an unknown index.
  int DeviceCaps(int Index) const;
};

} // namespace korva::host
