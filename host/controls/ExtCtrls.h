// TTimer: a component that raises OnTimer every Interval milliseconds from the event loop.
#pragma once

#include "host/core/Component.h"

namespace korva::host {

/// A timer. It runs while Enabled, Interval > 0 and OnTimer is assigned; each change of
/// those restarts the count from the current time. Ticks come from the event loop (so
/// never while a handler runs) and are measured with `Clock()`: under the headless
/// backend they follow its virtual clock exactly. A late loop runs a tick once, not once
/// per missed interval.
class TTimer : public TComponent {
public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  /// Default true.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  /// Milliseconds between ticks (default 1000); 0 stops the timer.
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned Value);
  /// The tick handler. Assign it with SetOnTimer so the timer starts.
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent Value);

private:
  void UpdateTimer();
  bool FEnabled = true;
  unsigned FInterval = 1000;
  TNotifyEvent FOnTimer;
  int FId = 0;
};

} // namespace korva::host
