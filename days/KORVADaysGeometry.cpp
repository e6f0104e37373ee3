// The grid's time axis and geometry: rows to times and back, cells and headers to
// rectangles, points back to cells and the appointment under them, the block of each
// appointment inside its column, and the scroll positions.
#include "days/KORVADays.h"

#include "days/KORVADaysTimeAxis_p.h"
#include "host/datetime/DateTime.h"

#include <algorithm>
#include <cmath>

namespace korva {

// ---- time axis ---------------------------------------------------------------------------------

TTime TKORVADays::RowToTime(int Row) const {
  return detail::RowToTime(FGranularity, Row);
}

int TKORVADays::TimeToRow(TDateTime Time) const {
  return detail::TimeToRow(FGranularity, Time);
}

TTime TKORVADays::AdjustEndTime(TDateTime Time) {
  return detail::AdjustEndTime(Time);
}

TTime TKORVADays::RowEndTime(int Row) const {
  return detail::RowEndTime(FGranularity, Row);
}

std::uint16_t TKORVADays::RowToHour(int Row) const {
  return detail::RowToHour(FGranularity, Row);
}

// Unlike RowToTime and RowToHour, which pass the row straight on, this and RowEndsHour raise for a
// row outside the day before asking the helper.
bool TKORVADays::RowStartsHour(int Row) const {
  EnsureRow(Row);
  return detail::RowStartsHour(FGranularity, Row);
}

bool TKORVADays::RowEndsHour(int Row) const {
  EnsureRow(Row);
  return detail::RowEndsHour(FGranularity, Row);
}

int TKORVADays::HourStartRow(std::uint16_t Hour) const {
  return detail::HourStartRow(FGranularity, Hour);
}

int TKORVADays::HourEndRow(std::uint16_t Hour) const {
  return detail::HourEndRow(FGranularity, Hour);
}

void TKORVADays::EnsureRow(int Row) const {
  if (Row < 0 || Row >= RowCount()) throw EKORVADaysError(EKORVADaysError::RowOutOfBounds);
}

void TKORVADays::EnsureCol(int Col) const {
  FCols->EnsureCol(Col);
}

// An appointment over several days is cut to the part on Date. One from 22:00 to 02:00 the next
// day runs from its 22:00 row to the last row on the first day, and from row 0 to the row of its
// adjusted end on the second. Nothing checks that it touches Date at all: on an unrelated day it
// would fill every row.
void TKORVADays::CalcStartEndRows(TKORVAAppt* Appt, TDateTime Date, int& StartRow, int& EndRow) {
  const double day = std::trunc(Date);
  StartRow = std::trunc(Appt->StartDate()) == day ? TimeToRow(Appt->StartTime()) : 0;
  EndRow = std::trunc(Appt->EndDate()) == day ? TimeToRow(AdjustEndTime(Appt->EndTime()))
                                              : RowCount() - 1;
}

// ---- areas -------------------------------------------------------------------------------------

host::TRect TKORVADays::GetAdjClientRect() const {
  host::TRect r = ClientRect();
  if (FVertScrollBar && FVertScrollBar->Visible()) r.Right -= FVertScrollBar->Width();
  if (FHorzScrollBar && FHorzScrollBar->Visible()) r.Bottom -= FHorzScrollBar->Height();
  return r;
}

host::TRect TKORVADays::GetDataAreaRect() const {
  host::TRect r = GetAdjClientRect();
  r.Left += FRowHdrWidth;
  r.Top += CalcGroupColHdrsHeight();
  return r;
}

int TKORVADays::GetDataWidth() const {
  return GetDataAreaRect().Width();
}

int TKORVADays::GetDataHeight() const {
  return GetDataAreaRect().Height();
}

// Counts a partly shown row as one and ignores where the day ends: 105 pixels at a row height of
// 20 give 5 + 1 = 6. Headers taller than the client area give 0, not a negative count.
int TKORVADays::PossVisibleRows() const {
  const int h = std::max(GetAdjClientRect().Bottom - CalcGroupColHdrsHeight(), 0);
  return h / FRowHeight + (h % FRowHeight != 0 ? 1 : 0);
}

int TKORVADays::VisibleRows() const {
  return std::min(PossVisibleRows(), RowCount() - FTopRow);
}

int TKORVADays::FullVisibleRows() const {
  const int visible = VisibleRows();
  // With fewer rows left than the area could hold, each of them is shown whole. Otherwise a
  // remainder in the height means the last row is cut off and does not count.
  if (PossVisibleRows() != visible) return visible; // the day ends inside the area
  return GetDataHeight() % FRowHeight != 0 ? visible - 1 : visible;
}

// Sums the half-open range From to To - 1, and gives 0 when From is not below To. From must be a
// real column, so callers that may hold a LeftCol of -1 raise it to 0 first.
int TKORVADays::ColWidths(int From, int To) const {
  int sum = 0;
  for (int i = From; i < To; ++i) sum += FCols->Items(i)->Width();
  return sum;
}

int TKORVADays::VisibleCols() const {
  if (FCols->Count() == 0 || FLeftCol < 0) return 0;
  const int w = GetDataWidth();
  int sum = 0;
  int n = 0;
  for (int i = FLeftCol; i < FCols->Count() && sum < w; ++i, ++n) sum += FCols->Items(i)->Width();
  return n;
}

int TKORVADays::FullVisibleCols() const {
  const int n = VisibleCols();
  if (n == 0) return 0;
  // Only the last visible column can be cut off, because VisibleCols stops once the width is
  // reached. Three columns of 100 in 250 pixels are all visible, but 300 > 250 leaves 2 full ones.
  return ColWidths(FLeftCol, FLeftCol + n) > GetDataWidth() ? n - 1 : n;
}

// ---- cells -------------------------------------------------------------------------------------

host::TRect TKORVADays::CellRect(int Col, int Row) const {
  const int gb = CalcGroupHdrHeight();
  const int h = CalcGroupColHdrsHeight();
  const bool rowShown = Row >= FTopRow && Row <= BottomRow();
  const int top = h + (Row - FTopRow) * FRowHeight;
  // Row -2 addresses the group band, other negative rows the column header, and a negative Col the
  // row header. The band is clipped to the data area because its group may begin left of LeftCol.
  if (Row == -2 && Col >= 0) {
    if (Col >= FCols->Count()) return {};
    host::TRect r;
    host::IntersectRect(r, VirtualGroupHdrRect(Col),
                        host::Rect(FRowHdrWidth, 0, FRowHdrWidth + GetDataWidth(), gb));
    return r;
  }
  if (Col < 0 && Row < 0) return host::Rect(0, 0, FRowHdrWidth, h);
  if (Col < 0) return rowShown ? host::Rect(0, top, FRowHdrWidth, top + FRowHeight) : host::TRect{};
  if (FLeftCol >= 0 && Col >= FLeftCol && Col <= RightCol()) {
    const int l = FRowHdrWidth + ColWidths(FLeftCol, Col);
    const int r = l + FCols->Items(Col)->Width();
    if (Row < 0) return host::Rect(l, gb, r, h);
    if (rowShown) return host::Rect(l, top, r, top + FRowHeight);
  }
  return {};
}

// Gives the position a cell has whether or not it is scrolled into view, so coordinates can be
// negative or beyond the client area. With headers of 40, a row height of 20 and TopRow 10, row 8
// has its top at 40 - 2 * 20 = 0. Col is checked, Row is not.
host::TRect TKORVADays::VirtualCellRect(int Col, int Row) const {
  if (Row == -2) return VirtualGroupHdrRect(Col);
  host::TRect r;
  if (Col < 0) {
    r.Left = 0;
    r.Right = FRowHdrWidth;
  } else {
    EnsureCol(Col);
    r.Left = FRowHdrWidth +
             (Col > FLeftCol ? ColWidths(std::max(FLeftCol, 0), Col) : -ColWidths(Col, FLeftCol));
    r.Right = r.Left + FCols->Items(Col)->Width();
  }
  if (Row < 0) {
    r.Top = CalcGroupHdrHeight();
    r.Bottom = r.Top + FColHdrHeight;
  } else {
    r.Top = CalcGroupColHdrsHeight() + (Row - FTopRow) * FRowHeight;
    r.Bottom = r.Top + FRowHeight;
  }
  return r;
}

TKORVADaysCoord TKORVADays::PtToCell(int X, int Y) const {
  TKORVADaysCoord c;
  c.X = X;
  c.Y = Y;
  if (X < FRowHdrWidth) {
    c.Col = -1;
    c.XOffset = X;
  } else if (FLeftCol >= 0) {
    const int x = X - FRowHdrWidth;
    int sum = 0;
    for (int i = FLeftCol; i < FCols->Count(); ++i) {
      const int w = FCols->Items(i)->Width();
      // The first column whose right edge lies beyond x wins, so a point exactly on a border
      // belongs to the column at its right. Past the last column, Col keeps its initial value.
      if (sum + w > x) {
        c.Col = i;
        c.XOffset = x - sum;
        break;
      }
      sum += w;
    }
  }
  const int gb = CalcGroupHdrHeight();
  const int h = CalcGroupColHdrsHeight();
  if (Y < gb) {
    c.Row = -2;
    c.YOffset = Y;
  } else if (Y < h) {
    c.Row = -1;
    c.YOffset = Y - gb;
  } else {
    const int y = Y - h;
    if (y < (RowCount() - FTopRow) * FRowHeight) {
      c.Row = FTopRow + y / FRowHeight;
      c.YOffset = y % FRowHeight;
    }
  }
  if (c.Col >= 0) {
    TKORVADaysCol* col = FCols->Items(c.Col);
    c.Schedule = col->Schedule();
    if (c.Row >= 0 && c.Schedule) {
      const int n = col->MapColCount(c.Row);
      if (n > 0) {
        c.Appt = col->MapLocation(LocateDivCol(c.XOffset, col->Width(), n), c.Row);
        // On the drawn block only, not in the gap at its right.
        if (c.Appt && !host::PtInRect(GetApptRect(c.Col, c.Appt), {X, Y})) c.Appt = nullptr;
      }
    }
  }
  // Only data cells are valid. Header points still report their row or column, but MoveApptTo
  // refuses them through this flag.
  c.Valid = c.Col >= 0 && c.Row >= 0;
  return c;
}

// The block takes its sub-column and their number from the start row and keeps them down to the
// end row. The column's map must hold the appointment at that row, or this raises.
host::TRect TKORVADays::GetApptRect(int Col, TKORVAAppt* Appt) const {
  if (!Appt) return {};
  TKORVADaysCol* col = FCols->Items(Col);
  int s, e;
  col->CalcStartEndRows(Appt, s, e);
  const int m = col->LocateMapCol(Appt, s);
  if (m < 1) throw EKORVADaysError(EKORVADaysError::MapColNotFound);
  const int n = col->MapColCount(s);
  if (n < 1) throw EKORVADaysError(EKORVADaysError::CorruptMap);
  const host::TRect c = VirtualCellRect(Col, s);
  const int w = c.Width();
  const int q = w / n;
  const int r = w % n;
  host::TRect result;
  // The first r sub-columns are one pixel wider, so the split uses up the whole width. For w = 103
  // and n = 4, q is 25 and r is 3: sub-column 4 starts at 3 * 26 = 78 and is 25 wide, before the
  // buffer is taken off its right.
  result.Left = c.Left + std::min(m - 1, r) * (q + 1) + std::max(m - 1 - r, 0) * q;
  result.Right = result.Left + q + (m <= r ? 1 : 0) - FApptBuffer;
  result.Top = c.Top;
  result.Bottom = VirtualCellRect(Col, e).Bottom;
  return result;
}

// Count must be at least 1; PtToCell tests this before calling.
int TKORVADays::LocateDivCol(int X, int Width, int Count) {
  if (X <= 0) return 1;
  if (X >= Width) return Count;
  const int q = std::max(Width / Count, 1);
  const int r = Width % Count;
  const int e = X / q;
  // b is the right edge of the estimated sub-column e, by the same split as in GetApptRect. With
  // Width 103 and Count 4, X = 77 gives e = 3 and b = 78, so 3; X = 78 gives the same b, which is
  // no longer beyond X, so 4.
  const int b = std::min(e - 1, r) * (q + 1) + std::max(e - 1 - r, 0) * q + q + (e <= r ? 1 : 0);
  return std::min(b > X ? e : e + 1, Count);
}

// ---- group band --------------------------------------------------------------------------------

int TKORVADays::CalcGroupHdrHeight() const {
  return FGrouping != grNone ? FGroupHdrHeight : 0;
}

int TKORVADays::CalcGroupColHdrsHeight() const {
  return CalcGroupHdrHeight() + FColHdrHeight;
}

// A group is a run of neighbouring columns with equal titles, and EndCol is inclusive. With titles
// A, A, B, A, column 1 gives 0 to 1, while column 3 stands alone.
void TKORVADays::GetGroupStartEndCols(int Col, int& StartCol, int& EndCol) const {
  EnsureCol(Col);
  const std::string& title = FCols->Items(Col)->GroupTitle();
  StartCol = Col;
  while (StartCol > 0 && FCols->Items(StartCol - 1)->GroupTitle() == title) --StartCol;
  EndCol = Col;
  while (EndCol + 1 < FCols->Count() && FCols->Items(EndCol + 1)->GroupTitle() == title) ++EndCol;
}

host::TRect TKORVADays::VirtualGroupHdrRect(int Col) const {
  int s, e;
  GetGroupStartEndCols(Col, s, e);
  host::TRect r;
  r.Top = 0;
  r.Bottom = CalcGroupHdrHeight();
  r.Left = FRowHdrWidth;
  if (s < FLeftCol) r.Left -= ColWidths(s, FLeftCol);
  if (s > FLeftCol) r.Left += ColWidths(std::max(FLeftCol, 0), s);
  r.Right = r.Left + ColWidths(s, e + 1);
  return r;
}

// ---- scroll positions --------------------------------------------------------------------------

void TKORVADays::SetTopRow(int Value) {
  // A value past the day is reduced to the last row, while a negative one raises below.
  const int last = std::max(RowCount() - 1, 0);
  if (Value > last) Value = last;
  if (Value == FTopRow) return;
  if (Value < 0) throw EKORVADaysError(EKORVADaysError::RowOutOfBounds);
  FTopRow = Value;
  SetBarPosition(*FVertScrollBar, Value);
  CheckSBVis();
  Invalidate();
}

void TKORVADays::SetLeftCol(int Value) {
  // LeftCol is -1 only while there are no columns. Unlike SetTopRow, this raises for an index that
  // is too high instead of reducing it.
  if (Value == FLeftCol) return;
  if (FCols->Count() == 0) {
    if (Value != -1) throw EKORVADaysError(EKORVADaysError::ColOutOfBounds);
    FLeftCol = Value;
    Invalidate();
    return;
  }
  if (Value < 0 || Value >= FCols->Count()) throw EKORVADaysError(EKORVADaysError::ColOutOfBounds);
  FLeftCol = Value;
  SetBarPosition(*FHorzScrollBar, Value);
  // While the collection is reacting to a change, only the field and the bar position are set; the
  // scroll bar checks and the repaint are skipped.
  if (FCols->Updating()) return;
  CheckSBVis();
  CheckSBParams();
  Invalidate();
}

void TKORVADays::RowInView(int Row) {
  EnsureRow(Row);
  if (Row < FTopRow) {
    SetTopRow(Row);
  } else if (Row > FTopRow + FullVisibleRows() - 1) {
    // Makes Row the last full row: with 10 full rows and Row 12, the top becomes 3. A partly shown
    // bottom row counts as out of view.
    SetTopRow(std::max(Row - FullVisibleRows() + 1, 0));
  }
}

void TKORVADays::ColInView(int Col) {
  EnsureCol(Col);
  if (Col < FLeftCol) {
    SetLeftCol(Col);
  } else if (Col > RightCol()) {
    SetLeftCol(FirstColFitting(Col));
  }
}

int TKORVADays::FirstColFitting(int Col) const {
  // The column after the one whose width, summed from Col leftwards, makes the sum reach
  // the data width.
  const int w = GetDataWidth();
  int i = Col + 1;
  int sum = 0;
  while (sum < w && i > 0) {
    --i;
    sum += FCols->Items(i)->Width();
  }
  // The column that made the sum reach the width is left out. With columns of 100 in 250 pixels
  // and Col 4, the sum passes 250 at column 2, so the result is 3. If all columns up to Col stay
  // below the width, the view starts at 0.
  return sum < w ? 0 : i + 1;
}

} // namespace korva
