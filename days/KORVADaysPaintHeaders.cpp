// The grid's headers: column headers and the group headers over them, plain row headers
// with one time label a row, and the ruler row header with minute ticks and hour labels.
#include "days/KORVADays.h"
#include "days/KORVADaysPaint_p.h"

#include "host/datetime/DateTime.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/GraphicsObjects.h"

#include <algorithm>
#include <utility>

namespace korva {

using detail::Fill;
using detail::Line;

namespace detail {

// Paints the header bands in two layers: canvas helpers that know only a rectangle, a text and
// attributes, and grid methods that pick the rectangle, the selection state and the matching
// attributes before calling them. DrawGroupHdrs walks the shown columns and has DrawColGroupHdr
// paint one header for each run of equal group titles. DrawFancyRowHdrs walks the shown rows,
// paints each minute cell through DrawMinor and lays an hour's label over the cells already
// painted. Each owner-draw event is raised after the grid's own painting of that header, so a
// handler draws on top of it.
unsigned TitleFormat(TColTitleStyle Style) {
  const unsigned base = host::DT_CENTER | host::DT_NOPREFIX;
  switch (Style) {
  // ctsHide shares the clipping format because DrawHdrTitle has already emptied a title that is
  // too wide; whatever still reaches DrawText fits.
  case ctsSingleClip:
  case ctsHide:
    return base | host::DT_SINGLELINE | host::DT_VCENTER;
  case ctsSingleEllipsis:
    // DT_MODIFYSTRING lets DrawText write the shortened title back into its string, so the caller
    // must pass a copy, as DrawHdrTitle does with its by-value Text.
    return base | host::DT_END_ELLIPSIS | host::DT_MODIFYSTRING | host::DT_SINGLELINE |
           host::DT_VCENTER;
  case ctsMultiClip:
    // DT_VCENTER works only together with DT_SINGLELINE, so wrapped styles leave it out and
    // DrawHdrTitle moves the rectangle's top instead.
    return base | host::DT_WORDBREAK;
  case ctsMultiEllipsis:
    return base | host::DT_END_ELLIPSIS | host::DT_MODIFYSTRING | host::DT_WORDBREAK |
           host::DT_EDITCONTROL;
  }
  return base;
}

void DrawHdrTitle(host::TCanvas& Canvas, const host::TRect& H, std::string Text,
                  TColTitleStyle Style, const TKORVADaysHdrAttr& A) {
  Canvas.Font().Assign(A.Font());
  const unsigned format = TitleFormat(Style);
  Fill(Canvas, H, A.Color());
  host::TRect t = H;
  host::InflateRect(t, -2, -2);
  if (Style == ctsMultiClip || Style == ctsMultiEllipsis) {
    // Wrapped text is centred vertically by its measured height.
    host::TRect m = t;
    // DT_CALCRECT draws nothing and rewrites the rectangle it is given, so the measuring is done
    // on the copy m and t keeps the real text area.
    const int th = host::DrawText(Canvas, Text, m, format | host::DT_CALCRECT);
    // With H 30 pixels high, t runs from 2 to 28; text 13 high starts at 2 + 13 - 6 = 9. Text
    // taller than t keeps the top, so its first lines stay visible.
    if (t.Height() > th) t.Top = t.Top + t.Height() / 2 - th / 2;
  } else if (Style == ctsHide) {
    host::TRect m = t;
    host::DrawText(Canvas, Text, m, format | host::DT_CALCRECT);
    // A title measured at 60 pixels in a 50 pixel area is dropped whole; the header keeps its
    // fill.
    if (m.Width() > t.Width()) Text.clear();
  }
  host::DrawText(Canvas, Text, t, format);
}

std::string HourLabel(int Hour, bool Hr2400, bool Suffix) {
  if (Hr2400) return std::to_string(Hour);
  // Midnight and noon both read 12: hour 0 gives 12a, 12 gives 12p and 13 gives 1p.
  std::string text = std::to_string(Hour == 0 ? 12 : Hour <= 12 ? Hour : Hour - 12);
  if (Suffix) text += Hour < 12 ? "a" : "p";
  return text;
}

void DrawHourLabel(host::TCanvas& Canvas, const host::TRect& L, const std::string& Text,
                   const host::TFont& Font) {
  Canvas.Font().Assign(&Font);
  // The label lies over minute cells that are already painted; a solid brush would blot out their
  // fill behind the text.
  Canvas.Brush().SetStyle(host::bsClear);
  host::DrawText(Canvas, Text, L,
                 host::DT_CENTER | host::DT_VCENTER | host::DT_SINGLELINE | host::DT_NOPREFIX);
}

void DrawMinorMarks(host::TCanvas& Canvas, const host::TRect& Rect, int TickLength,
                    const std::string& Text, const TKORVADaysFancyRowHdrAttr& A) {
  Canvas.Pen().SetColor(A.TickColor());
  Line(Canvas, Rect.Right - 1, Rect.Top, Rect.Right - 1, Rect.Bottom);
  // LineTo leaves out its end point, so the tick is exactly TickLength pixels: with Right at 75
  // and a length of 20 it covers x = 74 down to 55.
  Line(Canvas, Rect.Right - 1, Rect.Bottom - 1, Rect.Right - 1 - TickLength, Rect.Bottom - 1);
  host::TRect t = Rect;
  t.Right -= 2;
  t.Bottom -= 2;
  Canvas.Font().Assign(A.MinorFont());
  Canvas.Brush().SetStyle(host::bsClear);
  host::DrawText(Canvas, Text, t,
                 host::DT_RIGHT | host::DT_VCENTER | host::DT_SINGLELINE | host::DT_NOPREFIX);
}

} // namespace detail

// ---- column and group headers ------------------------------------------------------------

void TKORVADays::DrawColGroupHdr(host::TCanvas& Canvas, int Col, bool IsGroup) {
  TKORVADaysCol* column = FCols->Items(Col);
  const host::TRect h = IsGroup ? VirtualGroupHdrRect(Col) : CellRect(Col, -1);
  std::string text = IsGroup ? column->GroupTitle() : column->Title();
  const bool selected = IsGroup ? GroupHdrIsSelected(Col) : ColIsSelected(Col);
  TKORVADaysHdrAttr& a = IsGroup ? (selected ? *FSelGroupHdrAttr : *FGroupHdrAttr)
                                 : (selected ? *FSelHdrAttr : *FHdrAttr);
  detail::DrawHdrTitle(Canvas, h, std::move(text), FColTitleStyle, a);
  if (!IsGroup && Col == FocusedCol() && Focused()) {
    host::TRect f = h;
    host::InflateRect(f, -2, -2);
    ManualFocusRect(Canvas, f);
  }
  // The frame must follow DrawHdrTitle, whose fill covers the whole of h, edges included.
  DrawFrame(Canvas, h, a.Frame3D());
  detail::RaiseDrawEvent(IsGroup ? OnDrawGroupHdr : OnDrawColHdr, Canvas, this, &Canvas, h, Col,
                         selected);
}

void TKORVADays::DrawGroupHdrs(host::TCanvas& Canvas) {
  if (CalcGroupHdrHeight() <= 0 || FCols->Count() == 0 || FLeftCol < 0) return;
  std::string title = FCols->Items(FLeftCol)->GroupTitle();
  DrawColGroupHdr(Canvas, FLeftCol, true);
  for (int col = FLeftCol + 1; col <= RightCol(); ++col) {
    // Copied: a drawing handler may retitle the columns.
    const std::string next = FCols->Items(col)->GroupTitle();
    // Only neighbours are compared: the titles A, A, B, A give three headers, at the first, third
    // and fourth column.
    if (next == title) continue;
    title = next;
    DrawColGroupHdr(Canvas, col, true);
  }
}

bool TKORVADays::GroupHdrIsSelected(int Col) const {
  int s, e;
  GetGroupStartEndCols(Col, s, e);
  // One selected column is enough to show the whole group's header as selected.
  for (int col = s; col <= e; ++col)
    if (ColIsSelected(col)) return true;
  return false;
}

int TKORVADays::GetTallestColTitle(host::TCanvas& Canvas) {
  int tallest = 0;
  for (int col = 0; col < FCols->Count(); ++col) {
    // The column's own header rectangle, also for a column scrolled out of view (whose
    // shown rectangle would be empty and wrap every word onto a line of its own).
    host::TRect r = VirtualCellRect(col, -1);
    // The same 2 pixel inset as in DrawHdrTitle, so words wrap here as they do when painted. The
    // height returned is that of the text alone, without the inset.
    host::InflateRect(r, -2, -2);
    TKORVADaysHdrAttr& a = ColIsSelected(col) ? *FSelHdrAttr : *FHdrAttr;
    Canvas.Brush().SetColor(a.Color());
    Canvas.Font().Assign(a.Font());
    const int h = host::DrawText(Canvas, FCols->Items(col)->Title(), r,
                                 host::DT_CENTER | host::DT_WORDBREAK | host::DT_CALCRECT |
                                     host::DT_NOPREFIX);
    tallest = std::max(tallest, h);
  }
  return tallest;
}

// ---- plain row headers -------------------------------------------------------------------

void TKORVADays::DrawRowHdr(host::TCanvas& Canvas, int Row) {
  // Rows are placed relative to the top row: with headers 55 high, top row 16 and rows of 25, row
  // 18 starts at 55 + 2 * 25 = 105.
  const int top = CalcGroupColHdrsHeight() + (Row - FTopRow) * FRowHeight;
  const host::TRect r = host::Rect(0, top, FRowHdrWidth, top + FRowHeight);
  const std::string text = host::FormatDateTime(TimeFormat(), RowToTime(Row));
  const bool selected = RowIsSelected(Row);
  TKORVADaysHdrAttr& a = selected ? *FSelHdrAttr : *FHdrAttr;
  Canvas.Brush().SetStyle(host::bsSolid);
  Canvas.Brush().SetColor(a.Color());
  Canvas.Font().Assign(a.Font());
  detail::TextRectAligned(Canvas, r, text, 2, 1);
  if (Row == FocusedRow() && Focused()) {
    host::TRect f = r;
    host::InflateRect(f, -2, -2);
    ManualFocusRect(Canvas, f);
  }
  DrawFrame(Canvas, r, a.Frame3D());
  detail::RaiseDrawEvent(OnDrawRowHdr, Canvas, this, &Canvas, r, Row, selected);
}

// ---- the ruler ---------------------------------------------------------------------------

std::string TKORVADays::GetMinorLabel(int Row) const {
  std::string format = ":nn";
  // These rows must name their hour themselves: at 60 minutes no hour labels are drawn at all, and
  // a top row in mid-hour has the start of its hour out of view.
  if (FGranularity == 60 || (Row == FTopRow && !RowStartsHour(Row))) {
    format = "h:nn";
  } else {
    // The row that starts the hour of the last fully visible row also shows its hour: if that last
    // row is 12:30, the 12:00 row reads 12:00 instead of :00.
    const int k = HourStartRow(RowToHour(FTopRow + FullVisibleRows() - 1));
    if (Row == k || (k == FTopRow && Row == FTopRow)) format = "h:nn";
  }
  if (format == "h:nn" && !FFancyRowHdrAttr->Hr2400()) format = "h:nna/p";
  return host::FormatDateTime(format, RowToTime(Row));
}

void TKORVADays::DrawFancyRowHdrs(host::TCanvas& Canvas) {
  const int major = GetMajorTickLength();
  const int minor = GetMinorTickLength();
  bool firstLabel = true;
  int curHour = RowToHour(FTopRow);
  bool blockSel = false;
  bool prevBlockSel = false;
  const int bottom = BottomRow();
  for (int i = FTopRow; i <= bottom; ++i) {
    // An hour is labelled only when the next one begins: with half-hour rows from 8:00, the label
    // 8 is drawn at the 9:00 row. The bottom row counts as a change too, since no later row would
    // trigger the last label.
    const bool hourChanged = RowToHour(i) != curHour || i == bottom;
    if (hourChanged) {
      prevBlockSel = blockSel;
      blockSel = false;
    }
    bool rowSel = false;
    for (int j = 0; j < FCols->Count() && !rowSel; ++j) rowSel = CellIsSelected({j, i});
    blockSel = blockSel || rowSel;
    // The cell is painted before any label of this pass, because its fill would otherwise cover
    // label text reaching into it.
    DrawMinor(Canvas, CellRect(-1, i), i, GetMinorLabel(i), RowEndsHour(i) ? major : minor, rowSel);
    if (!hourChanged || FGranularity == 60) continue;
    // An hour whose only shown row is the top row gets no label.
    if (i != FTopRow + 1) {
      const auto hour = static_cast<std::uint16_t>(curHour);
      host::TRect l;
      l.Left = 0;
      l.Right = FRowHdrWidth - minor;
      // Both ends are clamped to the shown part, so an hour that began above the top row has its
      // label centred in what remains below the headers.
      l.Top = std::max(VirtualCellRect(-1, HourStartRow(hour)).Top, CalcGroupColHdrsHeight());
      l.Bottom = std::min(VirtualCellRect(-1, HourEndRow(hour)).Bottom - 1, ClientHeight());
      // The suffix tells the morning from the afternoon where it is needed: on the first
      // label and at midnight and noon.
      const std::string text = detail::HourLabel(curHour, FFancyRowHdrAttr->Hr2400(),
                                                 firstLabel || curHour == 0 || curHour == 12);
      TKORVADaysFancyRowHdrAttr& a = prevBlockSel ? *FSelFancyRowHdrAttr : *FFancyRowHdrAttr;
      detail::DrawHourLabel(Canvas, l, text, *a.MajorFont());
      // The event gets row i - 1; where the hour has changed, that is the last row of the hour
      // just labelled.
      detail::RaiseDrawEvent(OnDrawMajorRowHdr, Canvas, this, &Canvas, l, i - 1, prevBlockSel);
      firstLabel = false;
    }
    curHour = RowToHour(i);
  }
}

void TKORVADays::DrawMinor(host::TCanvas& Canvas, host::TRect Rect, int Row,
                           const std::string& Text, int TickLength, bool Selected) {
  Fill(Canvas, Rect, FFancyRowHdrAttr->Color());
  host::TRect s = Rect;
  // Selection and focus mark only a strip as wide as a minor tick at the cell's right; the rest
  // keeps the unselected colour, as the hour label goes there.
  s.Left = Rect.Right - GetMinorTickLength();
  TKORVADaysFancyRowHdrAttr& a = Selected ? *FSelFancyRowHdrAttr : *FFancyRowHdrAttr;
  if (Selected) Fill(Canvas, s, a.Color());
  if (Row == FocusedRow() && Focused()) {
    host::InflateRect(s, -2, -2);
    ManualFocusRect(Canvas, s);
  }
  detail::DrawMinorMarks(Canvas, Rect, TickLength, Text, a);
  detail::RaiseDrawEvent(OnDrawMinorRowHdr, Canvas, this, &Canvas, Rect, Row, Selected);
}

} // namespace korva
