// The grid's picture: the whole client area drawn into the paint buffer (background,
// corners, group and column headers, row headers, data cells, appointments) and copied to
// the screen in one blit; a partial repaint is served from the buffer. Headers are drawn
// in KORVADaysPaintHeaders.cpp.
//
// The paint buffer is a host bitmap the grid owns. A disabled grid shows the buffer
// through the host's DrawState with DSS_UNION | DSS_DISABLED: every pixel turned grey and
// blended halfway toward clBtnFace, so the drawing stays readable but plainly inactive.
#include "days/KORVADays.h"
#include "days/KORVADaysPaint_p.h"

#include "host/graphics/Canvas.h"
#include "host/graphics/GraphicsObjects.h"

#include <algorithm>

namespace korva {

namespace detail {

// HAlign takes 0 for left, 1 for right and 2 for centred, while VAlign takes 0 for top, 1 for
// centred and 2 for bottom, so the two codes are not interchangeable. Rect is also handed to the
// canvas with the computed start point.
void TextRectAligned(host::TCanvas& Canvas, const host::TRect& Rect, const std::string& Text,
                     int HAlign, int VAlign) {
  const int w = Canvas.TextWidth(Text);
  // The height comes from a fixed sample, so the vertical position depends on the font and not on
  // the letters in Text.
  const int h = Canvas.TextHeight("Ay");
  int x = 0;
  switch (HAlign) {
  case 0:
    x = Rect.Left;
    break;
  case 1:
    x = Rect.Right - w;
    break;
  case 2:
    // Each half is rounded down by itself: a width of 101 and a text of 40 start at Left + 50 -
    // 20. A text wider than Rect starts left of it, so both ends are cut alike.
    x = Rect.Left + Rect.Width() / 2 - w / 2;
    break;
  default:
    break;
  }
  int y = 0;
  switch (VAlign) {
  case 0:
    y = Rect.Top;
    break;
  case 1:
    y = Rect.Top + Rect.Height() / 2 - h / 2;
    break;
  case 2:
    y = Rect.Bottom - h;
    break;
  default:
    break;
  }
  Canvas.TextRect(Rect, x, y, Text);
}

// Breaks are dropped without a space in their place, so "a\r\nb" becomes "ab".
std::string StripLineBreaks(const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// A flat frame has only the right and bottom lines, since the neighbour before it supplies the
// other two. A raised one adds the highlight last, so the highlight wins the corner pixels the
// lines share. Only the pen colour is changed and put back; the width is used as found.
void DrawFrame(host::TCanvas& Canvas, const host::TRect& Rect, bool Raised,
               host::TColor LineColor) {
  const host::TColor saved = Canvas.Pen().Color();
  Canvas.Pen().SetColor(Raised ? host::clBtnShadow : LineColor);
  Line(Canvas, Rect.Right - 1, Rect.Top, Rect.Right - 1, Rect.Bottom);
  Line(Canvas, Rect.Left, Rect.Bottom - 1, Rect.Right, Rect.Bottom - 1);
  if (Raised) {
    Canvas.Pen().SetColor(host::clBtnHighlight);
    Line(Canvas, Rect.Left, Rect.Top, Rect.Right, Rect.Top);
    Line(Canvas, Rect.Left, Rect.Top, Rect.Left, Rect.Bottom);
  }
  Canvas.Pen().SetColor(saved);
}

void DrawEmptyColHdr(host::TCanvas& Canvas, const host::TRect& R, host::TColor Color) {
  Fill(Canvas, R, Color);
  Canvas.Pen().SetColor(host::clGray);
  Line(Canvas, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
}

// Frame3D takes precedence over Fancy. The fancy branch leaves the pen in TickColor, while the two
// DrawFrame branches restore its colour.
void FrameTopLeftCorner(host::TCanvas& Canvas, const host::TRect& R, bool Frame3D, bool Fancy,
                        host::TColor TickColor, host::TColor LineColor) {
  if (Frame3D) {
    DrawFrame(Canvas, R, true, LineColor);
  } else if (Fancy) {
    Canvas.Pen().SetColor(TickColor);
    Line(Canvas, R.Right - 1, R.Top, R.Right - 1, R.Bottom - 1);
    Line(Canvas, R.Left, R.Bottom - 1, R.Right, R.Bottom - 1);
  } else {
    DrawFrame(Canvas, R, false, LineColor);
  }
}

} // namespace detail

using detail::Fill;
using detail::Line;

// Finds the part of the client area that DrawDataCell will cover completely with the prime time
// picture, so that Paint need not fill the background there. An empty result means the whole
// background has to be filled.
host::TRect TKORVADays::ShownPrimeTimeBand() {
  const int cols = FLeftCol < 0 ? 0 : VisibleCols();
  const int rows = VisibleRows();
  const host::TBitmap& pic = FPrimeTime->FillPic();
  // A picture that lets the background show through needs that background painted first, so it
  // yields no band.
  if (cols <= 0 || rows <= 0 || pic.Empty() || pic.Transparent() || pic.HasAlpha()) return {};
  // Prime time is cut to the shown rows. With FTopRow 10 and 8 rows shown, prime rows 16 to 35
  // leave 16 and 17, and the band runs from 6 to 8 row heights below the headers.
  const int first = std::max(TimeToRow(FPrimeTime->StartTime()), FTopRow);
  const int last = std::min(TimeToRow(AdjustEndTime(FPrimeTime->EndTime())), FTopRow + rows - 1);
  if (first > last) return {};
  // The cells of a row lie side by side from the row header on, as DrawDataCell places them.
  const int lastCol = FLeftCol + cols - 1;
  const int top = CalcGroupColHdrsHeight();
  // ColWidths stops short of its second column, as DrawDataCell's left edge shows, so the last
  // column's own width is added.
  return host::Rect(FRowHdrWidth, top + (first - FTopRow) * FRowHeight,
                    FRowHdrWidth + ColWidths(FLeftCol, lastCol) + FCols->Items(lastCol)->Width(),
                    top + (last - FTopRow + 1) * FRowHeight);
}

void TKORVADays::Paint() {
  host::TCanvas& screen = Canvas();
  host::TBitmap& buffer = *FPaintBuffer;
  const host::TRect clip = screen.ClipRect();
  // Only a repaint of the whole visible client area draws again; an uncovered strip is
  // copied from the last drawing.
  if (!buffer.Empty() && clip != VisibleClientRect()) {
    host::BitBlt(screen, clip.Left, clip.Top, clip.Width(), clip.Height(), buffer.Canvas(),
                 clip.Left, clip.Top, host::SRCCOPY);
    return;
  }
  // The buffer follows the client size on each full repaint; negative sizes count as zero, and an
  // empty buffer ends the paint.
  buffer.SetSize(std::max(ClientWidth(), 0), std::max(ClientHeight(), 0));
  if (buffer.Empty()) return;
  host::TCanvas& c = buffer.Canvas();
  {
    // The saved state covers just this inner block, so the settings made below end before the
    // buffer is copied to the screen.
    host::TCanvasState state(c);
    // The canvas belongs to a buffer that outlives the paint and is also handed to the draw
    // events, so clip, origin, pen and brush are set to known values before anything is drawn.
    c.ResetClip();
    c.SetViewportOrg({0, 0});
    c.Pen().SetMode(host::pmCopy);
    c.Pen().SetStyle(host::psSolid);
    c.Pen().SetWidth(1);
    c.Brush().SetStyle(host::bsSolid);
    c.Brush().SetColor(Color());
    host::FillRectAround(c, host::Rect(0, 0, buffer.Width(), buffer.Height()),
                         {ShownPrimeTimeBand()});
    DrawCorner(c, agcTopLeft);
    if (FCols->Count() == 0) DrawEmptyColHdr(c);
    DrawGroupHdrs(c);
    // A negative FLeftCol means no column to show; the count of zero then keeps both column loops
    // from running.
    const int cols = FLeftCol < 0 ? 0 : VisibleCols();
    for (int col = FLeftCol; col < FLeftCol + cols; ++col) DrawColGroupHdr(c, col, false);
    if (FVisibleScrollBars.Contains(vsbVert)) DrawCorner(c, agcTopRight);
    const int rows = VisibleRows();
    if (FRowHdrType == rhFancy) {
      DrawFancyRowHdrs(c);
    } else {
      for (int row = FTopRow; row < FTopRow + rows; ++row) DrawRowHdr(c, row);
    }
    // Cells come before the appointments, because the blocks lie on top of them.
    for (int row = FTopRow; row < FTopRow + rows; ++row)
      for (int col = FLeftCol; col < FLeftCol + cols; ++col) DrawDataCell(c, col, row);
    if (!IsDesigning()) DrawAppts(c, false);
    // The bottom corners come last, since they cover the ends of the row headers and blocks that
    // reach down into the scroll bar's strip.
    if (FVisibleScrollBars.Contains(vsbHorz)) {
      DrawCorner(c, agcBottomLeft);
      if (FVisibleScrollBars.Contains(vsbVert)) DrawCorner(c, agcBottomRight);
    }
  }
  if (Enabled()) {
    host::BitBlt(screen, 0, 0, buffer.Width(), buffer.Height(), c, 0, 0, host::SRCCOPY);
  } else {
    host::DrawState(screen, buffer, 0, 0, 0, 0,
                    host::DST_BITMAP | host::DSS_UNION | host::DSS_DISABLED);
  }
}

// Paints one cell in layers: prime time picture, selection, focus outline, grid lines, then the
// application's event. A cell outside prime time gets no fill of its own and relies on the
// background from Paint.
void TKORVADays::DrawDataCell(host::TCanvas& Canvas, int Col, int Row) {
  host::TRect r;
  r.Left = FRowHdrWidth + ColWidths(FLeftCol, Col);
  r.Right = r.Left + FCols->Items(Col)->Width();
  r.Top = CalcGroupColHdrsHeight() + (Row - FTopRow) * FRowHeight;
  r.Bottom = r.Top + FRowHeight;

  // Both end rows count as prime time. ShownPrimeTimeBand uses the same bounds and cell positions,
  // so a change here must be made there too, or the band it leaves out would stay unpainted.
  if (TimeToRow(FPrimeTime->StartTime()) <= Row &&
      Row <= TimeToRow(AdjustEndTime(FPrimeTime->EndTime())))
    Canvas.StretchDraw(r, FPrimeTime->FillPic());

  if (CellIsSelected({Col, Row})) {
    const int fw = FSelCellAttr->FrameWidth();
    host::TRect f = r;
    // The pen is centred on its line, so the frame moves in by half its width, and odd widths give
    // up one more pixel to stay clear of the grid line. In a cell from 0 to 20 a width of 3 puts
    // the right line at 17, covering 16 to 18, with the grid line at 19.
    host::InflateRect(f, -(fw / 2), -(fw / 2));
    if (fw % 2 != 0) {
      --f.Right;
      --f.Bottom;
    }
    auto framePen = [&] {
      Canvas.Pen().SetColor(FSelCellAttr->Color());
      Canvas.Pen().SetWidth(fw);
    };
    switch (FSelCellAttr->Style()) {
    case scsSolid:
      Fill(Canvas, r, FSelCellAttr->Color());
      break;
    case scsFrame: {
      framePen();
      const host::TPoint s = GetSelStart(), e = GetSelEnd();
      const host::TPoint cell{Col, Row};
      // Each cell draws just the sides on the outline of the selection. With a rectangular
      // selection from (2,4) to (3,6), cell (2,5) draws only its left side. In a linear selection
      // each cell draws both left and right, while the top belongs to the first cell and the
      // bottom to the last.
      const bool linear = FLinearSel;
      if (linear || Col == s.X) Line(Canvas, f.Left, f.Top, f.Left, f.Bottom - 1);
      if (linear ? cell == s : Row == s.Y) Line(Canvas, f.Left, f.Top, f.Right - 1, f.Top);
      if (linear || Col == e.X) Line(Canvas, f.Right - 1, f.Top, f.Right - 1, f.Bottom - 1);
      if (linear ? cell == e : Row == e.Y)
        Line(Canvas, f.Left, f.Bottom - 1, f.Right - 1, f.Bottom - 1);
      break;
    }
    case scsCombo:
      // The anchor cell is framed and keeps its background; the other selected cells are filled.
      if (host::TPoint{Col, Row} == FSelAnchor) {
        framePen();
        Canvas.MoveTo(f.Left, f.Top);
        Canvas.LineTo(f.Right - 1, f.Top);
        Canvas.LineTo(f.Right - 1, f.Bottom - 1);
        Canvas.LineTo(f.Left, f.Bottom - 1);
        Canvas.LineTo(f.Left, f.Top);
      } else {
        Fill(Canvas, r, FSelCellAttr->Color());
      }
      break;
    }
  }

  // The focused cell while the grid has the input focus (FocusedCol and FocusedRow read
  // -1 without it); the stored cell is compared first, so that the other cells of a
  // repaint do not ask the application for the focus.
  if (Col == FFocusedCol && Row == FFocusedRow && Focused()) {
    // In a cell from 0 to 20 the outline runs from 1 to 17, one pixel clear of the grid line at
    // 19.
    host::TRect f = r;
    host::InflateRect(f, -1, -1);
    --f.Right;
    --f.Bottom;
    ManualFocusRect(Canvas, f);
  }

  // The grid lines go over the selection fill, and the width is set again because a selection
  // frame may have left a thicker pen.
  Canvas.Pen().SetColor(FGridLineColor);
  Canvas.Pen().SetWidth(1);
  Line(Canvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
  Line(Canvas, r.Right - 1, r.Top, r.Right - 1, r.Bottom);

  detail::RaiseDrawEvent(OnDrawDataCell, Canvas, this, &Canvas, r, Col, Row);
}

void TKORVADays::DrawEmptyColHdr(host::TCanvas& Canvas) {
  detail::DrawEmptyColHdr(
      Canvas, host::Rect(FRowHdrWidth, 0, FRowHdrWidth + GetDataWidth(), CalcGroupColHdrsHeight()),
      FHdrAttr->Color());
}

void TKORVADays::DrawCorner(host::TCanvas& Canvas, TKORVADaysCorner Corner) {
  const int cw = ClientWidth(), ch = ClientHeight();
  const int vw = FVertScrollBar->Width(), hh = FHorzScrollBar->Height();
  const int h = CalcGroupColHdrsHeight();
  host::TRect r;
  switch (Corner) {
  case agcTopLeft:
    r = host::Rect(0, 0, FRowHdrWidth, h);
    break;
  case agcTopRight:
    // The corner begins where the last shown column ends, but no later than the scroll bar: with a
    // client width of 400 and a bar of 16, a column ending at 350 gives 350, and one ending at 500
    // gives 384.
    r = host::Rect(std::min(CellRect(RightCol(), -1).Right, cw - vw), 0, cw, h);
    break;
  case agcBottomLeft:
    r = host::Rect(0, ch - hh, FRowHdrWidth, ch);
    break;
  case agcBottomRight:
    r = host::Rect(cw - vw - 1, ch - hh - 1, cw, ch);
    break;
  }
  Fill(Canvas, r, FHdrAttr->Color());
  // This corner has its own framing rules, shared through FrameTopLeftCorner, so the switch below
  // has nothing to do for it.
  if (Corner == agcTopLeft) {
    detail::FrameTopLeftCorner(Canvas, r, FHdrAttr->Frame3D(), FRowHdrType == rhFancy,
                               FFancyRowHdrAttr->TickColor(), FGridLineColor);
  } else if (FHdrAttr->Frame3D()) {
    DrawFrame(Canvas, r, true);
  } else {
    switch (Corner) {
    case agcTopLeft:
      break;
    case agcTopRight:
      Canvas.Pen().SetColor(host::clGray);
      Line(Canvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
      // The separating line is needed only when the last column runs on beneath the scroll bar's
      // strip.
      if (FLeftCol >= 0 && RightCol() >= 0 && VirtualCellRect(RightCol(), -1).Right > cw - vw)
        Line(Canvas, cw - vw, r.Top, cw - vw, r.Bottom - 1);
      break;
    case agcBottomLeft:
      Canvas.Pen().SetColor(host::clGray);
      Line(Canvas, r.Right - 1, r.Top, r.Right - 1, r.Bottom);
      Line(Canvas, r.Left, r.Top, r.Right - 1, r.Top);
      break;
    case agcBottomRight:
      break;
    }
  }
  detail::RaiseDrawEvent(OnDrawCorner, Canvas, this, &Canvas, r, Corner);
}

void TKORVADays::DrawFrame(host::TCanvas& Canvas, host::TRect Rect, bool Raised) {
  detail::DrawFrame(Canvas, Rect, Raised, FGridLineColor);
}

void TKORVADays::ManualFocusRect(host::TCanvas& Canvas, host::TRect Rect) {
  const host::TPenMode saved = Canvas.Pen().Mode();
  Canvas.Pen().SetMode(host::pmNot);
  // One alternating flag over the whole outline, clockwise from the top-left corner.
  bool on = true;
  auto dot = [&](int X, int Y) {
    if (on) Canvas.SetPixels(X, Y, 0);
    on = !on;
  };
  // Each side starts after the corner the previous one ended on, so no pixel is visited twice. A 4
  // by 3 outline takes 4 + 2 + 3 + 1 = 10 steps and gets 5 dots; as the total is even, the pattern
  // closes without two dots meeting at the start.
  for (int x = Rect.Left; x <= Rect.Right - 1; ++x) dot(x, Rect.Top);
  for (int y = Rect.Top + 1; y <= Rect.Bottom - 1; ++y) dot(Rect.Right - 1, y);
  for (int x = Rect.Right - 2; x >= Rect.Left; --x) dot(x, Rect.Bottom - 1);
  for (int y = Rect.Bottom - 2; y >= Rect.Top + 1; --y) dot(Rect.Left, y);
  Canvas.Pen().SetMode(saved);
}

} // namespace korva
