// The day printer's pages: the corner, the group and column headers, the row headers
// (plain or the ruler) and the data cells of one page, drawn in printer pixels; the
// appointments are drawn in KORVADaysPrinterPaintAppt.cpp. Each routine is the twin of the
// grid's routine of the same name (days/KORVADaysPaint.cpp, KORVADaysPaintHeaders.cpp) with
// the page's rows and columns in place of the shown ones, and without what only a screen
// shows: selection, focus outlines, the scroll bars' corners.
//
// Page geometry: the page's first column starts at L0 (the row header's width when the
// page shows the row header, else 0) and its first row at T0 (the height of the group band
// and the column header when the page shows them, else 0); every column of a page is the
// page's column width wide and every row its row height high. The same formulas place
// columns and rows off the page, so that a group or a block that began on an earlier page
// starts left of or above it.
#include "daysprint/KORVADaysPrinter.h"

#include "days/KORVADaysPaint_p.h"
#include "host/datetime/DateTime.h"
#include "host/graphics/Canvas.h"

#include <algorithm>

namespace korva {

using detail::Fill;
using detail::Line;

void TKORVADaysPrinter::DrawBody(host::TCanvas& Canvas, const host::TRect& Rect, int PageNum) {
  if (Aborted()) return;
  {
    TPixelScope pixels(*this);
    const TKORVADaysPageInfo& page = GetPageInfo(PageNum);
    // Nothing reaches past the body: a group that runs on beyond the page's columns is
    // cut at the body's edge instead of being drawn into the margins.
    host::TCanvasState state(Canvas);
    Canvas.IntersectClipRect(Rect);
    Fill(Canvas, Rect, FColor);
    if (page.ShowRowHdr && page.ShowColHdr) DrawCorner(Canvas);
    if (page.ShowColHdr) {
      if (FCols->Count() > 0) {
        DrawGroupHdrs(Canvas, page);
        for (int col = page.FirstCol; col <= page.LastCol && !Aborted(); ++col)
          DrawColGroupHdr(Canvas, col, page, false);
      } else {
        DrawEmptyColHdr(Canvas, page);
      }
    }
    if (page.ShowRowHdr) {
      if (FRowHdrType == rhFancy) {
        DrawFancyRowHdrs(Canvas, page);
      } else {
        for (int row = page.FirstRow; row <= page.LastRow && !Aborted(); ++row)
          DrawRowHdr(Canvas, row, page);
      }
    }
    for (int row = page.FirstRow; row <= page.LastRow && !Aborted(); ++row)
      for (int col = page.FirstCol; col <= page.LastCol && !Aborted(); ++col)
        DrawDataCell(Canvas, col, row, page);
    if (!IsDesigning() && !Aborted()) DrawAppts(Canvas, false, page);
  }
  TKORVAPrinter::DrawBody(Canvas, Rect, PageNum);
}

// ---- geometry ----------------------------------------------------------------------------

host::TRect TKORVADaysPrinter::CellRect(int Col, int Row,
                                        const TKORVADaysPageInfo& PageInfo) const {
  const int l0 = PageLeft(PageInfo);
  const int gb = Px(CalcGroupHdrHeight(), false);
  const int h = Px(CalcGroupColHdrsHeight(), false);
  const int rowHdrW = Px(FRowHdrWidth, true);
  const bool onRows = PageInfo.FirstRow <= Row && Row <= PageInfo.LastRow;
  const int y = PageTop(PageInfo) + (Row - PageInfo.FirstRow) * PageInfo.RowHeight;
  if (Row == -2 && Col >= 0) {
    // A page without the column header has no group band.
    if (!PageInfo.ShowColHdr) return {};
    host::TRect r;
    host::IntersectRect(r, VirtualGroupHdrRect(Col, PageInfo),
                        host::Rect(l0, 0, l0 + GetDataWidth(PageInfo.ShowRowHdr), gb));
    return r;
  }
  if (Col < 0 && Row < 0)
    return PageInfo.ShowRowHdr && PageInfo.ShowColHdr ? host::Rect(0, 0, rowHdrW, h)
                                                      : host::TRect{};
  if (Col < 0)
    return onRows && PageInfo.ShowRowHdr ? host::Rect(0, y, rowHdrW, y + PageInfo.RowHeight)
                                         : host::TRect{};
  if (PageInfo.FirstCol <= Col && Col <= PageInfo.LastCol) {
    const int x0 = l0 + (Col - PageInfo.FirstCol) * PageInfo.ColWidth;
    const int x1 = x0 + PageInfo.ColWidth;
    if (Row < 0)
      return PageInfo.ShowColHdr ? host::Rect(x0, gb, x1, gb + Px(FColHdrHeight, false))
                                 : host::TRect{};
    if (onRows) return host::Rect(x0, y, x1, y + PageInfo.RowHeight);
  }
  return {};
}

// ---- group and column headers -------------------------------------------------------------

void TKORVADaysPrinter::GetGroupStartEndCols(int Col, int& StartCol, int& EndCol) const {
  const std::string& title = FCols->Items(Col)->GroupTitle();
  StartCol = Col;
  while (StartCol > 0 && FCols->Items(StartCol - 1)->GroupTitle() == title) --StartCol;
  EndCol = Col;
  while (EndCol < FCols->Count() - 1 && FCols->Items(EndCol + 1)->GroupTitle() == title) ++EndCol;
}

host::TRect TKORVADaysPrinter::VirtualGroupHdrRect(int Col,
                                                   const TKORVADaysPageInfo& PageInfo) const {
  int s, e;
  GetGroupStartEndCols(Col, s, e);
  host::TRect r;
  r.Top = 0;
  r.Bottom = Px(CalcGroupHdrHeight(), false);
  r.Left = PageLeft(PageInfo) + (s - PageInfo.FirstCol) * PageInfo.ColWidth;
  r.Right = r.Left + (e - s + 1) * PageInfo.ColWidth;
  return r;
}

void TKORVADaysPrinter::DrawGroupHdrs(host::TCanvas& Canvas, const TKORVADaysPageInfo& PageInfo) {
  if (Px(CalcGroupHdrHeight(), false) <= 0 || FCols->Count() == 0) return;
  std::string title = FCols->Items(PageInfo.FirstCol)->GroupTitle();
  DrawColGroupHdr(Canvas, PageInfo.FirstCol, PageInfo, true);
  for (int col = PageInfo.FirstCol + 1; col <= PageInfo.LastCol; ++col) {
    // Copied: a drawing handler may retitle the columns.
    const std::string next = FCols->Items(col)->GroupTitle();
    if (next == title) continue;
    title = next;
    DrawColGroupHdr(Canvas, col, PageInfo, true);
  }
}

void TKORVADaysPrinter::DrawColGroupHdr(host::TCanvas& Canvas, int Col,
                                        const TKORVADaysPageInfo& PageInfo, bool IsGroup) {
  const TKORVADaysCol* column = FCols->Items(Col);
  const host::TRect h = IsGroup ? VirtualGroupHdrRect(Col, PageInfo) : CellRect(Col, -1, PageInfo);
  detail::DrawHdrTitle(Canvas, h, IsGroup ? column->GroupTitle() : column->Title(), FColTitleStyle,
                       IsGroup ? *FGroupHdrAttr : *FHdrAttr);
  DrawFrame(Canvas, h, FHdrAttr->Frame3D());
  const TDrawHdrEvent& event = IsGroup ? OnDrawGroupHdr : OnDrawColHdr;
  if (event) event(this, &Canvas, h, Col, false);
}

void TKORVADaysPrinter::DrawEmptyColHdr(host::TCanvas& Canvas, const TKORVADaysPageInfo& PageInfo) {
  const int l0 = PageLeft(PageInfo);
  detail::DrawEmptyColHdr(Canvas,
                          host::Rect(l0, 0, l0 + GetDataWidth(PageInfo.ShowRowHdr),
                                     Px(CalcGroupColHdrsHeight(), false)),
                          FHdrAttr->Color());
}

// ---- corner, frames, plain row headers -----------------------------------------------------

void TKORVADaysPrinter::DrawCorner(host::TCanvas& Canvas) {
  const host::TRect r =
      host::Rect(0, 0, Px(FRowHdrWidth, true), Px(CalcGroupColHdrsHeight(), false));
  Fill(Canvas, r, FHdrAttr->Color());
  detail::FrameTopLeftCorner(Canvas, r, FHdrAttr->Frame3D(), FRowHdrType == rhFancy,
                             FFancyRowHdrAttr->TickColor(), FGridLineColor);
  if (OnDrawCorner) OnDrawCorner(this, &Canvas, r, agcTopLeft);
}

void TKORVADaysPrinter::DrawFrame(host::TCanvas& Canvas, host::TRect Rect, bool Raised) {
  detail::DrawFrame(Canvas, Rect, Raised, FGridLineColor);
}

void TKORVADaysPrinter::DrawRowHdr(host::TCanvas& Canvas, int Row,
                                   const TKORVADaysPageInfo& PageInfo) {
  const int top = PageTop(PageInfo) + (Row - PageInfo.FirstRow) * PageInfo.RowHeight;
  const host::TRect r = host::Rect(0, top, Px(FRowHdrWidth, true), top + PageInfo.RowHeight);
  Canvas.Brush().SetStyle(host::bsSolid);
  Canvas.Brush().SetColor(FHdrAttr->Color());
  Canvas.Font().Assign(FHdrAttr->Font());
  detail::TextRectAligned(Canvas, r, host::FormatDateTime(TimeFormat(), RowToTime(Row)), 2, 1);
  DrawFrame(Canvas, r, FHdrAttr->Frame3D());
  if (OnDrawRowHdr) OnDrawRowHdr(this, &Canvas, r, Row, false);
}

// ---- the ruler ---------------------------------------------------------------------------

std::string TKORVADaysPrinter::GetMinorLabel(int Row, const TKORVADaysPageInfo& PageInfo) const {
  std::string format = ":nn";
  const int first = PageInfo.FirstRow;
  if (FGranularity == 60 || (Row == first && !RowStartsHour(Row))) {
    format = "h:nn";
  } else {
    const int k = HourStartRow(RowToHour(PageInfo.LastRow));
    if (Row == k || (k == first && Row == first)) format = "h:nn";
  }
  if (format == "h:nn" && !FFancyRowHdrAttr->Hr2400()) format = "h:nna/p";
  return host::FormatDateTime(format, RowToTime(Row));
}

int TKORVADaysPrinter::GetMinorTickLength(host::TCanvas& Canvas) {
  host::TCanvasState state(Canvas);
  Canvas.Font().Assign(FFancyRowHdrAttr->MinorFont());
  return Canvas.TextWidth("22:22a");
}

int TKORVADaysPrinter::GetMajorTickLength() {
  return Px(FRowHdrWidth, true);
}

void TKORVADaysPrinter::DrawFancyRowHdrs(host::TCanvas& Canvas,
                                         const TKORVADaysPageInfo& PageInfo) {
  const int major = GetMajorTickLength();
  const int minor = GetMinorTickLength(Canvas);
  // An hour's label is kept inside the page's data area: from the top of its first row
  // (the area's top for an hour that began on an earlier page) to the bottom of its last.
  const int areaTop = PageTop(PageInfo);
  const int areaBottom = areaTop + GetDataHeight(PageInfo.ShowColHdr);
  bool firstLabel = true;
  int curHour = RowToHour(PageInfo.FirstRow);
  for (int i = PageInfo.FirstRow; i <= PageInfo.LastRow; ++i) {
    const bool hourChanged = RowToHour(i) != curHour || i == PageInfo.LastRow;
    DrawMinor(Canvas, CellRect(-1, i, PageInfo), RowEndsHour(i) ? major : minor,
              GetMinorLabel(i, PageInfo), i);
    if (!hourChanged || FGranularity == 60) continue;
    // An hour whose only row on the page is the page's first row gets no label here.
    if (i != PageInfo.FirstRow + 1) {
      const auto hour = static_cast<std::uint16_t>(curHour);
      host::TRect l;
      l.Left = 0;
      l.Right = Px(FRowHdrWidth, true) - minor;
      // A row off the page has an empty rectangle: an hour that runs on past the page
      // gets a bottom of -1 and no visible label; it is labelled where it ends.
      l.Top = std::max(CellRect(-1, HourStartRow(hour), PageInfo).Top, areaTop);
      l.Bottom = std::min(CellRect(-1, HourEndRow(hour), PageInfo).Bottom - 1, areaBottom);
      detail::DrawHourLabel(Canvas, l,
                            detail::HourLabel(curHour, FFancyRowHdrAttr->Hr2400(),
                                              firstLabel || curHour == 0 || curHour == 12),
                            *FFancyRowHdrAttr->MajorFont());
      if (OnDrawMajorRowHdr) OnDrawMajorRowHdr(this, &Canvas, l, i - 1, false);
      firstLabel = false;
    }
    curHour = RowToHour(i);
  }
}

void TKORVADaysPrinter::DrawMinor(host::TCanvas& Canvas, host::TRect Rect, int TickLength,
                                  const std::string& Text, int Row) {
  Fill(Canvas, Rect, FFancyRowHdrAttr->Color());
  detail::DrawMinorMarks(Canvas, Rect, TickLength, Text, *FFancyRowHdrAttr);
  if (OnDrawMinorRowHdr) OnDrawMinorRowHdr(this, &Canvas, Rect, Row, false);
}

// ---- data cells --------------------------------------------------------------------------

void TKORVADaysPrinter::DrawDataCell(host::TCanvas& Canvas, int Col, int Row,
                                     const TKORVADaysPageInfo& PageInfo) {
  const host::TRect r = CellRect(Col, Row, PageInfo);
  // A solid fill stands in for the stretched fill picture: the same colour, drawn by the
  // printer at its own resolution.
  if (TimeToRow(FPrimeTime->StartTime()) <= Row &&
      Row <= TimeToRow(AdjustEndTime(FPrimeTime->EndTime())))
    Fill(Canvas, r, FPrimeTime->Color());
  Canvas.Pen().SetColor(FGridLineColor);
  Canvas.Pen().SetWidth(1);
  Line(Canvas, r.Left, r.Bottom - 1, r.Right, r.Bottom - 1);
  Line(Canvas, r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1);
  if (OnDrawDataCell) OnDrawDataCell(this, &Canvas, r, Col, Row);
}

} // namespace korva
