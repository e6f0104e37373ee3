// Drawing helpers the grid's painting shares with its appointment painting, the in-place
// editor and the day printer. Not part of what applications include.
#pragma once

#include "host/graphics/Canvas.h"

#include <string>

namespace korva::detail {

/// Draws Text in Rect with TCanvas::TextRect (clipped to Rect, which a solid brush fills
/// first). HAlign: 0 left, 1 right, 2 centred; VAlign: 0 top, 1 centred, 2 bottom (by the
/// height of "Ay"); any other value places the text at 0 on that axis.
void TextRectAligned(host::TCanvas& Canvas, const host::TRect& Rect, const std::string& Text,
                     int HAlign, int VAlign);

/// A line from (X1, Y1) to (X2, Y2), the end point left out (MoveTo, LineTo).
inline void Line(host::TCanvas& Canvas, int X1, int Y1, int X2, int Y2) {
  Canvas.MoveTo(X1, Y1);
  Canvas.LineTo(X2, Y2);
}

/// R filled with a solid brush of Color.
inline void Fill(host::TCanvas& Canvas, const host::TRect& R, host::TColor Color) {
  Canvas.Brush().SetStyle(host::bsSolid);
  Canvas.Brush().SetColor(Color);
  Canvas.FillRect(R);
}

/// Text without its CR and LF characters.
std::string StripLineBreaks(const std::string& Text);

} // namespace korva::detail
