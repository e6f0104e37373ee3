// The grid's plain picture: headers with their titles, time labels, cells with grid lines
// and appointment blocks with their descriptions, drawn into the paint buffer and copied
// to the screen in one go.
#include "days/KORVADays.h"

#include "host/datetime/DateTime.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/GraphicsObjects.h"

#include <algorithm>

namespace korva {

namespace {

void FillFramed(host::TCanvas& C, const host::TRect& R, TColor Fill, TColor Frame) {
  C.Brush().SetStyle(host::bsSolid);
  C.Brush().SetColor(Fill);
  C.FillRect(R);
  C.Brush().SetColor(Frame);
  C.FrameRect(R);
}

void Label(host::TCanvas& C, const std::string& Text, host::TRect R, unsigned Align) {
  C.Brush().SetStyle(host::bsClear);
  host::DrawText(C, Text, R,
                 Align | host::DT_SINGLELINE | host::DT_VCENTER | host::DT_END_ELLIPSIS |
                     host::DT_NOPREFIX);
}

host::TRect Inflated(host::TRect R, int D) {
  return host::Rect(R.Left - D, R.Top - D, R.Right + D, R.Bottom + D);
}

} // namespace

void TKORVADays::Paint() {
  host::TBitmap& buffer = *FPaintBuffer;
  buffer.SetSize(std::max(ClientWidth(), 0), std::max(ClientHeight(), 0));
  if (buffer.Empty()) return;
  host::TCanvas& c = buffer.Canvas();
  {
    host::TCanvasState state(c);
    c.Brush().SetStyle(host::bsSolid);
    c.Brush().SetColor(Color());
    c.FillRect(host::Rect(0, 0, buffer.Width(), buffer.Height()));
    PaintCells(c);
    if (!IsDesigning()) DrawAppts(c, false);
    PaintHeaders(c);
    PaintCorners(c);
  }
  Canvas().Draw(0, 0, buffer);
}

void TKORVADays::PaintCells(host::TCanvas& C) {
  host::TCanvasState state(C);
  C.SetClipRect(GetDataAreaRect());
  C.Pen().SetColor(FGridLineColor);
  for (int col = FLeftCol; FLeftCol >= 0 && col <= RightCol(); ++col)
    for (int row = FTopRow; row <= BottomRow(); ++row) {
      const host::TRect r = CellRect(col, row);
      // Each cell draws its right and bottom edges.
      C.MoveTo(r.Right - 1, r.Top);
      C.LineTo(r.Right - 1, r.Bottom);
      C.MoveTo(r.Left, r.Bottom - 1);
      C.LineTo(r.Right, r.Bottom - 1);
    }
}

void TKORVADays::PaintHeaders(host::TCanvas& C) {
  host::TCanvasState state(C);
  const TColor line = host::clGray;
  // Column headers and the group band above them.
  C.Font().Assign(FHdrAttr->Font());
  for (int col = FLeftCol; FLeftCol >= 0 && col <= RightCol(); ++col) {
    const host::TRect r = CellRect(col, -1);
    FillFramed(C, r, FHdrAttr->Color(), line);
    Label(C, FCols->Items(col)->Title(), Inflated(r, -2), host::DT_CENTER);
  }
  if (CalcGroupHdrHeight() > 0 && FLeftCol >= 0 && FCols->Count() > 0) {
    host::TCanvasState band(C);
    C.SetClipRect(host::Rect(FRowHdrWidth, 0, GetAdjClientRect().Right, CalcGroupHdrHeight()));
    C.Font().Assign(FGroupHdrAttr->Font());
    const std::string* last = nullptr;
    for (int col = FLeftCol; col <= RightCol(); ++col) {
      const std::string& title = FCols->Items(col)->GroupTitle();
      if (last && *last == title) continue;
      last = &title;
      const host::TRect r = VirtualGroupHdrRect(col);
      FillFramed(C, r, FGroupHdrAttr->Color(), line);
      Label(C, title, Inflated(r, -2), host::DT_CENTER);
    }
  }
  // Row headers: a label at every row, or at the hours for the ruler.
  C.Font().Assign(FHdrAttr->Font());
  for (int row = FTopRow; row <= BottomRow(); ++row) {
    const host::TRect r = CellRect(-1, row);
    FillFramed(C, r, FHdrAttr->Color(), line);
    if (FRowHdrType == rhFancy && !RowStartsHour(row)) continue;
    Label(C, host::FormatDateTime(TimeFormat(), RowToTime(row)), Inflated(r, -4), host::DT_RIGHT);
  }
}

void TKORVADays::PaintCorners(host::TCanvas& C) {
  host::TCanvasState state(C);
  FillFramed(C, CellRect(-1, -1), FHdrAttr->Color(), host::clGray);
  // The square between the two scroll bars.
  if (FVisibleScrollBars.Contains(vsbVert) && FVisibleScrollBars.Contains(vsbHorz)) {
    C.Brush().SetColor(FHdrAttr->Color());
    C.FillRect(
        host::Rect(FVertScrollBar->Left(), FHorzScrollBar->Top(), ClientWidth(), ClientHeight()));
  }
  // Left of the horizontal bar and above the vertical one.
  C.Brush().SetColor(FHdrAttr->Color());
  if (FVisibleScrollBars.Contains(vsbHorz))
    C.FillRect(host::Rect(0, FHorzScrollBar->Top(), FRowHdrWidth, ClientHeight()));
  if (FVisibleScrollBars.Contains(vsbVert))
    C.FillRect(host::Rect(FVertScrollBar->Left(), 0, ClientWidth(), CalcGroupColHdrsHeight()));
}

} // namespace korva
