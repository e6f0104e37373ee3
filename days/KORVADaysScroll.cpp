// The grid's scroll bars (shown only while the content does not fit, placed along the
// data area, kept in step with TopRow and LeftCol), its reaction to being resized or
// disabled, and date navigation through the column template.
#include "days/KORVADays.h"

#include "host/datetime/DateTime.h"

#include <algorithm>
#include <cmath>

namespace korva {

void TKORVADays::SetBarPosition(host::TScrollBar& Bar, int Value) {
  // The range follows later (CheckSBParams); a position beyond the present one must
  // not be cut to it meanwhile.
  Bar.SetParams(Value, Bar.Min(), std::max(Bar.Max(), Value));
}

void TKORVADays::SetVisibleScrollBars(TVisibleScrollBars Value) {
  if (Value == FVisibleScrollBars) return;
  FVisibleScrollBars = Value;
  AlignScrollBars();
  FVertScrollBar->SetVisible(Value.Contains(vsbVert));
  FHorzScrollBar->SetVisible(Value.Contains(vsbHorz));
}

void TKORVADays::AlignScrollBars() {
  if (!FVertScrollBar || !FHorzScrollBar) return;
  const int cw = ClientWidth();
  const int ch = ClientHeight();
  const int h = CalcGroupColHdrsHeight();
  const int vw = FVertScrollBar->Width();
  const int hh = FHorzScrollBar->Height();
  const int vertLeft = cw - vw;
  const int horzTop = ch - hh;
  FVertScrollBar->SetBounds(vertLeft, h, vw,
                            (FVisibleScrollBars.Contains(vsbHorz) ? horzTop : ch) - h);
  FHorzScrollBar->SetBounds(FRowHdrWidth, horzTop,
                            (FVisibleScrollBars.Contains(vsbVert) ? vertLeft : cw) - FRowHdrWidth,
                            hh);
}

int TKORVADays::CandidateDataWidth(TVisibleScrollBars S) const {
  return ClientWidth() - FRowHdrWidth - (S.Contains(vsbVert) ? FVertScrollBar->Width() : 0);
}

int TKORVADays::CandidateDataHeight(TVisibleScrollBars S) const {
  return ClientHeight() - CalcGroupColHdrsHeight() -
         (S.Contains(vsbHorz) ? FHorzScrollBar->Height() : 0);
}

bool TKORVADays::CheckSBVis() {
  const int contentHeight = RowCount() * FRowHeight;
  TVisibleScrollBars s;
  // A bar away from its start stays, so that the user can scroll back.
  if (CandidateDataHeight(s) < contentHeight || FTopRow > 0) s += vsbVert;
  if (FCols->Count() > 0) {
    const int w = CandidateDataWidth(s);
    if (FAutoSizeCols) {
      if (FCols->Count() * FMinColWidth > w || FLeftCol > 0) s += vsbHorz;
    } else {
      int sum = 0;
      for (int i = 0; i < FCols->Count() && sum <= w; ++i) sum += FCols->Items(i)->Width();
      if (sum > w || FLeftCol > 0) s += vsbHorz;
    }
  }
  if (s.Contains(vsbHorz) && (CandidateDataHeight(s) < contentHeight || FTopRow > 0)) s += vsbVert;
  // The data width is about to change under auto-sized columns.
  const bool resize = FAutoSizeCols && !s.Contains(vsbHorz) &&
                      s.Contains(vsbVert) != FVisibleScrollBars.Contains(vsbVert);
  SetVisibleScrollBars(s);
  if (resize) FCols->ResizeCols();
  CheckSBParams();
  return resize;
}

void TKORVADays::CheckSBParams() {
  if (!Enabled()) {
    FSBParamsPending = true;
    return;
  }
  if (FVisibleScrollBars.Contains(vsbVert)) {
    FVertScrollBar->SetMax(RowCount() - 1);
    FVertScrollBar->SetLargeChange(FullVisibleRows());
  }
  if (FVisibleScrollBars.Contains(vsbHorz)) {
    FHorzScrollBar->SetMax(FCols->Count() - 1);
    const int v = VisibleCols();
    const int sum = ColWidths(FLeftCol, FLeftCol + v);
    FHorzScrollBar->SetLargeChange(GetDataWidth() < sum ? v - 1 : v);
  }
}

void TKORVADays::ScrollBarScroll(TObject* Sender, host::TScrollCode ScrollCode, int& ScrollPos) {
  if (IsLoading()) return;
  TrySetFocus();
  if (Editing()) FinishEditAppt();
  switch (ScrollCode) {
  case host::scLineUp:
  case host::scLineDown:
  case host::scPageUp:
  case host::scPageDown:
  case host::scTrack:
    break;
  default:
    return;
  }
  if (Sender == FVertScrollBar) {
    // The arrows and pages stop where the last row is the last whole row shown; the
    // thumb may go further.
    if (ScrollCode == host::scLineDown || ScrollCode == host::scPageDown)
      ScrollPos = std::min(ScrollPos, RowCount() - FullVisibleRows());
    SetTopRow(ScrollPos);
    UpdateDesigner();
  } else if (Sender == FHorzScrollBar) {
    // Everything right of LeftCol fits already: no scrolling to the right.
    if (ScrollPos > FLeftCol && ColWidths(FLeftCol, FCols->Count()) <= GetDataWidth())
      ScrollPos = FLeftCol;
    SetLeftCol(ScrollPos);
    UpdateDesigner();
  }
}

void TKORVADays::Resize() {
  if (Editing()) FinishEditAppt();
  AlignScrollBars();
  if (!IsLoading()) {
    // A cut to a small grid keeps the height asked for, and a larger grid gives it back.
    if (GetDataHeight() < FRowHeight)
      ApplyRowHeight(GetDataHeight());
    else if (FRowHeight < FKeptRowHeight)
      ApplyRowHeight(FKeptRowHeight);
    FCols->EnsureMaxColWidth();
    if (FAutoSizeCols) {
      if (!CheckSBVis() && !FVisibleScrollBars.Contains(vsbHorz)) FCols->ResizeCols();
    } else {
      CheckSBVis();
    }
  }
  CheckSBParams();
  TKORVAControl::Resize();
}

void TKORVADays::CMEnabledChanged(host::TMessage& Message) {
  (void)Message;
  FVertScrollBar->SetEnabled(Enabled());
  FHorzScrollBar->SetEnabled(Enabled());
  Invalidate();
  if (Enabled() && FSBParamsPending) {
    FSBParamsPending = false;
    CheckSBParams();
  }
}

bool TKORVADays::DoMouseWheelDown(host::TShiftState Shift, host::TPoint MousePos) {
  if (TKORVAControl::DoMouseWheelDown(Shift, MousePos)) return true;
  if (FTopRow < RowCount() - FullVisibleRows()) SetTopRow(FTopRow + 1);
  return true;
}

bool TKORVADays::DoMouseWheelUp(host::TShiftState Shift, host::TPoint MousePos) {
  if (TKORVAControl::DoMouseWheelUp(Shift, MousePos)) return true;
  if (FTopRow > 0) SetTopRow(FTopRow - 1);
  return true;
}

// ---- date navigation ---------------------------------------------------------------------------

bool TKORVADays::NavigationDate(TDate& Date) const {
  switch (FTemplate->ActiveTemplate()) {
  case agtLinear:
    Date = FTemplate->LinearStartDate();
    return true;
  case agtComparative:
    Date = FTemplate->CompDate();
    return true;
  default:
    return false;
  }
}

void TKORVADays::SetNavigationDate(TDate Date) {
  if (FTemplate->ActiveTemplate() == agtLinear)
    FTemplate->SetLinearStartDate(Date);
  else if (FTemplate->ActiveTemplate() == agtComparative)
    FTemplate->SetCompDate(Date);
}

void TKORVADays::PrevDate() {
  ScrollDays(-1);
}

void TKORVADays::NextDate() {
  ScrollDays(1);
}

void TKORVADays::GotoDate(TDate Date) {
  TDate base;
  if (NavigationDate(base)) SetNavigationDate(Date);
}

void TKORVADays::ScrollDays(int N) {
  TDate base;
  if (NavigationDate(base)) SetNavigationDate(base + N);
}

namespace {

int LastDayOfMonth(int Year, int Month) {
  int y, m, d;
  host::DecodeDate(EndOfMonth(host::EncodeDate(Year, Month, 1)), y, m, d);
  return d;
}

} // namespace

void TKORVADays::ScrollMonths(int N) {
  TDate base;
  if (!NavigationDate(base)) return;
  int y, m, d;
  host::DecodeDate(base, y, m, d);
  int years = N / 12;
  m += N % 12;
  if (m < 1) {
    m += 12;
    --years;
  } else if (m > 12) {
    m -= 12;
    ++years;
  }
  y += years;
  SetNavigationDate(host::EncodeDate(y, m, std::min(d, LastDayOfMonth(y, m))));
}

void TKORVADays::ScrollYears(int N) {
  TDate base;
  if (!NavigationDate(base)) return;
  int y, m, d;
  host::DecodeDate(base, y, m, d);
  y += N;
  SetNavigationDate(host::EncodeDate(y, m, std::min(d, LastDayOfMonth(y, m))));
}

} // namespace korva
