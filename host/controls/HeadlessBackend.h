// The headless backend: an in-memory screen, input made up by the caller, and a virtual
// clock. Unit tests run every control on it; a machine without a display falls back to it.
//
// Input is given in screen coordinates and routed as a window system would: to the
// topmost shown window under the pointer, to the window in which a button went down
// while it is held, and keys to the focused window. Each call only queues events; the
// application handles them in `ProcessMessages`.
//
// Time stands still until somebody waits: while the backend is installed its virtual
// clock is `Clock()`, and waiting for events with a time-out moves it forward by the
// time-out when nothing is queued. `Application().ProcessMessagesFor(Ms)` therefore runs
// every timer due in the next Ms milliseconds, in order, without sleeping.
#pragma once

#include "host/controls/Backend.h"
#include "host/datetime/Clock.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korva::host {

class TBitmap;

class THeadlessBackend : public TBackend {
public:
  /// A screen of the given size. The virtual clock starts at the current reading of the
  /// clock in use and is installed until the backend is destroyed.
  explicit THeadlessBackend(TSize ScreenSize = {1024, 768});
  ~THeadlessBackend() override;

  std::string Name() const override { return "headless"; }
  TWindowHandle CreateWindow(const TWindowParams& Params) override;
  void DestroyWindow(TWindowHandle Window) override;
  void ShowWindow(TWindowHandle Window, bool Visible) override;
  void SetWindowBounds(TWindowHandle Window, const TRect& Bounds) override;
  void SetWindowCaption(TWindowHandle Window, const std::string& Caption) override;
  void Present(TWindowHandle Window, const std::uint32_t* Pixels, int Width, int Height, int Stride,
               const TRect& Dirty) override;
  void SetWindowCursor(TWindowHandle Window, TCursor Cursor) override;
  void SetFocusWindow(TWindowHandle Window) override;
  void SetGrab(TWindowHandle Window) override { FMenuGrab = Window; }
  TPoint CursorPos() const override { return FPointer; }
  TSize ScreenSize() const override { return FScreenSize; }
  void WaitEvents(int TimeoutMs, std::vector<TBackendEvent>& Events) override;

  // ---- synthetic input (screen coordinates) -------------------------------------------
  /// Moves the pointer; the window under it (or the one holding a pressed button) gets a
  /// move, the window it left a leave.
  void MoveTo(int X, int Y);
  /// Presses or releases a button where the pointer is.
  void Press(TMouseButton Button = mbLeft);
  void Release(TMouseButton Button = mbLeft);
  /// MoveTo, Press, Release.
  void Click(int X, int Y, TMouseButton Button = mbLeft);
  /// Turns the wheel by Delta (multiples of 120, positive away from the user).
  void Wheel(int Delta);
  /// A key goes down or up. VK_SHIFT, VK_CONTROL and VK_MENU change the modifiers that
  /// later events carry.
  void KeyDown(std::uint16_t Key);
  void KeyUp(std::uint16_t Key);
  /// A typed character (after its key went down).
  void Char(char32_t Ch);
  /// Key down, character and key up for every character of UTF-8 Text (Enter for line
  /// feeds); capital letters are typed with Shift, as a keyboard would. Characters other
  /// than letters, digits and space come without key events.
  void Type(const std::string& Text);
  /// Gives a window the focus as a window manager would (the previous one loses it).
  void Activate(TWindowHandle Window);
  /// Asks to close a window as the close button of its frame would.
  void RequestClose(TWindowHandle Window);
  /// Reports a part of a window (client coordinates) as damaged.
  void Expose(TWindowHandle Window, const TRect& Rect);

  // ---- what the screen shows -----------------------------------------------------------
  struct TWindow {
    TWindowKind Kind = wkTopLevel;
    TRect Bounds;
    std::string Caption;
    bool Visible = false;
    TCursor Cursor = crDefault;
    std::vector<std::uint32_t> Pixels; ///< what was presented, Bounds' size
    int PresentCount = 0;
  };
  /// A window, or null for an unknown handle.
  const TWindow* Window(TWindowHandle Handle) const;
  /// Shown windows from bottom to top.
  std::vector<TWindowHandle> Stack() const;
  /// The topmost shown window at a screen point, or 0.
  TWindowHandle WindowAt(TPoint P) const;
  TWindowHandle FocusWindow() const { return FFocus; }
  /// The window SetGrab named, or 0.
  TWindowHandle GrabWindow() const { return FMenuGrab; }
  /// The screen as a person would see it: every shown window's presented pixels, in
  /// stacking order, over a black background.
  std::unique_ptr<TBitmap> Capture() const;
  /// The cursor shown at the pointer.
  TCursor PointerCursor() const;
  /// The virtual clock.
  TTestClock& VirtualClock() { return FClock; }

private:
  void Queue(TBackendEvent Event, TWindowHandle Window);
  void ExposeBelow(TWindowHandle Window, const TRect& ScreenRect);
  TWindowHandle KeyWindow() const { return FMenuGrab ? FMenuGrab : FFocus; }

  TSize FScreenSize;
  TTestClock FClock;
  TClock* FPrevious;
  std::map<TWindowHandle, TWindow> FWindows;
  std::vector<TWindowHandle> FOrder; ///< stacking, bottom first
  TWindowHandle FNext = 1;
  TWindowHandle FFocus = 0;
  TWindowHandle FGrab = 0;  ///< the window a pressed button belongs to
  TWindowHandle FHover = 0; ///< the window the pointer is in
  TWindowHandle FMenuGrab = 0; ///< the window SetGrab named: it gets every event
  TPoint FPointer{-1, -1};
  TShiftState FShift;
  std::deque<TBackendEvent> FEvents;
};

} // namespace korva::host
