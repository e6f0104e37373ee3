/*
 * Keeps at most one event-loop registration per timer component: the setters store the value and
 * leave the rest to UpdateTimer, which drops the old registration and makes a new one only if the
 * timer may run.
 */
#include "host/controls/ExtCtrls.h"

#include "host/controls/Forms.h"

namespace korva::host {

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
  // The registered callback captures this, so it must go before the object does.
  if (FId) Application().RemoveTimer(FId);
}

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
  FOnTimer = std::move(Value);
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (FId) Application().RemoveTimer(FId);
  FId = 0;
  if (!FEnabled || FInterval == 0 || !FOnTimer || ComponentState().Contains(csDesigning)) return;
  FId = Application().AddTimer(FInterval, [this] {
    // A copy: the handler may free this timer, and with it FOnTimer.
    TNotifyEvent handler = FOnTimer;
    handler(this);
  });
}

} // namespace korva::host
