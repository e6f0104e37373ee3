/*
 * Draws one resource's day as boxes on an hour scale and turns mouse input into selection,
 * scrolling and moves between views. The view keeps no appointments: painting, hit testing and
 * selection each look the schedule up again from the resource and date. ApptRect serves both
 * drawing and hit testing, so a box is clickable exactly where it is painted. A drag relies on the
 * source view's selection, which the mouse press sets before the drag begins.
 */
#include "examples/qt-schedule/ScheduleView.h"

#include "host/controls/Forms.h"
#include "host/controls/Messages.h"
#include "host/datetime/DateTime.h"
#include "host/graphics/Canvas.h"

#include <algorithm>
#include <cmath>

namespace example {

using namespace korva;
using namespace korva::host;

namespace {
constexpr int ScaleWidth = 56; ///< the hour labels at the left
}

TScheduleView::TScheduleView(TComponent* AOwner) : TKORVAControl(AOwner) {
  SetTabStop(true);
  SetColor(clWindow);
}

// A zero date means no day has been chosen yet, so callers must handle null.
TKORVASched* TScheduleView::Sched() const {
  return FDate ? FindSchedule(FResource, FDate) : nullptr;
}

void TScheduleView::Retrieve() {
  if (Server() && FDate) RetrieveSchedule(FResource, FDate);
  Invalidate();
}

void TScheduleView::SetResource(const std::string& Value) {
  if (Server()) ReleaseSchedules();
  FResource = Value;
  Retrieve();
}

void TScheduleView::SetDate(TDateTime Value) {
  if (Server()) ReleaseSchedules();
  // Dropping the time of day lets ApptRect read T - FDate as the time since midnight.
  FDate = std::floor(Value);
  FSelected.clear();
  Retrieve();
}

// The selection is held as an ID, so one that is absent from the current schedule gives null.
TKORVAAppt* TScheduleView::Selected() const {
  TKORVASched* s = Sched();
  return s && !FSelected.empty() ? s->ApptByID(FSelected) : nullptr;
}

// Font height may be negative, hence abs: -12 gives 2 * (12 + 4) = 32 pixels.
int TScheduleView::HourHeight() const {
  return 2 * std::max(1, std::abs(Font()->Height()) + 4);
}

// With top hour 8 and 32 pixels an hour, 9:00 to 9:15 starts at 32 and would end at 40; the
// half-hour minimum stretches it to 48. Times before the top hour give negative positions.
TRect TScheduleView::ApptRect(const TKORVAAppt* Appt) const {
  auto y = [&](TDateTime T) {
    double hours = (T - FDate) * 24.0 - FTopHour;
    return static_cast<int>(std::lround(hours * HourHeight()));
  };
  return Rect(ScaleWidth, y(Appt->StartDateTime()), ClientRect().Right - 4,
              std::max(y(Appt->EndDateTime()), y(Appt->StartDateTime()) + HourHeight() / 2));
}

TKORVAAppt* TScheduleView::ApptAt(int X, int Y) const {
  TKORVASched* s = Sched();
  for (int i = 0; s && i < s->ApptCount(); ++i)
    if (PtInRect(ApptRect(s->GetAppt(i)), {X, Y})) return s->GetAppt(i);
  return nullptr;
}

void TScheduleView::Paint() {
  TCanvas& c = Canvas();
  TRect r = ClientRect();
  c.Brush().SetColor(Color());
  c.FillRect(r);
  c.Font().Assign(Font());
  c.Brush().SetStyle(bsClear);
  int h = HourHeight();
  for (int hour = FTopHour; (hour - FTopHour) * h < r.Bottom && hour < 24; ++hour) {
    int y = (hour - FTopHour) * h;
    c.Pen().SetColor(clBtnFace);
    c.MoveTo(0, y);
    c.LineTo(r.Right, y);
    c.TextOut(6, y + 2, (hour < 10 ? "0" : "") + std::to_string(hour) + ":00");
  }
  TKORVASched* s = Sched();
  for (int i = 0; s && i < s->ApptCount(); ++i) {
    TKORVAAppt* a = s->GetAppt(i);
    TRect box = ApptRect(a);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(a->ID() == FSelected ? TColor(0xF0C890) : TColor(0xD0F0D0));
    c.Pen().SetColor(clWindowText);
    c.Rectangle(box);
    c.Brush().SetStyle(bsClear);
    c.TextOut(box.Left + 4, box.Top + 2,
              FormatDateTime("hh:nn", a->StartDateTime()) + " " + a->Description());
  }
}

void TScheduleView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TKORVAControl::MouseDown(Button, Shift, X, Y);
  TKORVAAppt* a = ApptAt(X, Y);
  // A press on empty space yields an empty ID, which clears the selection.
  std::string id = a ? a->ID() : "";
  if (id != FSelected) {
    FSelected = id;
    Invalidate();
    if (OnSelect) OnSelect(this);
  }
  if (a && Button == mbLeft) BeginDrag(false);
}

bool TScheduleView::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TKORVAControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // A positive delta scrolls towards midnight: one notch up from 8 gives 7.
  int top = std::clamp(FTopHour - WheelDelta / WHEEL_DELTA, 0, 23);
  if (top != FTopHour) {
    FTopHour = top;
    Invalidate();
  }
  return true;
}

void TScheduleView::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TKORVAControl::DragOver(Source, X, Y, State, Accept);
  auto* from = dynamic_cast<TScheduleView*>(Source);
  Accept = from && from != this && from->Selected();
}

void TScheduleView::DragDrop(TObject* Source, int X, int Y) {
  TKORVAControl::DragDrop(Source, X, Y);
  auto* from = dynamic_cast<TScheduleView*>(Source);
  TKORVAAppt* appt = from ? from->Selected() : nullptr;
  if (!appt || from == this) return;
  // The appointment changes resource: the server writes it and refreshes both views.
  appt->AddSchedule(FResource);
  appt->RemoveSchedule(from->Resource());
  if (OnApptMoved) OnApptMoved(appt, from);
}

} // namespace example
