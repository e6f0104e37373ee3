#include "server/KORVAControl.h"

#include "host/controls/Forms.h"
#include "server/KORVAHint.h"

namespace korva {

TKORVAControl::TKORVAControl(host::TComponent* AOwner)
    : TKORVAClientImpl<host::TCustomControl>(AOwner) {
  SetIdentity(this, this, nullptr);
}

// Drop targets read DragInfo from the source: a control freed during its own drag ends it
// first, so the target hears the drag leave from this control with its DragInfo still there
// (the whole subclass too, when freed with host::Free).
void TKORVAControl::BeforeDestruction() {
  EndDrag(false);
  TKORVAClientImpl::BeforeDestruction();
}

TKORVAControl::~TKORVAControl() {
  try {
    EndDrag(false);
  } catch (const std::exception& e) {
    host::Application().HandleException(e);
  } catch (...) {
  }
  LeaveServerQuietly();
}

void TKORVAControl::SetDateFormat(const std::string& Value) {
  if (Value == DateFormat()) return;
  TKORVAClientImpl::SetDateFormat(Value);
  Invalidate();
}

void TKORVAControl::SetTimeFormat(const std::string& Value) {
  if (Value == TimeFormat()) return;
  TKORVAClientImpl::SetTimeFormat(Value);
  Invalidate();
}

void TKORVAControl::Notify(TObject* Sender, TKORVAServNotifyCode Code) {
  if (Code == sncDestroyAppt) DropHintAppt(dynamic_cast<TKORVAAppt*>(Sender));
  TKORVAClientImpl::Notify(Sender, Code);
}

void TKORVAControl::ServerLeft() {
  DropHintAppt(nullptr);
}

void TKORVAControl::DropHintAppt(TKORVAAppt* Appt) {
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* hint = dynamic_cast<TKORVAHint*>(Components(i))) hint->DropAppt(Appt);
}

void TKORVAControl::RefreshControl() {
  Invalidate();
}

void TKORVAControl::CNRequestRefresh(host::TMessage& Message) {
  RefreshControl();
  Message.Result = 0;
}

void TKORVAControl::MouseDown(host::TMouseButton Button, host::TShiftState Shift, int X, int Y) {
  TKORVAClientImpl::MouseDown(Button, Shift, X, Y);
  FShift = Shift;
}

void TKORVAControl::DoStartDrag(host::TDragObject*& DragObject) {
  TKORVAClientImpl::DoStartDrag(DragObject);
  FDragInfo = std::make_unique<TDragInfo>();
  FDragInfo->SourceControl = this;
  FDragInfo->Shift = FShift;
}

void TKORVAControl::DoEndDrag(TObject* Target, int X, int Y) {
  TKORVAClientImpl::DoEndDrag(Target, X, Y);
  FDragInfo.reset();
}

} // namespace korva
