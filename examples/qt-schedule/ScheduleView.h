// A small korva control of the example: the appointments of one resource on one day, as
// boxes on an hour scale. A click selects an appointment, the wheel scrolls the hours, a
// drag takes an appointment to the view of another resource (in another window too).
#pragma once

#include "server/KORVAControl.h"
#include "server/KORVAServer.h"

#include <functional>
#include <string>

namespace example {

class TScheduleView : public korva::TKORVAControl {
public:
  explicit TScheduleView(korva::host::TComponent* AOwner);

  /// The resource shown ("Room A") and the day.
  const std::string& Resource() const { return FResource; }
  void SetResource(const std::string& Value);
  korva::TDateTime Date() const { return FDate; }
  void SetDate(korva::TDateTime Value);
  /// The first hour shown at the top.
  int TopHour() const { return FTopHour; }
  /// The selected appointment, or null.
  korva::TKORVAAppt* Selected() const;
  /// The appointment under a point (client coordinates), or null.
  korva::TKORVAAppt* ApptAt(int X, int Y) const;
  /// Where an appointment is drawn (client coordinates).
  korva::host::TRect ApptRect(const korva::TKORVAAppt* Appt) const;
  /// Pixels of one hour (two lines of the font).
  int HourHeight() const;

  /// The selection changed; an appointment was dropped here from Source.
  korva::host::TNotifyEvent OnSelect;
  std::function<void(korva::TKORVAAppt* Appt, TScheduleView* Source)> OnApptMoved;

protected:
  void Paint() override;
  void MouseDown(korva::host::TMouseButton Button, korva::host::TShiftState Shift, int X,
                 int Y) override;
  bool DoMouseWheel(korva::host::TShiftState Shift, int WheelDelta,
                    korva::host::TPoint MousePos) override;
  void DragOver(TObject* Source, int X, int Y, korva::host::TDragState State,
                bool& Accept) override;
  void DragDrop(TObject* Source, int X, int Y) override;

private:
  void Retrieve();
  korva::TKORVASched* Sched() const;
  std::string FResource = "Room A";
  korva::TDateTime FDate = 0;
  int FTopHour = 8;
  std::string FSelected;
};

} // namespace example
