// TKORVAControl: the base of visual clients of a data server (the day-view grid), and
// TDragInfo, what a drag started on such a control carries.
#pragma once

#include "host/controls/Controls.h"
#include "host/controls/Input.h"
#include "server/KORVAClient.h"

#include <memory>

namespace korva {

/// What a drop target learns about a drag that started on a TKORVAControl.
class TDragInfo : public TObject {
public:
  /// The control on which the drag started.
  TKORVAControl* SourceControl = nullptr;
  /// The schedule the dragged appointment is taken from (filled by the subclass).
  TKORVASched* SourceSched = nullptr;
  /// The dragged appointment (filled by the subclass).
  TKORVAAppt* DragAppt = nullptr;
  /// Modifier keys and buttons of the source's last mouse-down.
  host::TShiftState Shift;
};

/// A visual client: a custom control that is given a `Server`, holds schedules by name
/// and day, and repaints (`RefreshControl`) whenever one of them changes. It also answers
/// the request-refresh message (CN_REQUESTREFRESH, whose first parameter is a schedule or
/// null) by refreshing; the same number is the reflected key-up notification, which it
/// answers in the same way.
class TKORVAControl : public TKORVAClientImpl<host::TCustomControl> {
public:
  explicit TKORVAControl(host::TComponent* AOwner);
  /// Cancels a drag of this control, then leaves the server, releasing every schedule held.
  ~TKORVAControl() override;
  void BeforeDestruction() override;

  /// A different value is stored and the control repaints.
  void SetDateFormat(const std::string& Value) override;
  void SetTimeFormat(const std::string& Value) override;

  /// Exists only from the start of a drag on this control to its end.
  TDragInfo* DragInfo() const { return FDragInfo.get(); }
  /// The shift state of the last mouse-down on this control.
  host::TShiftState LastShift() const { return FShift; }

  /// Called for every sncRefresh and request-refresh message: repaints.
  virtual void RefreshControl();
  /// As the client base; a freed appointment is first dropped by the control's hint windows.
  void Notify(TObject* Sender, TKORVAServNotifyCode Code) override;

protected:
  void ClientRefresh() override { RefreshControl(); }
  /// The old server's appointments may be freed unheard of: the hint windows drop theirs.
  void ServerLeft() override;
  /// The request-refresh message: `RefreshControl`. Message.WParam is one of: a schedule
  /// (sent or posted by an application), 0 (every schedule), or a key code (the same
  /// number is the reflected key-up, sent on every key release while the control has the
  /// focus; the key then goes on to `KeyUp`). An override that rebuilds only what shows
  /// a schedule finds it with `HeldSchedule(Message.WParam)`, never by casting WParam.
  virtual void CNRequestRefresh(host::TMessage& Message);
  void CNKeyUp(host::TMessage& Message) override { CNRequestRefresh(Message); }
  void MouseDown(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) override;
  void DoStartDrag(host::TDragObject*& DragObject) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;

private:
  /// Tells every hint window this control owns that Appt (null: any) is gone.
  void DropHintAppt(TKORVAAppt* Appt);
  std::unique_ptr<TDragInfo> FDragInfo;
  host::TShiftState FShift;
};

} // namespace korva
