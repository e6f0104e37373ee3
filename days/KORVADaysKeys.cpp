// The grid from the keyboard: moving the focused cell and the selections, date and hour
// jumps, granularity changes, the insert and delete requests, quick entry, the in-place
// editor, and keyboard gestures that move, share and resize the selected appointment
// as the mouse does.
#include "days/KORVADays.h"

#include "days/KORVADaysPaint_p.h"

#include "host/controls/Forms.h"
#include "host/core/Guard.h"
#include "host/core/Text.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/GraphicsObjects.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korva {

namespace {

using host::ssAlt;
using host::ssCtrl;
using host::ssShift;

constexpr double MinuteDays = 1.0 / 1440.0;
constexpr double SecondDays = 1.0 / 86400.0;

/// The granularities Ctrl+Insert and Ctrl+Delete step through, finest first.
constexpr std::array<int, 12> GranSteps{1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60};

/// Only the three modifier keys count when a key tests the whole shift state (a mouse
/// button held meanwhile does not make Ctrl+Insert another key).
host::TShiftState Modifiers(host::TShiftState Shift) {
  return Shift * host::TShiftState{ssShift, ssAlt, ssCtrl};
}

} // namespace

// ---- focus ---------------------------------------------------------------------------------

void TKORVADays::DoEnter() {
  TKORVAControl::DoEnter();
  if (OnFocusedColChanged) OnFocusedColChanged(this);
  if (OnFocusedRowChanged) OnFocusedRowChanged(this);
  Invalidate();
}

void TKORVADays::DoExit() {
  // A keyboard gesture lives only while its keys can reach the grid.
  EndKeyGesture(false);
  if (OnFocusedColChanged) OnFocusedColChanged(this);
  if (OnFocusedRowChanged) OnFocusedRowChanged(this);
  Invalidate();
  TKORVAControl::DoExit();
}

// ---- keys ----------------------------------------------------------------------------------

void TKORVADays::MoveFocus(int Col, int Row, bool Extend) {
  SetFocusedCol(Col);
  SetFocusedRow(Row);
  const host::TPoint cell{FocusedCol(), FocusedRow()};
  if (Extend)
    SetSelEnd(cell);
  else
    SetSelStart(cell);
  // Without columns (or before any row was focused) there is nothing to scroll to.
  if (cell.X >= 0) ColInView(cell.X);
  if (cell.Y >= 0) RowInView(cell.Y);
}

void TKORVADays::KeyDown(std::uint16_t& Key, host::TShiftState Shift) {
  host::TControlRef self = this;
  FSkipKeyChar = false;
  TKORVAControl::KeyDown(Key, Shift);
  if (!self || Key == 0) return;
  if (GestureKeyDown(Key, Shift)) {
    Key = 0;
    FSkipKeyChar = true;
    return;
  }
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool alt = Shift.Contains(ssAlt);
  const bool extend = Shift.Contains(ssShift);
  const int col = FocusedCol();
  const int row = FocusedRow();
  const int lastCol = FCols->Count() - 1;
  switch (Key) {
  case host::VK_UP:
    if (ctrl)
      ScrollDays(-7);
    else if (alt)
      SelPrevAppt();
    else
      MoveFocus(col, std::max(row - 1, 0), extend);
    break;
  case host::VK_DOWN:
    if (ctrl)
      ScrollDays(7);
    else if (alt)
      SelNextAppt();
    else
      MoveFocus(col, std::min(row + 1, RowCount() - 1), extend);
    break;
  case host::VK_LEFT:
    if (ctrl)
      PrevDate();
    else if (alt)
      SelFirstApptPrevCol();
    else
      MoveFocus(std::min(std::max(col - 1, 0), lastCol), row, extend);
    break;
  case host::VK_RIGHT:
    if (ctrl)
      NextDate();
    else if (alt)
      SelFirstApptNextCol();
    else
      MoveFocus(std::min(col + 1, lastCol), row, extend);
    break;
  case host::VK_PRIOR:
    if (ctrl) {
      ScrollMonths(-1);
    } else {
      SetTopRow(std::max(FTopRow - FullVisibleRows(), 0));
      MoveFocus(col, std::max(row - FullVisibleRows(), FTopRow), extend);
    }
    break;
  case host::VK_NEXT:
    if (ctrl) {
      ScrollMonths(1);
    } else {
      SetTopRow(std::max(std::min(FTopRow + FullVisibleRows(), RowCount() - FullVisibleRows()), 0));
      MoveFocus(col, std::min(row + FullVisibleRows(), RowCount() - 1), extend);
    }
    break;
  case host::VK_HOME:
    if (ctrl) {
      SetTopRow(TimeToRow(FPrimeTime->StartTime()));
    } else {
      SetTopRow(0);
      MoveFocus(col, 0, extend);
    }
    break;
  case host::VK_END:
    if (ctrl) {
      RowInView(TimeToRow(AdjustEndTime(FPrimeTime->EndTime())));
    } else {
      RowInView(RowCount() - 1);
      MoveFocus(col, RowCount() - 1, extend);
    }
    break;
  case host::VK_RETURN:
    // Only a column that shows the appointment has a block to lay the editor over.
    if (alt && FSelAppt && col >= 0 && FCols->Items(col)->Connected() &&
        FCols->Items(col)->Schedule()->HoldsAppt(FSelAppt)) {
      EditAppt(col, FSelAppt);
      if (Editing()) FEditor->SkipEnterChar();
    }
    break;
  case host::VK_INSERT:
  case host::VK_DELETE: {
    const bool insert = Key == host::VK_INSERT;
    const host::TShiftState mods = Modifiers(Shift);
    if (mods == host::TShiftState{ssCtrl}) {
      const auto at = std::find(GranSteps.begin(), GranSteps.end(), FGranularity);
      if (at != GranSteps.end()) {
        if (insert && at != GranSteps.begin())
          SetGranularity(*(at - 1));
        else if (!insert && at + 1 != GranSteps.end())
          SetGranularity(*(at + 1));
      }
    } else if (mods == host::TShiftState{ssShift}) {
      if (insert)
        DoInsertSchedule();
      else
        DoDeleteSchedule();
    } else if (mods.Empty()) {
      if (insert)
        DoInsertAppt();
      else
        DoDeleteAppt();
    }
    break;
  }
  default:
    if (Key >= host::VK_F1 && Key <= host::VK_F12) {
      if (ctrl) {
        const int hour = (Key - host::VK_F1 + 1) % 12 + (extend ? 12 : 0);
        RowInView(HourStartRow(static_cast<std::uint16_t>(hour)));
      }
      break;
    }
    return; // not one of the grid's keys: passed on as it is
  }
  if (self) Key = 0;
}

void TKORVADays::KeyPress(char32_t& Key) {
  host::TControlRef self = this;
  TKORVAControl::KeyPress(Key);
  if (!self) return;
  if (FSkipKeyChar) {
    FSkipKeyChar = false;
    return;
  }
  QuickEntry(Key);
}

// ---- quick entry -----------------------------------------------------------------------------

void TKORVADays::QuickEntry(char32_t Key) {
  if (Key < 32 || !ValidSelection() || FSelAppt || !FOptions.Contains(agoQuickEntry) ||
      !FOptions.Contains(agoEditing) || !CanEdit() || !Server())
    return;
  const host::TPoint s = SelStart();
  const host::TPoint e = SelEnd();
  std::string id;
  TDate startDate = std::trunc(FCols->Items(s.X)->SchedDate());
  TDate endDate = std::trunc(FCols->Items(e.X)->SchedDate());
  TTime startTime = RowToTime(s.Y);
  // The end of the last selected row; the day's last row ends a second before midnight.
  TTime endTime = RowToTime(e.Y) + FGranularity * MinuteDays;
  if (e.Y == RowCount() - 1) endTime -= SecondDays;
  bool confirm = true;
  if (OnCreateQuickEntry)
    OnCreateQuickEntry(this, id, startDate, startTime, endDate, endTime, confirm);
  if (!confirm) return;

  // One resource per selected column, in column order (columns showing the same
  // resource name it once): the appointment is posted once, with all of them.
  std::vector<std::string> names;
  for (int c = s.X; c <= e.X; ++c) {
    if (!ColIsSelected(c)) continue;
    const std::string& name = FCols->Items(c)->SchedName();
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& n) { return host::SameText(n, name); }))
      names.push_back(name);
  }
  TKORVAAppt* appt = Server()->dbNewAppt(id);
  appt->SetPersistent(true);
  try {
    appt->SetStartEnd(startDate, startTime, endDate, endTime);
    appt->AssignSchedules(names);
  } catch (...) {
    // A range the appointment refuses: the half-made appointment was never posted and
    // must not linger as an orphan.
    if (!appt->ScheduleCount())
      host::Free(appt);
    else
      appt->SetPersistent(false);
    throw;
  }
  appt->SetPersistent(false);
  SetSelAppt(appt);
  EditAppt(s.X, FSelAppt);
  if (Editing() && FEditor->Appt() == appt) {
    FEditor->SetText(host::Utf32ToUtf8(std::u32string(1, Key)));
    FEditor->SetSelStart(1);
  }
  if (OnQuickEntry) OnQuickEntry(this);
}

// ---- in-place editor -------------------------------------------------------------------------

host::TRect TKORVADays::EditorBounds(int Col, TKORVAAppt* Appt) {
  host::TRect r = GetApptRect(Col, Appt);
  const int frame = 2 * (FSelApptAttr->FrameWidth() / 2);
  host::InflateRect(r, -frame, -frame);
  if (FApptBar->Visible()) r.Left += FApptBar->Width();
  AdjustForMargins(r);
  // Pictures shown above the text push the editor below them.
  host::TCanvas& c = Canvas();
  host::TCanvasState state(c);
  c.Font().Assign(FSelApptAttr->Font());
  TDrawPicList pics;
  host::TScopeExit clear([&] { ClearPicDrawList(pics); });
  CreatePicDrawList(r, Appt, pics);
  int picHeight = 0;
  FilterPicDrawList(r, pics, picHeight);
  bool showText = false, showPics = false;
  CanDrawWhat(c, r, picHeight, showText, showPics);
  if (showPics) r.Top += picHeight;
  host::TRect e;
  host::IntersectRect(e, r, GetDataAreaRect());
  return e;
}

void TKORVADays::EditAppt(int Col, TKORVAAppt* Appt) {
  EnsureCol(Col);
  if (!Cols()->Items(Col)->Connected() || !Appt || !FOptions.Contains(agoEditing) || !CanEdit())
    return;
  host::TRect e = EditorBounds(Col, Appt);
  host::TCanvas& c = Canvas();
  int lineH, minW;
  {
    host::TCanvasState state(c);
    c.Font().Assign(FSelApptAttr->Font());
    lineH = c.TextHeight("Ay") * FThresholds->EditHeight();
    minW = (c.TextWidth("Bi") / 2) * FThresholds->EditWidth();
  }
  bool fail = e.Height() < lineH || e.Width() < minW;
  if (fail && OnFailEditor) {
    OnFailEditor(this, Col, Appt, e, fail);
    // A forced editor on a small block gets a border to stand out.
    if (!fail) FEditor->SetBorderStyle(host::TBorderStyle::bsSingle);
  } else if (!fail) {
    FEditor->SetBorderStyle(host::TBorderStyle::bsNone);
  }
  if (fail) return;
  FEditor->SetAppt(Appt);
  FEditor->SetColor(GetApptDispColor(Appt, true));
  FEditor->Font()->Assign(FSelApptAttr->Font());
  FEditor->SetBounds(e.Left, e.Top, e.Width(), e.Height());
  const std::string text = FOptions.Contains(agoFormattedDesc)
                               ? Appt->Description()
                               : detail::StripLineBreaks(Appt->Description());
  FEditor->SetText(text);
  FEditText = FEditor->Text();
  Update();
  FEditor->Show();
  FEditor->TrySetFocus();
  FEditor->SetSelStart(0);
  FEditor->SetSelLength(0);
}

// ---- keyboard gestures -----------------------------------------------------------------------
// The gestures run on the grid's drag state machine with coordinates made from cells, so
// that the outline, the hint and the confirming events are those of the mouse.

TKORVADaysCoord TKORVADays::KeyCellCoord(host::TPoint Cell) const {
  TKORVADaysCoord c;
  const host::TRect r = VirtualCellRect(Cell.X, Cell.Y);
  c.Col = Cell.X;
  c.Row = Cell.Y;
  c.X = r.Left;
  c.Y = r.Top;
  c.XOffset = 0;
  c.YOffset = 0;
  c.Schedule = FCols->Items(Cell.X)->Schedule();
  c.Valid = true;
  return c;
}

bool TKORVADays::BeginKeyGesture(TKeyGesture Gesture) {
  if (FState != agsNormal || Gesture == kgNone || !FSelAppt) return false;
  const bool move = Gesture != kgSize;
  if (!FOptions.Contains(move ? agoMoveAppt : agoSizeAppt)) return false;
  const int col = FocusedCol();
  if (col < 0 || !FCols->Items(col)->Connected() ||
      !FCols->Items(col)->Schedule()->HoldsAppt(FSelAppt))
    return false;
  if (Editing()) FinishEditAppt();
  TKORVAAppt* appt = FSelAppt;
  // The gesture starts on the appointment's first cell (move) or last cell (resize) in
  // the focused resource, where the outline stands for the present range.
  int startRow = 0, endRow = 0;
  CalcStartEndRows(appt, FCols->Items(col)->SchedDate(), startRow, endRow);
  host::TPoint cell{col, move ? startRow : endRow};
  const TDate day = move ? appt->StartDate() : appt->EndDate();
  for (int i = 0; i < FCols->Count(); ++i) {
    const TKORVADaysCol* c = FCols->Items(i);
    if (c->SchedName() != FCols->Items(col)->SchedName() || std::trunc(c->SchedDate()) != day)
      continue;
    cell = {i, move ? TimeToRow(appt->StartTime()) : TimeToRow(AdjustEndTime(appt->EndTime()))};
    break;
  }
  ColInView(cell.X);
  RowInView(cell.Y);
  FKeyGestureSource = FCols->Items(col)->Schedule();
  SetMoveShift(Gesture == kgShare ? host::TShiftState{ssCtrl} : host::TShiftState{});
  TKORVADaysCoord coord = KeyCellCoord(cell);
  coord.Appt = appt;
  BeginDragging(coord, move ? agsMoveAppt : agsSizeAppt, appt);
  FKeyGesture = Gesture;
  FKeyGestureAppt = appt;
  return true;
}

void TKORVADays::ContinueKeyGesture(int DCol, int DRow) {
  if (KeyGesture() == kgNone) return;
  host::TPoint next = KeyGestureCell();
  next.Y = std::clamp(next.Y + DRow, 0, RowCount() - 1);
  if (DCol != 0) {
    if (FKeyGesture == kgSize) {
      // An end stays within its resource: the nearest column of the same name.
      const std::string& name = FCols->Items(FDragStart.Col)->SchedName();
      int c = next.X + DCol;
      while (c >= 0 && c < FCols->Count() && FCols->Items(c)->SchedName() != name) c += DCol;
      if (c < 0 || c >= FCols->Count()) return;
      next.X = c;
    } else {
      next.X = std::clamp(next.X + DCol, 0, FCols->Count() - 1);
    }
  }
  if (next == KeyGestureCell()) return;
  // Scrolled and painted first: the paint puts the present outline back, and moving it
  // then erases and draws on a finished picture.
  ColInView(next.X);
  RowInView(next.Y);
  Update();
  ContinueDragging(KeyCellCoord(next), FKeyGestureAppt);
}

void TKORVADays::EndKeyGesture(bool Apply) {
  if (KeyGesture() == kgNone) {
    FKeyGesture = kgNone;
    return;
  }
  TKORVAAppt* appt = FKeyGestureAppt;
  if (!Apply) {
    CancelDragging();
    SetMoveShift({});
    return;
  }
  const TKORVADaysCoord coord = FDragLast;
  if (FKeyGesture == kgSize) {
    host::TScopeExit done([this] { FKeyGesture = kgNone; });
    EndDragging(coord, appt);
    return;
  }
  const host::TShiftState shift = MoveShift();
  {
    // A move's end only erases the outline; the state is left for a drop to reset.
    host::TScopeExit done([this] {
      FKeyGesture = kgNone;
      FState = agsNormal;
      SetMoveShift({});
    });
    EndDragging(coord, appt);
  }
  MoveApptTo(appt, FKeyGestureSource, coord, shift);
}

bool TKORVADays::GestureKeyDown(std::uint16_t Key, host::TShiftState Shift) {
  const host::TShiftState mods = Modifiers(Shift);
  if (KeyGesture() == kgNone) {
    if (Key == 'M' && mods == host::TShiftState{ssCtrl}) return BeginKeyGesture(kgMove);
    if (Key == 'M' && mods == host::TShiftState{ssCtrl, ssShift}) return BeginKeyGesture(kgShare);
    if (Key == 'E' && mods == host::TShiftState{ssCtrl}) return BeginKeyGesture(kgSize);
    return false;
  }
  switch (Key) {
  case host::VK_UP:
    ContinueKeyGesture(0, -1);
    break;
  case host::VK_DOWN:
    ContinueKeyGesture(0, 1);
    break;
  case host::VK_LEFT:
    ContinueKeyGesture(-1, 0);
    break;
  case host::VK_RIGHT:
    ContinueKeyGesture(1, 0);
    break;
  case host::VK_RETURN:
    EndKeyGesture(true);
    break;
  case host::VK_ESCAPE:
    EndKeyGesture(false);
    break;
  case host::VK_SHIFT:
  case host::VK_CONTROL:
  case host::VK_MENU:
    break;
  default:
    // Any other key leaves the gesture as Esc does, and then does what it does.
    EndKeyGesture(false);
    return false;
  }
  return true;
}

} // namespace korva
