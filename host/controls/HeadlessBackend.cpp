/*
 * Simulates a window system in memory: a map holds each window's bounds and pixels, and a second
 * list holds the stacking order of the shown ones. Window calls and synthetic input change this
 * state and pass events to Queue, which stamps them with time, pointer position and held buttons;
 * WaitEvents then hands them over in the order queued. Mouse input picks its target in a fixed
 * order: the SetGrab window, then the window holding a pressed button, then the topmost one under
 * the pointer. Damage is reported as expose events, and Capture composes the windows' stored
 * pixels into one picture.
 */
#include "host/controls/HeadlessBackend.h"

#include "host/controls/Messages.h"
#include "host/core/Exception.h"
#include "host/core/Text.h"
#include "host/graphics/Bitmap.h"

#include <algorithm>

namespace korva::host {

// Both FClock and FPrevious read Clock() in the initializer list, before the body installs FClock.
// Reading it afterwards would make the backend its own predecessor.
THeadlessBackend::THeadlessBackend(TSize ScreenSize)
    : FScreenSize(ScreenSize), FClock(Clock().TickCount(), Clock().Now()), FPrevious(&Clock()) {
  SetClock(&FClock);
}

THeadlessBackend::~THeadlessBackend() {
  // Members are destroyed after this body, so the old clock is back in place before FClock goes
  // away.
  SetClock(FPrevious);
}

TWindowHandle THeadlessBackend::CreateWindow(const TWindowParams& Params) {
  // Handles count up from 1 and are not reused, which leaves 0 free to mean "no window".
  TWindowHandle h = FNext++;
  TWindow& w = FWindows[h];
  w.Kind = Params.Kind;
  w.Bounds = Params.Bounds;
  w.Caption = Params.Caption;
  // Negative extents become 0 before the cast; converted to size_t directly they would ask for an
  // enormous buffer.
  w.Pixels.assign(static_cast<std::size_t>(std::max(w.Bounds.Width(), 0)) *
                      static_cast<std::size_t>(std::max(w.Bounds.Height(), 0)),
                  0);
  return h;
}

void THeadlessBackend::DestroyWindow(TWindowHandle Window) {
  auto it = FWindows.find(Window);
  if (it == FWindows.end()) return;
  // Must run before the window leaves FOrder, because ExposeBelow uses its place there as the
  // point to stop.
  if (it->second.Visible) ExposeBelow(Window, it->second.Bounds);
  FWindows.erase(it);
  std::erase(FOrder, Window);
  // Events still waiting for this window go too, so WaitEvents does not deliver them for a dead
  // handle. The focus, grab and hover fields are cleared below for the same reason: PointerCursor
  // looks grabs up with at(), which throws for an unknown handle.
  std::erase_if(FEvents, [&](const TBackendEvent& e) { return e.Window == Window; });
  if (FFocus == Window) FFocus = 0;
  if (FGrab == Window) FGrab = 0;
  if (FHover == Window) FHover = 0;
  if (FMenuGrab == Window) FMenuGrab = 0;
}

void THeadlessBackend::ShowWindow(TWindowHandle Window, bool Visible) {
  auto it = FWindows.find(Window);
  // Showing a window that is already shown changes nothing; in particular it is not raised.
  if (it == FWindows.end() || it->second.Visible == Visible) return;
  TWindow& w = it->second;
  std::erase(FOrder, Window);
  if (Visible) {
    // Popups stay above every top-level window.
    auto pos = FOrder.end();
    // A top-level window goes in front of the first popup in the list: with T1, P1 stacked,
    // showing T2 gives T1, T2, P1. A popup goes to the very end, which is the top.
    if (w.Kind == wkTopLevel)
      pos = std::find_if(FOrder.begin(), FOrder.end(),
                         [&](TWindowHandle h) { return FWindows[h].Kind == wkPopup; });
    FOrder.insert(pos, Window);
    w.Visible = true;
    Queue({.Type = beExpose, .Rect = Rect(0, 0, w.Bounds.Width(), w.Bounds.Height())}, Window);
    if (w.Kind == wkTopLevel) Activate(Window);
  } else {
    w.Visible = false;
    // The window has already left FOrder here, so ExposeBelow runs through all windows still
    // shown.
    ExposeBelow(Window, w.Bounds);
    if (FFocus == Window) {
      Queue({.Type = beFocusOut}, Window);
      FFocus = 0;
    }
  }
}

void THeadlessBackend::SetWindowBounds(TWindowHandle Window, const TRect& Bounds) {
  auto it = FWindows.find(Window);
  if (it == FWindows.end() || it->second.Bounds == Bounds) return;
  TWindow& w = it->second;
  TRect old = w.Bounds;
  w.Bounds = Bounds;
  // Even a plain move clears the pixels. A shown window gets a full expose below to be painted
  // again; a hidden one gets it from ShowWindow.
  w.Pixels.assign(static_cast<std::size_t>(std::max(Bounds.Width(), 0)) *
                      static_cast<std::size_t>(std::max(Bounds.Height(), 0)),
                  0);
  if (w.Visible) {
    ExposeBelow(Window, old);
    Queue({.Type = beExpose, .Rect = Rect(0, 0, Bounds.Width(), Bounds.Height())}, Window);
  }
}

void THeadlessBackend::SetWindowCaption(TWindowHandle Window, const std::string& Caption) {
  if (auto it = FWindows.find(Window); it != FWindows.end()) it->second.Caption = Caption;
}

void THeadlessBackend::Present(TWindowHandle Window, const std::uint32_t* Pixels, int Width,
                               int Height, int Stride, const TRect& Dirty) {
  auto it = FWindows.find(Window);
  if (it == FWindows.end() || !Pixels) return;
  TWindow& w = it->second;
  int ww = w.Bounds.Width(), wh = w.Bounds.Height();
  TRect r;
  // Clips to the dirty area, the source buffer and the window together, so a buffer of another
  // size overruns neither side: 100x50 pixels for an 80x60 window copy at most 80x50. An empty
  // result does not count as a present.
  if (!IntersectRect(r, Dirty, Rect(0, 0, std::min(Width, ww), std::min(Height, wh)))) return;
  // Stride counts pixels, not bytes, since it is added to a 32-bit pixel pointer. Source and
  // target rows differ in length, hence one copy per row.
  for (int y = r.Top; y < r.Bottom; ++y)
    std::copy(Pixels + static_cast<std::ptrdiff_t>(y) * Stride + r.Left,
              Pixels + static_cast<std::ptrdiff_t>(y) * Stride + r.Right,
              w.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * ww + r.Left);
  ++w.PresentCount;
}

void THeadlessBackend::SetWindowCursor(TWindowHandle Window, TCursor Cursor) {
  if (auto it = FWindows.find(Window); it != FWindows.end()) it->second.Cursor = Cursor;
}

void THeadlessBackend::SetFocusWindow(TWindowHandle Window) {
  Activate(Window);
}

void THeadlessBackend::WaitEvents(int TimeoutMs, std::vector<TBackendEvent>& Events) {
  // Time moves only when nothing is queued; with events waiting, they are handed out at the
  // current virtual time.
  if (FEvents.empty() && TimeoutMs > 0) FClock.Advance(static_cast<std::uint32_t>(TimeoutMs));
  Events.insert(Events.end(), FEvents.begin(), FEvents.end());
  FEvents.clear();
}

// Fills in what the events have in common, so callers set just the type and its own data. An
// unknown handle, including 0, drops the event silently.
void THeadlessBackend::Queue(TBackendEvent Event, TWindowHandle Window) {
  auto it = FWindows.find(Window);
  if (it == FWindows.end()) return;
  Event.Window = Window;
  Event.Time = FClock.TickCount();
  Event.ScreenX = FPointer.X;
  Event.ScreenY = FPointer.Y;
  // Client coordinates may be negative or beyond the window, as happens while a button is held:
  // pointer 90 with a left edge of 100 gives -10.
  Event.X = FPointer.X - it->second.Bounds.Left;
  Event.Y = FPointer.Y - it->second.Bounds.Top;
  // An empty shift set on a non-key event is taken as "not given" and replaced by the current
  // state. Key events keep exactly what KeyDown, KeyUp or Char passed.
  if (Event.Type != beKeyDown && Event.Type != beKeyUp && Event.Type != beChar &&
      Event.Shift.Empty())
    Event.Shift = FShift;
  FEvents.push_back(Event);
}

// Queues an expose for each window stacked below Window that overlaps ScreenRect. If Window is not
// in FOrder, the search ends at end() and the whole stack is checked.
void THeadlessBackend::ExposeBelow(TWindowHandle Window, const TRect& ScreenRect) {
  auto me = std::find(FOrder.begin(), FOrder.end(), Window);
  for (auto it = FOrder.begin(); it != me; ++it) {
    const TWindow& w = FWindows[*it];
    TRect r;
    if (!IntersectRect(r, ScreenRect, w.Bounds)) continue;
    // Expose rectangles are in client coordinates, so the overlap is shifted by the window's
    // origin.
    OffsetRect(r, -w.Bounds.Left, -w.Bounds.Top);
    Queue({.Type = beExpose, .Rect = r}, *it);
  }
}

const THeadlessBackend::TWindow* THeadlessBackend::Window(TWindowHandle Handle) const {
  auto it = FWindows.find(Handle);
  return it == FWindows.end() ? nullptr : &it->second;
}

std::vector<TWindowHandle> THeadlessBackend::Stack() const {
  return FOrder;
}

TWindowHandle THeadlessBackend::WindowAt(TPoint P) const {
  // Walks from the top down, so the first hit is the one a person would see.
  for (auto it = FOrder.rbegin(); it != FOrder.rend(); ++it)
    if (PtInRect(FWindows.at(*it).Bounds, P)) return *it;
  return 0;
}

std::unique_ptr<TBitmap> THeadlessBackend::Capture() const {
  auto shot = std::make_unique<TBitmap>(FScreenSize.cx, FScreenSize.cy);
  // Going from bottom to top lets higher windows overwrite lower ones.
  for (TWindowHandle h : FOrder) {
    const TWindow& w = FWindows.at(h);
    TRect r;
    if (!IntersectRect(r, w.Bounds, Rect(0, 0, FScreenSize.cx, FScreenSize.cy))) continue;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        shot->SetPixel(x, y,
                       w.Pixels[static_cast<std::size_t>(y - w.Bounds.Top) *
                                    static_cast<std::size_t>(w.Bounds.Width()) +
                                static_cast<std::size_t>(x - w.Bounds.Left)]);
  }
  return shot;
}

TCursor THeadlessBackend::PointerCursor() const {
  TWindowHandle h = FMenuGrab ? FMenuGrab : FGrab ? FGrab : WindowAt(FPointer);
  if (!h) return crDefault;
  return FWindows.at(h).Cursor;
}

// ---- synthetic input ------------------------------------------------------------------------

void THeadlessBackend::MoveTo(int X, int Y) {
  FPointer = {X, Y};
  TWindowHandle under = WindowAt(FPointer);
  // While a button is held FHover stays frozen and no leave is sent; Release makes up for both.
  if (FHover && FHover != under && !FGrab) Queue({.Type = beMouseLeave}, FHover);
  if (!FGrab) FHover = under;
  if (TWindowHandle to = FMenuGrab ? FMenuGrab : FGrab ? FGrab : under)
    Queue({.Type = beMouseMove}, to);
}

static TShiftStateItem ButtonShift(TMouseButton Button) {
  switch (Button) {
  case mbRight:
    return ssRight;
  case mbMiddle:
    return ssMiddle;
  case mbLeft:
    break;
  }
  return ssLeft;
}

void THeadlessBackend::Press(TMouseButton Button) {
  TWindowHandle to = FMenuGrab ? FMenuGrab : FGrab ? FGrab : WindowAt(FPointer);
  if (!to) return;
  // Activation comes first, so the focus events precede the mouse-down. Popups do not take the
  // focus when pressed.
  if (FWindows[to].Kind == wkTopLevel && FFocus != to) Activate(to);
  // The event is queued before the button joins FShift: a first left press carries no ssLeft,
  // while the moves after it do.
  Queue({.Type = beMouseDown, .Button = Button, .Shift = FShift}, to);
  FShift += ButtonShift(Button);
  FGrab = to;
}

void THeadlessBackend::Release(TMouseButton Button) {
  // A press that hit no window never entered FShift, so its release is ignored as well.
  if (!FShift.Contains(ButtonShift(Button))) return;
  TWindowHandle to = FMenuGrab ? FMenuGrab : FGrab;
  Queue({.Type = beMouseUp, .Button = Button, .Shift = FShift}, to);
  FShift -= ButtonShift(Button);
  // With two buttons down, releasing one keeps the grab. When the last goes up, the hover window
  // is worked out again, and the one the pointer left during the drag gets its leave now.
  if ((FShift * TShiftState{ssLeft, ssRight, ssMiddle}).Empty()) {
    FGrab = 0;
    TWindowHandle under = WindowAt(FPointer);
    if (FHover && FHover != under) Queue({.Type = beMouseLeave}, FHover);
    FHover = under;
  }
}

void THeadlessBackend::Click(int X, int Y, TMouseButton Button) {
  MoveTo(X, Y);
  Press(Button);
  Release(Button);
}

void THeadlessBackend::Wheel(int Delta) {
  TWindowHandle to = FMenuGrab ? FMenuGrab : FGrab ? FGrab : WindowAt(FPointer);
  if (to) Queue({.Type = beMouseWheel, .WheelDelta = Delta}, to);
}

static bool ModifierOf(std::uint16_t Key, TShiftStateItem& Item) {
  switch (Key) {
  case VK_SHIFT:
    Item = ssShift;
    return true;
  case VK_CONTROL:
    Item = ssCtrl;
    return true;
  case VK_MENU:
    Item = ssAlt;
    return true;
  default:
    return false;
  }
}

void THeadlessBackend::KeyDown(std::uint16_t Key) {
  // Queued before the modifier is added, so the key-down of Shift does not itself carry ssShift.
  // KeyUp removes the modifier first, so its key-up does not either.
  if (TWindowHandle to = KeyWindow()) Queue({.Type = beKeyDown, .Shift = FShift, .Key = Key}, to);
  if (TShiftStateItem m; ModifierOf(Key, m)) FShift += m;
}

void THeadlessBackend::KeyUp(std::uint16_t Key) {
  if (TShiftStateItem m; ModifierOf(Key, m)) FShift -= m;
  if (TWindowHandle to = KeyWindow()) Queue({.Type = beKeyUp, .Shift = FShift, .Key = Key}, to);
}

void THeadlessBackend::Char(char32_t Ch) {
  if (TWindowHandle to = KeyWindow()) Queue({.Type = beChar, .Shift = FShift, .Char = Ch}, to);
}

// For "A" the sequence is Shift down, A down, character, A up, Shift up.
void THeadlessBackend::Type(const std::string& Text) {
  for (char32_t c : Utf8ToUtf32(Text)) {
    std::uint16_t key = 0;
    bool shift = false;
    if (c == U'\n') {
      key = VK_RETURN;
      c = U'\r';
    } else if (c >= U'a' && c <= U'z') {
      key = static_cast<std::uint16_t>(c - U'a' + 'A');
    } else if (c >= U'A' && c <= U'Z') {
      key = static_cast<std::uint16_t>(c);
      // Shift is pressed here only if the caller does not hold it already; otherwise the key-up at
      // the end would release the caller's Shift.
      shift = !FShift.Contains(ssShift);
    } else if (c >= U'0' && c <= U'9') {
      key = static_cast<std::uint16_t>(c);
    } else if (c == U' ') {
      key = VK_SPACE;
    }
    // Characters without a key of their own (Ä, punctuation) come as characters only,
    // as they do from the x11 backend.
    if (shift) KeyDown(VK_SHIFT);
    if (key) KeyDown(key);
    Char(c);
    if (key) KeyUp(key);
    if (shift) KeyUp(VK_SHIFT);
  }
}

void THeadlessBackend::Activate(TWindowHandle Window) {
  if (Window == FFocus || !FWindows.contains(Window)) return;
  // The old window hears of its loss before the new one hears of its gain. The stacking order is
  // not touched.
  if (FFocus) Queue({.Type = beFocusOut}, FFocus);
  FFocus = Window;
  Queue({.Type = beFocusIn}, Window);
}

void THeadlessBackend::RequestClose(TWindowHandle Window) {
  // Just a request: the window stays until DestroyWindow is called.
  Queue({.Type = beClose}, Window);
}

void THeadlessBackend::Expose(TWindowHandle Window, const TRect& R) {
  Queue({.Type = beExpose, .Rect = R}, Window);
}

} // namespace korva::host
