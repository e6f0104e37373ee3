// The clock behind `Now`, `Date`, `Time` and `GetTickCount`. Applications use the system
// clock; tests install a TTestClock and move time by hand, so timers, cache delays and hint
// pauses run deterministically (the headless backend fires its timers from it).
#pragma once

#include <cstdint>

namespace korva::host {

using TDateTime = double;

class TClock {
public:
  virtual ~TClock() = default;
  /// Milliseconds since an arbitrary start, 32 bits, wrapping after about 49.7 days.
  virtual std::uint32_t TickCount() const = 0;
  /// The current local date and time. The system clock advances with the system tick
  /// (a few milliseconds), as a desktop's clock does.
  virtual TDateTime Now() const = 0;
};

/// The clock in use (the system clock unless a test installed another).
TClock& Clock();
/// Installs a clock (null: back to the system clock). The caller keeps ownership and must
/// uninstall it before freeing it.
void SetClock(TClock* Value);

/// A clock that moves only when told. `Advance` moves the tick count (wrapping) and the
/// date-time together.
class TTestClock : public TClock {
public:
  explicit TTestClock(std::uint32_t Ticks = 0, TDateTime Now = 45306.5 /* 2024-01-15 12:00 */)
      : FTicks(Ticks), FNow(Now) {}
  std::uint32_t TickCount() const override { return FTicks; }
  TDateTime Now() const override { return FNow; }
  void SetTicks(std::uint32_t Value) { FTicks = Value; }
  void SetNow(TDateTime Value) { FNow = Value; }
  /// Moves both readings forward by Milliseconds; the tick count wraps modulo 2^32.
  void Advance(std::uint32_t Milliseconds) {
    FTicks += Milliseconds;
    FNow += Milliseconds / 86400000.0;
  }

private:
  std::uint32_t FTicks;
  TDateTime FNow;
};

/// Installs a TTestClock for the length of a scope (a test), then restores the previous one.
class TTestClockScope {
public:
  explicit TTestClockScope(std::uint32_t Ticks = 0, TDateTime Now = 45306.5)
      : FClock(Ticks, Now), FPrevious(&Clock()) {
    SetClock(&FClock);
  }
  ~TTestClockScope() { SetClock(FPrevious); }
  TTestClock& operator*() { return FClock; }
  TTestClock* operator->() { return &FClock; }

private:
  TTestClock FClock;
  TClock* FPrevious;
};

} // namespace korva::host
