// Drag and drop of appointments between columns and grids: the drag information the grid
// fills when a drag starts on it, the outline while a drag is over it, and the drop that
// moves or shares the appointment.
//
// Decisions of this implementation:
// - A drop changes range and schedule names in one step (`TKORVAAppt::Reschedule`): the
//   range is checked before anything changes, so a range the appointment refuses leaves it
//   in its old resource, and storage sees one post, never the appointment without a
//   resource between a removal and an addition. A drop that would change nothing posts
//   nothing.
// - Moving removes the source schedule's name (in every spelling) and adds the target's
//   unless it is listed already; other resources of a shared appointment stay.
// - A drag whose information names no appointment or no source schedule is refused (no
//   drop, no outline, no state), as is the drag of an appointment freed under it.
// - A source freed during its drag leaves the grid with no source: the grid returns to
//   its normal state and repaints instead of erasing an outline it can no longer compute.
#include "days/KORVADays.h"

#include "host/core/Guard.h"
#include "host/core/Text.h"

#include <cmath>
#include <vector>

namespace korva {

void TKORVADays::DoStartDrag(host::TDragObject*& DragObject) {
  if (Editing()) FinishEditAppt();
  TKORVAControl::DoStartDrag(DragObject);
  if (TDragInfo* info = DragInfo()) {
    info->DragAppt = FSelAppt;
    if (FocusedCol() >= 0) info->SourceSched = FCols->Items(FocusedCol())->Schedule();
  }
}

void TKORVADays::DoEndDrag(TObject* Target, int X, int Y) {
  FState = agsNormal;
  FOutlineShown = false;
  TKORVAControl::DoEndDrag(Target, X, Y);
}

host::TShiftState TKORVADays::MoveShift() const {
  const TDragInfo* info = ActiveDragInfo();
  return info ? info->Shift : FMoveShift;
}

bool TKORVADays::UsableDragInfo(const TDragInfo* Info) const {
  if (!Info || !Info->DragAppt || !Info->SourceSched) return false;
  return !(Info == FDeadInfo && Info->DragAppt == FDeadAppt);
}

void TKORVADays::DragOver(TObject* Source, int X, int Y, host::TDragState DragState,
                          bool& Accept) {
  TKORVAControl::DragOver(Source, X, Y, DragState, Accept);
  auto* source = dynamic_cast<TKORVAControl*>(Source);
  if (!source) {
    // A source freed during its drag leaves with no source: what it lent is gone, and so
    // is the appointment it may have drawn, so the picture is painted again instead.
    if (DragState == host::dsDragLeave && FState == agsMoveAppt && !Dragging()) {
      FBorrowedInfo = nullptr;
      FState = agsNormal;
      FOutlineShown = false;
      Invalidate();
    }
    return;
  }
  TDragInfo* info = source->DragInfo();
  const TKORVADaysCoord c = PtToCell(X, Y);
  Accept = c.Valid;
  if (!UsableDragInfo(info)) {
    // Nothing to move: no drop, no outline.
    Accept = false;
    if (DragState == host::dsDragLeave && info == FDeadInfo) {
      FDeadInfo = nullptr;
      FDeadAppt = nullptr;
    }
    return;
  }
  TKORVAAppt* appt = info->DragAppt;
  switch (DragState) {
  case host::dsDragEnter:
    if (!DragInfo()) FBorrowedInfo = info;
    BeginDragging(c, agsMoveAppt, appt);
    break;
  case host::dsDragMove:
    if (FState == agsMoveAppt) ContinueDragging(c, appt);
    break;
  case host::dsDragLeave:
    if (FState == agsMoveAppt) EndDragging(c, appt);
    if (!DragInfo()) {
      FBorrowedInfo = nullptr;
      FState = agsNormal;
    }
    break;
  }
}

void TKORVADays::DragDrop(TObject* Source, int X, int Y) {
  if (auto* source = dynamic_cast<TKORVAControl*>(Source)) DropAppt(source->DragInfo(), X, Y);
  TKORVAControl::DragDrop(Source, X, Y);
}

void TKORVADays::DropAppt(TDragInfo* Info, int X, int Y) {
  FHint->ReleaseHandle();
  host::TScopeExit normal([this] {
    if (!DragInfo()) FState = agsNormal;
  });
  if (!UsableDragInfo(Info)) return;
  MoveApptTo(Info->DragAppt, Info->SourceSched, PtToCell(X, Y), Info->Shift);
}

bool TKORVADays::MoveApptTo(TKORVAAppt* Appt, TKORVASched* SourceSched,
                            const TKORVADaysCoord& Coord, host::TShiftState Shift) {
  if (!Appt || !SourceSched || !Coord.Valid || Coord.Col >= FCols->Count()) return false;
  const std::string name = FCols->Items(Coord.Col)->SchedName();
  TDateTime start, end;
  CalcMoveStartEnd(Appt, Coord, Shift.Contains(host::ssShift), Shift.Contains(host::ssAlt), start,
                   end);
  const TDate startDate = std::trunc(start), endDate = std::trunc(end);
  const TTime startTime = start - startDate, endTime = end - endDate;
  const bool share = Shift.Contains(host::ssCtrl);
  bool confirm = true;
  if (OnDropAppt) OnDropAppt(Appt, name, startDate, startTime, endDate, endTime, share, confirm);
  if (!confirm) return false;
  const bool nameChanged = !host::SameText(name, SourceSched->SchedName());
  const bool datesChanged = Appt->StartDate() != startDate || Appt->EndDate() != endDate;
  std::vector<std::string> names;
  for (int i = 0; i < Appt->ScheduleCount(); ++i) names.push_back(Appt->GetSchedule(i));
  const std::vector<std::string> before = names;
  if (datesChanged || (nameChanged && !share))
    std::erase_if(names, [&](const std::string& n) {
      return host::SameText(n, SourceSched->SchedName());
    });
  bool listed = false;
  for (const std::string& n : names) listed = listed || host::SameText(n, name);
  if (!listed) names.push_back(name);
  if (names == before && start == Appt->StartDateTime() && end == Appt->EndDateTime())
    return false;
  // One step: removing the old name first would store an appointment of no resource, and
  // a range refused after that would leave it so.
  Appt->Reschedule(startDate, startTime, endDate, endTime, names);
  return true;
}

void TKORVADays::Notify(TObject* Sender, TKORVAServNotifyCode Code) {
  if (Code == sncDestroyAppt) {
    if (auto* appt = dynamic_cast<TKORVAAppt*>(Sender)) {
      const TDragInfo* info = ActiveDragInfo();
      const bool moving = info && info->DragAppt == appt;
      const bool sizing = FState == agsSizeAppt && FDragStart.Appt == appt;
      if (moving && !DragInfo()) {
        // The drag of another control: its outline goes now, and the drag is ignored
        // until it ends.
        FDeadInfo = info;
        FDeadAppt = appt;
      }
      if (moving || sizing || (Dragging() && DragInfo()->DragAppt == appt)) CancelDragging();
    }
  }
  TKORVAControl::Notify(Sender, Code);
}

} // namespace korva
