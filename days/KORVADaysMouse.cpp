// The grid's mouse: what a press starts, the state machine of sizing columns, rows and
// header bands, moving columns and sizing appointments, its XOR outlines, the cursor, the
// hints that follow the pointer and the double click.
//
// Decisions of this implementation:
// - The outline pens are given a colour (white for XOR, black for NOT-XOR) so that both
//   invert whatever they cross and drawing twice gives the picture back.
// - Esc, and the grid losing the focus, abandon a sizing gesture or a column move: the
//   outline goes, nothing is applied, the mouse is let go. A freed appointment that is
//   being sized ends its gesture likewise.
// - A repaint while an outline shows (another client's change) draws it again where it
//   painted, so that erasing it still gives the picture back.
// - A stretched appointment changes its end through `Reschedule` with its own names: one
//   post. An end left as it was changes and posts nothing; an end the appointment refuses
//   raises the server's error and changes nothing.
#include "days/KORVADays.h"

#include "host/controls/Forms.h"
#include "host/core/Guard.h"
#include "host/core/Text.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/GraphicsObjects.h"

#include <cmath>

namespace korva {

namespace {

/// The width of the zone at a header's far edge that sizes it.
constexpr int SizeZone = 5;

double FracOf(TDateTime T) {
  return T - std::trunc(T);
}

/// The states of the grid's own gestures (sizing and column moves, mouse captured).
bool OwnGesture(TKORVADaysState S) {
  return S >= agsSizeCol && S <= agsSizeAppt;
}

bool SameSchedName(const TKORVASched* A, const TKORVASched* B) {
  return A && B && host::SameText(A->SchedName(), B->SchedName());
}

} // namespace

// ---- what a press starts -----------------------------------------------------------------------

TKORVADaysState TKORVADays::CanDragWhat(const TKORVADaysCoord& Coord) const {
  if (FState != agsNormal) return FState;
  const bool design = IsDesigning();
  auto allowed = [&](TKORVADaysOption O) { return design || FOptions.Contains(O); };
  if (allowed(agoSizeCols) && Coord.Row == -1 && Coord.Col >= 0 &&
      Coord.XOffset > FCols->Items(Coord.Col)->Width() - SizeZone)
    return agsSizeCol;
  if (allowed(agoSizeRows) && Coord.Col == -1 && Coord.Row >= 0 &&
      Coord.YOffset > FRowHeight - SizeZone)
    return agsSizeRow;
  if (allowed(agoSizeColHdr) && Coord.Row == -1 && Coord.Col >= -2 &&
      Coord.YOffset > FColHdrHeight - SizeZone)
    return agsSizeColHdr;
  if (allowed(agoSizeRowHdr) && Coord.Row >= -2 && Coord.Col == -1 &&
      Coord.XOffset > FRowHdrWidth - SizeZone)
    return agsSizeRowHdr;
  if (allowed(agoMoveCols) && Coord.Row == -1 && Coord.Col >= 0 &&
      FTemplate->ActiveTemplate() != agtLinear && FCols->Count() >= 2)
    return agsMoveCol;
  if (!(FOptions.Contains(agoSizeAppt) || FOptions.Contains(agoMoveAppt)) || !Coord.Appt ||
      Coord.Appt != FSelAppt)
    return agsNormal;
  const host::TRect r = GetApptRect(Coord.Col, Coord.Appt);
  const int grab = FGrabHandles->Height();
  if (Coord.Y <= r.Top + grab - 1 && FOptions.Contains(agoMoveAppt)) return agsMoveAppt;
  if (Coord.Y >= r.Bottom - grab + 1 && FOptions.Contains(agoSizeAppt)) return agsSizeAppt;
  return agsNormal;
}

void TKORVADays::WMSetCursor(host::TMessage& Message) {
  if ((Message.LParam & 0xFFFF) == host::HTCLIENT) {
    host::TCursor cursor = host::crDefault;
    switch (CanDragWhat(PtToCell(FHitPoint.X, FHitPoint.Y))) {
    case agsSizeCol:
    case agsSizeRowHdr:
      cursor = host::crHSplit;
      break;
    case agsSizeRow:
    case agsSizeColHdr:
      cursor = host::crVSplit;
      break;
    case agsSizeAppt:
      cursor = host::crSizeNS;
      break;
    case agsMoveAppt:
      cursor = host::crDrag;
      break;
    default:
      break;
    }
    if (cursor != host::crDefault) {
      host::SetPointerShape(cursor);
      Message.Result = 1;
      return;
    }
  }
  TKORVAControl::WMSetCursor(Message);
}

void TKORVADays::CMDesignHitTest(host::TMessage& Message) {
  const TKORVADaysCoord c = PtToCell(host::LParamX(Message.LParam), host::LParamY(Message.LParam));
  Message.Result = CanDragWhat(c) != agsNormal ? 1 : 0;
}

void TKORVADays::CMMouseLeave(host::TMessage& Message) {
  FHint->ReleaseHandle();
  TKORVAControl::CMMouseLeave(Message);
}

// ---- mouse handlers ----------------------------------------------------------------------------

void TKORVADays::MouseDown(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) {
  if (!Enabled()) return;
  FHint->ReleaseHandle();
  host::TControlRef self = this;
  TKORVAControl::MouseDown(Button, Shift, X, Y);
  if (!self || Shift.Contains(host::ssDouble)) return;
  TrySetFocus();
  TKORVADaysCoord c = PtToCell(X, Y);
  SetSelAppt(c.Appt);
  c = PtToCell(X, Y);
  if (c.Col >= 0) SetFocusedCol(c.Col);
  if (c.Row >= 0) SetFocusedRow(c.Row);
  if (c.Valid) {
    SetSelStart({c.Col, c.Row});
  } else if (c.Col == -1 && c.Row >= 0) {
    SetSelStart({FocusedCol(), c.Row});
  } else if (c.Col >= 0 && c.Row == -1) {
    SetSelStart({c.Col, FocusedRow()});
  }
  if (FState != agsNormal || !Shift.Contains(host::ssLeft)) return;
  const TKORVADaysState what = CanDragWhat(c);
  if (OwnGesture(what)) {
    BeginDragging(c, what, c.Appt);
  } else if (what == agsMoveAppt) {
    BeginDrag(false);
  } else if (FSelAppt && c.Col >= 0) {
    // A click on the body of the selected appointment edits its text where allowed.
    EditAppt(c.Col, FSelAppt);
  }
}

void TKORVADays::MouseMove(host::TShiftState Shift, int X, int Y) {
  if (!Enabled()) return;
  host::TControlRef self = this;
  TKORVAControl::MouseMove(Shift, X, Y);
  if (!self || !(Focused() || IsDesigning())) return;
  const TKORVADaysCoord c = PtToCell(X, Y);
  if (OwnGesture(FState)) {
    ContinueDragging(c, nullptr);
    return;
  }
  if (FState != agsNormal) return;
  if (Shift.Contains(host::ssLeft)) {
    if (c.Col >= 0) SetFocusedCol(c.Col);
    if (c.Row >= 0) SetFocusedRow(c.Row);
    const host::TPoint end = FSelEnd;
    SetSelEnd({FocusedCol(), FocusedRow()});
    const bool moved = FSelEnd != end;
    const host::TPoint s = SelStart(), e = SelEnd();
    if (FOptions.Contains(agoShowSelHint) && s.X >= 0 && s.Y >= 0 && e.X >= 0 && e.Y >= 0 &&
        s != e) {
      if (moved) {
        const host::TRect r = CellRect(c.Col, c.Row);
        FHint->StartEndHint(FCols->Items(s.X)->SchedDate(), FCols->Items(e.X)->SchedDate(),
                            RowToTime(s.Y), RowToTime(e.Y) + (FGranularity - 1) / 1440.0, r.Left,
                            r.Top, true);
      }
    } else {
      FHint->ReleaseHandle();
    }
    return;
  }
  if (!c.Appt) {
    std::string text;
    if (c.Row == -1 && c.Col >= 0 && FOptions.Contains(agoShowColHdrHints))
      text = FCols->Items(c.Col)->Title();
    FHint->CellHint(c.Row, c.Col, text, CellRect(c.Col, c.Row));
  } else if (!Editing() && FOptions.Contains(agoShowApptHints)) {
    host::TRect v;
    host::IntersectRect(v, GetApptRect(c.Col, c.Appt), GetDataAreaRect());
    FHint->ApptHint(c.Appt, v.Left + 2, v.Bottom + 2, true, true,
                    FOptions.Contains(agoFormattedDesc));
  }
}

void TKORVADays::MouseUp(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) {
  if (!Enabled()) return;
  host::TControlRef self = this;
  TKORVAControl::MouseUp(Button, Shift, X, Y);
  if (!self || !(Focused() || IsDesigning())) return;
  if (FState == agsNormal) {
    FHint->ReleaseHandle();
  } else if (OwnGesture(FState)) {
    EndDragging(PtToCell(X, Y), nullptr);
  }
}

void TKORVADays::DblClick() {
  if (Editing()) FinishEditAppt();
  TKORVAControl::DblClick();
}

void TKORVADays::WMKeyDown(host::TMessage& Message) {
  if (Message.WParam == host::VK_ESCAPE && (OwnGesture(FState))) {
    CancelDragging();
    Message.Result = 0;
    return;
  }
  TKORVAControl::WMKeyDown(Message);
}

void TKORVADays::WMKillFocus(host::TMessage& Message) {
  if (OwnGesture(FState)) CancelDragging();
  TKORVAControl::WMKillFocus(Message);
}

// ---- the state machine -------------------------------------------------------------------------

void TKORVADays::BeginDragging(const TKORVADaysCoord& Coord, TKORVADaysState NewState,
                               TKORVAAppt* Appt) {
  // The outline is drawn over the finished picture: drawn over a picture still to be
  // painted it would be painted away and come back when erased.
  Update();
  FState = NewState;
  FDragStart = Coord;
  FDragLast = Coord;
  if (NewState == agsMoveAppt) {
    if (const TDragInfo* info = ActiveDragInfo()) FMoveShift = info->Shift;
    if (!Coord.Valid) return;
  }
  DrawDrag(Coord, Appt, false);
}

void TKORVADays::ContinueDragging(const TKORVADaysCoord& Coord, TKORVAAppt* Appt) {
  bool move = false;
  switch (FState) {
  case agsSizeCol:
  case agsSizeRow:
  case agsSizeColHdr:
  case agsSizeRowHdr:
    move = true;
    break;
  case agsMoveCol:
    move = Coord.Row == -1 && Coord.Col >= 0 &&
           Coord.X - Coord.XOffset != FDragLast.X - FDragLast.XOffset;
    break;
  case agsSizeAppt: {
    const TKORVAAppt* a = FDragStart.Appt;
    if (!a || !FDragStart.Schedule || !FDragLast.Schedule || !Coord.Schedule) break;
    if (!SameSchedName(Coord.Schedule, FDragStart.Schedule)) break;
    const double day = std::trunc(Coord.Schedule->SchedDate());
    const bool notBefore = (day > a->StartDate() && Coord.Row >= 0) ||
                           (day == a->StartDate() && Coord.Row >= TimeToRow(a->StartTime()));
    move = notBefore && (Coord.Col != FDragLast.Col || Coord.Row != FDragLast.Row);
    break;
  }
  case agsMoveAppt:
    move = Coord.Col != FDragLast.Col || Coord.Row != FDragLast.Row;
    break;
  default:
    break;
  }
  if (!move) return;
  const bool skip = FState == agsMoveAppt;
  if (!skip || FDragLast.Valid) DrawDrag(FDragLast, Appt, true);
  FDragLast = Coord;
  if (!skip || FDragLast.Valid) DrawDrag(FDragLast, Appt, false);
}

void TKORVADays::DrawDrag(const TKORVADaysCoord& Coord, TKORVAAppt* Appt, bool Erase) {
  if (FState == agsSizeAppt) Appt = FDragStart.Appt;
  if ((FState == agsSizeAppt || FState == agsMoveAppt) && Erase && FHint->HandleAllocated()) {
    FHint->ReleaseHandle();
    Update();
  }
  host::TCanvas& c = Canvas();
  host::TRect last;
  TDateTime start = 0, end = 0;
  const bool any = DrawOutline(c, Coord, Appt, last, start, end);
  // Drawn twice, an outline is gone: a repaint meanwhile draws it again (PaintTo).
  FOutlineShown = !Erase;
  FOutlineCoord = Coord;
  FOutlineAppt = Appt;
  if (Erase || !any || !FOptions.Contains(agoShowApptHints)) return;
  if (FState == agsSizeAppt)
    FHint->StartEndHint(Appt->StartDate(), std::trunc(end), Appt->StartTime(), FracOf(end),
                        last.Left + 2, last.Bottom + 2, true);
  else if (FState == agsMoveAppt)
    FHint->StartEndHint(std::trunc(start), std::trunc(end), FracOf(start), FracOf(end),
                        last.Right + 2, last.Top + 2, true);
}

bool TKORVADays::DrawOutline(host::TCanvas& C, const TKORVADaysCoord& Coord, TKORVAAppt* Appt,
                             host::TRect& Last, TDateTime& Start, TDateTime& End) {
  host::TCanvasState keep(C);
  host::TPen& pen = C.Pen();
  // Drawing the same outline twice gives the picture back: XOR with white and NOT-XOR
  // with black both invert.
  pen.SetStyle(host::psDot);
  pen.SetMode(host::pmXor);
  pen.SetColor(0xFFFFFF);
  pen.SetWidth(1);
  const host::TRect client = ClientRect();
  switch (FState) {
  case agsSizeCol:
  case agsSizeRowHdr:
    C.MoveTo(Coord.X, 0);
    C.LineTo(Coord.X, client.Bottom);
    return true;
  case agsSizeRow:
  case agsSizeColHdr:
    C.MoveTo(0, Coord.Y);
    C.LineTo(client.Right, Coord.Y);
    return true;
  case agsMoveCol: {
    if (Coord.Col < 0) return false;
    pen.SetStyle(host::psSolid);
    pen.SetMode(host::pmNotXor);
    pen.SetColor(0);
    pen.SetWidth(3);
    int x = Coord.X - Coord.XOffset;
    if (FDragLast.Col > FDragStart.Col) x += FCols->Items(Coord.Col)->Width();
    C.MoveTo(x, 0);
    C.LineTo(x, client.Bottom);
    return true;
  }
  case agsSizeAppt:
  case agsMoveAppt:
    break;
  default:
    return false;
  }
  if (!Appt || !Coord.Schedule) return false;
  pen.SetStyle(host::psSolid);
  pen.SetMode(host::pmNotXor);
  pen.SetColor(0);
  if (FState == agsSizeAppt) {
    Start = Appt->StartDateTime();
    End = CalcSizeEndTime(Appt);
  } else {
    const host::TShiftState shift = MoveShift();
    CalcMoveStartEnd(Appt, Coord, shift.Contains(host::ssShift), shift.Contains(host::ssAlt), Start,
                     End);
  }
  bool any = false;
  for (int i = 0; i < FCols->Count(); ++i) {
    TKORVADaysCol* col = FCols->Items(i);
    if (!SameSchedName(col->Schedule(), Coord.Schedule)) continue;
    const double d = std::trunc(col->SchedDate());
    if (d < std::trunc(Start) || d > std::trunc(End)) continue;
    const int top = d == std::trunc(Start) ? TimeToRow(Start) : 0;
    const int bottom = d == std::trunc(End) ? TimeToRow(AdjustEndTime(End)) : RowCount() - 1;
    host::TRect r = VirtualCellRect(i, top);
    r.Bottom = r.Top + (bottom - top + 1) * FRowHeight;
    C.MoveTo(r.Left, r.Top);
    C.LineTo(r.Right - 2, r.Top);
    C.LineTo(r.Right - 2, r.Bottom - 2);
    C.LineTo(r.Left, r.Bottom - 2);
    C.LineTo(r.Left, r.Top);
    Last = r;
    any = true;
  }
  return any;
}

void TKORVADays::PaintTo(host::TCanvas& Buffer) {
  host::TControlRef self = this;
  TKORVAControl::PaintTo(Buffer);
  if (!self || !FOutlineShown || FState == agsNormal) return;
  // The repaint took the outline away where it painted: it goes back there only, so that
  // erasing it later still gives the picture back.
  host::TRect last;
  TDateTime start = 0, end = 0;
  DrawOutline(Buffer, FOutlineCoord, FOutlineAppt, last, start, end);
}

void TKORVADays::EndDragging(const TKORVADaysCoord& Coord, TKORVAAppt* Appt) {
  const TKORVADaysState state = FState;
  if (state != agsMoveAppt || FDragLast.Valid) DrawDrag(FDragLast, Appt, true);
  if (state == agsMoveAppt) return;
  host::TScopeExit normal([this] { FState = agsNormal; });
  const TKORVADaysCoord& s = FDragStart;
  bool confirm = true;
  int info = 0;
  switch (state) {
  case agsSizeCol:
    info = FCols->Items(s.Col)->Width() + (Coord.X - s.X);
    if (OnSizeCol) OnSizeCol(this, s.Col, info, confirm);
    if (confirm) FCols->Items(s.Col)->SetWidth(info);
    break;
  case agsSizeRow:
    info = FRowHeight + (Coord.Y - s.Y);
    if (OnSizeRow) OnSizeRow(this, 0, info, confirm);
    if (confirm) SetRowHeight(info);
    break;
  case agsSizeColHdr:
    info = FColHdrHeight + (Coord.Y - s.Y);
    if (OnSizeColHdr) OnSizeColHdr(this, 0, info, confirm);
    if (confirm) SetColHdrHeight(info);
    break;
  case agsSizeRowHdr:
    info = FRowHdrWidth + (Coord.X - s.X);
    if (OnSizeRowHdr) OnSizeRowHdr(this, 0, info, confirm);
    if (confirm) SetRowHdrWidth(info);
    break;
  case agsMoveCol:
    info = FDragLast.Col;
    if (OnMoveCol) OnMoveCol(this, s.Col, info, confirm);
    if (confirm) FCols->MoveCol(s.Col, info);
    break;
  case agsSizeAppt: {
    FHint->ReleaseHandle();
    TKORVAAppt* appt = s.Appt;
    if (!appt) return;
    TDateTime end = CalcSizeEndTime(appt);
    if (OnSizeAppt) OnSizeAppt(this, appt, end, confirm);
    if (!confirm || end == appt->EndDateTime()) return;
    std::vector<std::string> names;
    for (int i = 0; i < appt->ScheduleCount(); ++i) names.push_back(appt->GetSchedule(i));
    appt->Reschedule(appt->StartDate(), appt->StartTime(), std::trunc(end), FracOf(end), names);
    return;
  }
  default:
    return;
  }
  if (confirm) UpdateDesigner();
}

void TKORVADays::CancelDragging() {
  // A keyboard gesture ends with the state machine (its outline erased first).
  host::TScopeExit keys([this] { FKeyGesture = kgNone; });
  if (Dragging()) {
    // The drag's end erases the outlines and resets the state (DoEndDrag).
    EndDrag(false);
    return;
  }
  if (FState == agsNormal) return;
  host::TScopeExit normal([this] {
    FState = agsNormal;
    FOutlineShown = false;
    FBorrowedInfo = nullptr;
    SetMouseCapture(false);
  });
  if (FState != agsMoveAppt || FDragLast.Valid) {
    TKORVAAppt* appt = FState == agsMoveAppt && ActiveDragInfo() ? ActiveDragInfo()->DragAppt
                                                                 : FDragStart.Appt;
    DrawDrag(FDragLast, appt, true);
  }
  FHint->ReleaseHandle();
}

// ---- ranges ------------------------------------------------------------------------------------

TDateTime TKORVADays::CalcSizeEndTime(TKORVAAppt* Appt) const {
  const TKORVADaysCoord& l = FDragLast;
  if (l.Schedule && SameSchedName(l.Schedule, FDragStart.Schedule) &&
      std::trunc(l.Schedule->SchedDate()) >= Appt->StartDate() && l.Row >= 0) {
    const double d = std::trunc(l.Schedule->SchedDate());
    if (FOptions.Contains(agoSnapSize)) return d + FracOf(RowToTime(l.Row + 1));
    auto* self = const_cast<TKORVADays*>(this); // AdjustEndTime is an overridable non-const
    const TTime rowStart = RowToTime(TimeToRow(self->AdjustEndTime(Appt->EndTime())));
    return d + FracOf(RowToTime(l.Row)) + (Appt->EndTime() - rowStart);
  }
  return Appt->EndDate() + Appt->EndTime();
}

void TKORVADays::CalcMoveStartEnd(TKORVAAppt* Appt, const TKORVADaysCoord& Coord, bool KeepDate,
                                  bool KeepTime, TDateTime& NewStart, TDateTime& NewEnd) const {
  if (!Coord.Valid || Coord.Col >= FCols->Count()) {
    NewStart = Appt->StartDateTime();
    NewEnd = Appt->EndDateTime();
    return;
  }
  NewStart = std::trunc(FCols->Items(Coord.Col)->SchedDate()) + FracOf(RowToTime(Coord.Row));
  if (!FOptions.Contains(agoSnapMove))
    NewStart += Appt->StartTime() - RowToTime(TimeToRow(Appt->StartTime()));
  NewEnd = NewStart + (Appt->EndDateTime() - Appt->StartDateTime());
  if (KeepDate) {
    NewStart = Appt->StartDate() + FracOf(NewStart);
    NewEnd = Appt->EndDate() + FracOf(NewEnd);
  }
  if (KeepTime) {
    NewStart = std::trunc(NewStart) + Appt->StartTime();
    NewEnd = std::trunc(NewEnd) + Appt->EndTime();
  }
}

} // namespace korva
