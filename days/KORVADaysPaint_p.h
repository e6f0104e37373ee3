// Drawing helpers the grid's painting shares with its appointment painting, the in-place
// editor and the day printer, which draws its pages with twins of the grid's routines.
// Not part of what applications include.
#pragma once

#include "days/KORVADays.h"
#include "host/graphics/Canvas.h"

#include <functional>
#include <string>
#include <utility>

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

/// Raises an owner-draw event (when assigned) and puts the canvas's pen, brush, font,
/// clip and origin back afterwards: what a handler leaves set must not reach what the grid
/// draws next, least of all a narrowed clip, which would keep the next fills from covering
/// what the last paint left in the buffer.
template <typename TEvent, typename... TArgs>
void RaiseDrawEvent(const TEvent& Event, host::TCanvas& Canvas, TArgs&&... Args) {
  if (!Event) return;
  host::TCanvasState kept(Canvas);
  Event(std::forward<TArgs>(Args)...);
}

/// Text without its CR and LF characters.
std::string StripLineBreaks(const std::string& Text);

// ---- headers ------------------------------------------------------------------------------

/// The DrawText format of a header title in the given style.
unsigned TitleFormat(TColTitleStyle Style);

/// A column or group header cell H: filled with A's colour, Text drawn in A's font inside
/// H less 2 pixels and fitted by Style (wrapped titles centred vertically by their height,
/// a title that does not fit left out with ctsHide). The frame is the caller's.
void DrawHdrTitle(host::TCanvas& Canvas, const host::TRect& H, std::string Text,
                  TColTitleStyle Style, const TKORVADaysHdrAttr& A);

/// The right and bottom edges of Rect in clBtnShadow when Raised, else in LineColor; a
/// raised frame also gets a clBtnHighlight top and left edge. The pen colour is kept.
void DrawFrame(host::TCanvas& Canvas, const host::TRect& Rect, bool Raised, host::TColor LineColor);

/// The column header band R of a grid or page without columns: filled with Color, a grey
/// line along its bottom.
void DrawEmptyColHdr(host::TCanvas& Canvas, const host::TRect& R, host::TColor Color);

/// The frame of the top-left corner R (already filled): the header frame when Frame3D,
/// otherwise the ruler's tick lines at its right and bottom (Fancy) or a flat frame.
void FrameTopLeftCorner(host::TCanvas& Canvas, const host::TRect& R, bool Frame3D, bool Fancy,
                        host::TColor TickColor, host::TColor LineColor);

/// The ruler's hour label of Hour (0 ... 23): the hour itself in 24-hour form, otherwise
/// 12, 1 ... 12, 1 ... 11 with "a" or "p" after it when Suffix.
std::string HourLabel(int Hour, bool Hr2400, bool Suffix);

/// Text centred in L in Font over a clear brush: the ruler's hour label.
void DrawHourLabel(host::TCanvas& Canvas, const host::TRect& L, const std::string& Text,
                   const host::TFont& Font);

/// What a minute cell Rect of the ruler shows over its fill: the line at its right, the
/// tick of TickLength pixels along its bottom and Text right-aligned in A's minor font.
void DrawMinorMarks(host::TCanvas& Canvas, const host::TRect& Rect, int TickLength,
                    const std::string& Text, const TKORVADaysFancyRowHdrAttr& A);

// ---- appointment blocks -------------------------------------------------------------------

/// Draws one block with the canvas's origin at its top-left corner and its drawing
/// clipped to Visible (both in the canvas's coordinates before the move). Each block is
/// drawn straight onto the target rather than into a bitmap of its own: the block fills
/// its whole rectangle before anything else, so the pixels are the same, and a busy day
/// is spared a bitmap and a copy per block. The canvas gets the pen and brush a new
/// bitmap's canvas would have, so that what a block looks like never depends on what was
/// drawn before it. Everything is put back when the placement ends.
class TBlockPlacement {
public:
  TBlockPlacement(host::TCanvas& Canvas, const host::TRect& Block, const host::TRect& Visible);

private:
  host::TCanvasState FState;
};

/// The frame of a block R in A's frame colour and width, on the pen's centre line: R
/// inset by half the width (one more pixel right and bottom for an even width). Returns
/// that line's rectangle.
host::TRect DrawApptFrame(host::TCanvas& Canvas, const host::TRect& R, const TKORVADaysApptAttr& A);

/// The bar strip B filled with the appointment's bar colour (Bar's colour when it has
/// none; the brush colour is kept) and its separator line at the right in FrameColor.
void DrawBarStrip(host::TCanvas& Canvas, const TKORVAAppt* Appt, const host::TRect& B,
                  const TKORVADaysApptBar& Bar, host::TColor FrameColor);

/// The part of Rect (a bar spanning whole rows from T0 to RowEnd) that the appointment's
/// true start and end cover on the column's Day; an appointment that began earlier or
/// ends later runs to the bar's top or bottom.
host::TRect TimeStampRect(const TKORVAAppt* Appt, const host::TRect& Rect, double T0, double RowEnd,
                          double Day);

/// The time stamp in Rect in Bar's style and colour; the serifs of the I-beams are
/// SerifWidth wide, their stems StemWidth. The pen width is set back to 1 and the pen and
/// brush colours kept.
void DrawTimeStamp(host::TCanvas& Canvas, const host::TRect& Rect, const TKORVADaysApptBar& Bar,
                   int SerifWidth, int StemWidth);

/// Whether a block's text area Rect shows its description and its pictures (PicHeight
/// high), with the block's font on the canvas: by the thresholds, and only where the
/// owner shows pictures (Pics) or text (Text) at all.
void CanDrawWhat(host::TCanvas& Canvas, const host::TRect& Rect, int PicHeight,
                 const TKORVADaysThresholds& Thresholds, bool Pics, bool Text, bool& ShowText,
                 bool& ShowPics);

/// The description in T: word-wrapped as it is when Formatted, otherwise without its line
/// breaks and ending in an ellipsis where it is cut.
void DrawApptDesc(host::TCanvas& Canvas, host::TRect T, const std::string& Description,
                  bool Formatted);

/// The pictures of an appointment in drawing order, each handed to Add with its image
/// list and index: the custom pictures of its map, then the alarm state picture, the
/// shared one and (with Modified) the modified one, each state picture only when the
/// server maps it.
void ForEachApptPic(const TKORVAServer& Server, const TKORVAAppt& Appt, bool Modified,
                    const std::function<void(host::TCustomImageList*, int)>& Add);

/// The inside of a block (Inner: within its frame line) for a grid or a printer (Owner,
/// through its own DrawApptBar, CreatePicDrawList, FilterPicDrawList, CanDrawWhat and
/// DrawListPics): the bar at its left, BarWidth pixels wide, when Bar is visible; then,
/// in the rest less what Margins takes off, the pictures and the description in Font.
template <class TOwner, class TMargins>
void DrawBlockInside(TOwner& Owner, host::TCanvas& Canvas, const host::TRect& Inner,
                     const TKORVADaysApptBar& Bar, int BarWidth, TKORVAAppt* Appt, int Col,
                     int StartRow, int EndRow, TMargins&& Margins, const host::TFont& Font,
                     bool Formatted) {
  host::TRect content = Inner;
  if (Bar.Visible()) {
    content.Left += BarWidth;
    host::TRect bar;
    host::SubtractRect(bar, Inner, content);
    --bar.Bottom;
    Owner.DrawApptBar(Canvas, Appt, bar, Col, StartRow, EndRow);
  }
  host::TRect text = content;
  Margins(text);
  Canvas.Font().Assign(&Font);
  bool showText = false, showPics = false;
  {
    TDrawPicList pics;
    Owner.CreatePicDrawList(text, Appt, pics);
    int picHeight = 0;
    Owner.FilterPicDrawList(text, pics, picHeight);
    Owner.CanDrawWhat(Canvas, text, picHeight, showText, showPics);
    if (showPics) {
      Owner.DrawListPics(Canvas, text, pics);
      text.Top += picHeight;
    }
  }
  if (showText) DrawApptDesc(Canvas, text, Appt->Description(), Formatted);
}

} // namespace korva::detail
