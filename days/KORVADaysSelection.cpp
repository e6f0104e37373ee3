// The grid's cell selection read in schedule terms (a time range through consecutive days
// of one schedule, or a block of rows over several schedules on one day, every column
// showing a selected schedule and day selected alike), and moving the selected
// appointment through the columns in layout order.
#include "days/KORVADays.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korva {

const std::string& TKORVADays::ColName(int Col) const {
  return FCols->Items(Col)->SchedName();
}

int TKORVADays::ColDay(int Col) const {
  return static_cast<int>(std::trunc(FCols->Items(Col)->SchedDate()));
}

bool TKORVADays::NameInCols(const std::string& Name, int From, int To) const {
  for (int i = From; i <= To; ++i)
    if (ColName(i) == Name) return true;
  return false;
}

TKORVADays::TSelKind TKORVADays::SelKind(host::TPoint S, host::TPoint E) const {
  // Indexes kept from a column collection that has shrunk since lie in no schedule.
  const int count = FCols->Count();
  if (S.X < 0 || E.X < 0 || S.X >= count || E.X >= count) return TSelKind::None;
  const bool sameName = ColName(S.X) == ColName(E.X);
  const bool sameDay = ColDay(S.X) == ColDay(E.X);
  if (sameName) return sameDay ? TSelKind::OneDay : TSelKind::Days;
  return sameDay ? TSelKind::Schedules : TSelKind::None;
}

void TKORVADays::SelRowsOfCol(TSelKind Kind, host::TPoint S, host::TPoint E, int Col, int& Lo,
                              int& Hi) const {
  Lo = 0;
  Hi = -1;
  const std::string& name = ColName(Col);
  const int day = ColDay(Col);
  switch (Kind) {
  case TSelKind::OneDay:
    if (name == ColName(S.X) && day == ColDay(S.X)) {
      Lo = S.Y;
      Hi = E.Y;
    }
    break;
  case TSelKind::Days:
    if (name != ColName(S.X)) break;
    if (day == ColDay(S.X)) {
      Lo = S.Y;
      Hi = RowCount() - 1;
    } else if (day > ColDay(S.X) && day < ColDay(E.X)) {
      Hi = RowCount() - 1;
    } else if (day == ColDay(E.X)) {
      Hi = E.Y;
    }
    break;
  case TSelKind::Schedules:
    if (day == ColDay(S.X) && NameInCols(name, S.X, E.X)) {
      Lo = std::min(S.Y, E.Y);
      Hi = std::max(S.Y, E.Y);
    }
    break;
  case TSelKind::None:
    break;
  }
  Hi = std::min(Hi, RowCount() - 1);
}

void TKORVADays::SetSelEnd(host::TPoint P) {
  if (P == FSelEnd) return;
  // A cleared selection is not extended: it must be started with SelStart.
  if (FSelAnchor.X < 0 || P.X < 0 || FSelEnd.X < 0 || FSelAnchor.Y < 0 || P.Y < 0 || FSelEnd.Y < 0)
    return;
  FCols->EnsureCol(P.X);
  EnsureRow(P.Y);
  // Two columns are neighbours when they show the same schedule on the same or an
  // adjacent day, or other schedules on the same day; a move to an adjacent day makes
  // the selection a time range, one within a day keeps its kind.
  auto extendFrom = [&](int Col) {
    if (Col >= FCols->Count()) return false;
    const bool sameName = ColName(Col) == ColName(P.X);
    const int diff = std::abs(ColDay(Col) - ColDay(P.X));
    if (!((sameName && diff <= 1) || (!sameName && diff == 0))) return false;
    FLinearSel = (sameName && diff == 1) || (FLinearSel && sameName && diff == 0);
    FSelEnd = P;
    Invalidate();
    return true;
  };
  if (extendFrom(FSelEnd.X) || extendFrom(FSelAnchor.X)) return;
  // Further away: only over columns that follow each other day by day.
  const int start = GetSelStart().X;
  const int lo = std::min(start, P.X), hi = std::max(start, P.X);
  bool consecutive = hi < FCols->Count();
  for (int i = lo; consecutive && i < hi; ++i) consecutive = ColDay(i + 1) == ColDay(i) + 1;
  FLinearSel = consecutive;
  if (consecutive) FSelEnd = P;
  Invalidate();
}

bool TKORVADays::ValidSelection() const {
  const host::TPoint s = GetSelStart(), e = GetSelEnd();
  return s.X >= 0 && s.Y >= 0 && e.X >= 0 && e.Y >= 0;
}

bool TKORVADays::CellIsSelected(const host::TPoint& Cell) const {
  if (!ValidSelection() || Cell.X < 0 || Cell.Y < 0 || Cell.X >= FCols->Count()) return false;
  const host::TPoint s = GetSelStart(), e = GetSelEnd();
  int lo, hi;
  SelRowsOfCol(SelKind(s, e), s, e, Cell.X, lo, hi);
  return Cell.Y >= lo && Cell.Y <= hi;
}

bool TKORVADays::ColIsSelected(int Col) const {
  const host::TPoint s = GetSelStart(), e = GetSelEnd();
  if (Col < 0 || Col >= FCols->Count()) return false;
  const TSelKind kind = SelKind(s, e);
  if (kind == TSelKind::None) return false;
  const std::string& name = ColName(Col);
  const int day = ColDay(Col);
  switch (kind) {
  case TSelKind::OneDay:
    return name == ColName(s.X) && day == ColDay(s.X);
  case TSelKind::Days:
    return name == ColName(s.X) && day >= ColDay(s.X) && day <= ColDay(e.X);
  case TSelKind::Schedules:
    return day == ColDay(s.X) && NameInCols(name, s.X, e.X);
  case TSelKind::None:
    break;
  }
  return false;
}

bool TKORVADays::RowIsSelected(int Row) const {
  if (!ValidSelection()) return false;
  const host::TPoint s = GetSelStart(), e = GetSelEnd();
  switch (SelKind(s, e)) {
  case TSelKind::OneDay:
  case TSelKind::Schedules:
    return Row >= s.Y && Row <= e.Y;
  case TSelKind::Days:
    // The row is selected on the first or on the last day.
    return Row >= 0 && Row < RowCount() && (Row >= s.Y || Row <= e.Y);
  case TSelKind::None:
    break;
  }
  return false;
}

TKORVADays::TDynPointArray TKORVADays::EnumSelCells() const {
  TDynPointArray cells;
  if (!ValidSelection()) return cells;
  const host::TPoint s = GetSelStart(), e = GetSelEnd();
  const TSelKind kind = SelKind(s, e);
  if (kind == TSelKind::None) return cells;
  for (int col = 0; col < FCols->Count(); ++col) {
    int lo, hi;
    SelRowsOfCol(kind, s, e, col, lo, hi);
    for (int row = lo; row <= hi; ++row) cells.push_back({col, row});
  }
  return cells;
}

TKORVADays::TDynIntArray TKORVADays::EnumSelCols() const {
  TDynIntArray cols;
  for (int col = 0; col < FCols->Count(); ++col)
    if (ColIsSelected(col)) cols.push_back(col);
  return cols;
}

TKORVADays::TDynIntArray TKORVADays::EnumSelRows() const {
  TDynIntArray rows;
  for (int row = 0; row < RowCount(); ++row)
    if (RowIsSelected(row)) rows.push_back(row);
  return rows;
}

// ---- moving the selected appointment -------------------------------------------------------

void TKORVADays::SelApptInCols(int From, int Step,
                               const std::function<TKORVAAppt*(TKORVADaysCol*)>& Pick) {
  for (int c = From; c >= 0 && c < FCols->Count(); c += Step) {
    TKORVAAppt* appt = Pick(FCols->Items(c));
    if (!appt) continue;
    SetSelAppt(appt);
    // What OnSelectingAppt let through (or put in its place) is brought to the cursor.
    ApptInView(FSelAppt, c);
    SelApptCell(FSelAppt, c);
    return;
  }
}

void TKORVADays::SelFirstAppt() {
  SelApptInCols(0, 1, [](TKORVADaysCol* Col) { return Col->GetFirstAppt(); });
}

void TKORVADays::SelLastAppt() {
  SelApptInCols(FCols->Count() - 1, -1, [](TKORVADaysCol* Col) { return Col->GetLastAppt(); });
}

void TKORVADays::SelNextAppt() {
  const int from = std::max(GetFocusedCol(), 0);
  TKORVAAppt* sel = FSelAppt;
  SelApptInCols(from, 1, [sel](TKORVADaysCol* Col) { return Col->GetNextAppt(sel); });
}

void TKORVADays::SelPrevAppt() {
  const int focused = GetFocusedCol();
  const int from = focused < 0 ? FCols->Count() - 1 : focused;
  TKORVAAppt* sel = FSelAppt;
  SelApptInCols(from, -1, [sel](TKORVADaysCol* Col) { return Col->GetPrevAppt(sel); });
}

void TKORVADays::SelFirstApptNextCol() {
  SelApptInCols(GetFocusedCol() + 1, 1, [](TKORVADaysCol* Col) { return Col->GetFirstAppt(); });
}

void TKORVADays::SelFirstApptPrevCol() {
  if (FCols->Count() == 0) return;
  SelApptInCols(std::max(GetFocusedCol() - 1, 0), -1,
                [](TKORVADaysCol* Col) { return Col->GetFirstAppt(); });
}

void TKORVADays::ApptInView(TKORVAAppt* Appt, int Col) {
  if (!Appt) return;
  FCols->EnsureCol(Col);
  TKORVADaysCol* col = FCols->Items(Col);
  if (!col->Connected()) return;
  int startRow, endRow;
  CalcStartEndRows(Appt, col->SchedDate(), startRow, endRow);
  RowInView(startRow);
  ColInView(Col);
}

void TKORVADays::SelApptCell(TKORVAAppt* Appt, int Col) {
  if (!Appt) return;
  FCols->EnsureCol(Col);
  TKORVADaysCol* col = FCols->Items(Col);
  if (!col->Connected() || !col->Schedule()->ApptByID(Appt->ID())) return;
  int startRow, endRow;
  CalcStartEndRows(Appt, col->SchedDate(), startRow, endRow);
  SetSelStart({Col, startRow});
  SetFocusedCol(Col);
  SetFocusedRow(startRow);
}

} // namespace korva
