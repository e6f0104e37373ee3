// Mouse, wheel, cursor, keyboard and focus of controls.
#include "host/controls/Controls.h"

#include "host/controls/Controls_p.h"
#include "host/controls/Forms.h"
#include "host/core/Exception.h"

#include <algorithm>

namespace korva::host {

// Turns mouse, wheel, cursor, key and focus messages into calls of the overridable-looking steps
// that fire a control's On... events. WMMouse keeps the press state in FControlState between a
// press and its release, which is how a click is recognised. Capture and focus are held by
// Application(), so a control only asks whether it is the current holder. Handlers may destroy the
// control, so code that continues after one tests a TControlRef first. Tab order has no field of
// its own: it is the order of windowed controls in the parent's FControls.
void SetPointerShape(TCursor Cursor) {
  Application().SetWindowCursor(Cursor);
}

// Works in two passes: the first switch finds the button (left when no case names another), the
// second separates presses from releases. A message that is not listed as a press in the second
// switch is treated as a release.
void TControl::WMMouse(TMessage& Message) {
  TShiftState shift = TShiftState::FromBits(static_cast<std::uint64_t>(Message.WParam) & 0xFFFF);
  int x = LParamX(Message.LParam), y = LParamY(Message.LParam);
  TControlRef self = this;
  TMouseButton button = mbLeft;
  switch (Message.Msg) {
  case WM_MOUSEMOVE:
    MouseMove(shift, x, y);
    return;
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_RBUTTONDBLCLK:
    button = mbRight;
    break;
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP:
  case WM_MBUTTONDBLCLK:
    button = mbMiddle;
    break;
  default:
    break;
  }
  switch (Message.Msg) {
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDBLCLK:
  case WM_MBUTTONDBLCLK: {
    bool dbl = Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDBLCLK ||
               Message.Msg == WM_MBUTTONDBLCLK;
    // Capture is taken before any handler runs, so the release comes back to this control even
    // when the pointer has left it.
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (dbl) {
      shift += ssDouble;
      if (button == mbLeft && FControlStyle.Contains(csClickEvents)) DblClick();
      if (!self) return;
    } else if (button == mbLeft && FControlStyle.Contains(csClickEvents)) {
      // Only a single left press arms a click. After a double click the flag is not set, so the
      // release that follows calls MouseUp without a second Click.
      FControlState += csClicked;
    }
    if (button == mbLeft) FControlState += csLButtonDown;
    MouseDown(button, shift, x, y);
    if (!self) return;
    if (!dbl && button == mbLeft && FDragMode == dmAutomatic) BeginDrag(false);
    break;
  }
  default: { // button up
    if (button == mbLeft) FControlState -= csLButtonDown;
    // A drag that is pending or active keeps the capture beyond the release; otherwise it ends
    // here, before Click and MouseUp run.
    if (FControlStyle.Contains(csCaptureMouse) && MouseCapture() && !DragManagerPending() &&
        !DragManagerActive())
      SetMouseCapture(false);
    if (button == mbLeft && FControlState.Contains(csClicked)) {
      // Cleared before Click, so messages handled inside the click handler cannot fire it again. A
      // release outside the client area drops the click but still reaches MouseUp.
      FControlState -= csClicked;
      if (PtInRect(ClientRect(), Point(x, y))) Click();
      if (!self) return;
    }
    MouseUp(button, shift, x, y);
    if (!self || button != mbRight) return;
    // The context menu message carries screen coordinates, unlike the client coordinates of the
    // button message.
    TPoint screen = ClientToScreen(Point(x, y));
    Perform(WM_CONTEXTMENU, 0, MakeLParam(screen.X, screen.Y));
    break;
  }
  }
}

void TControl::WMMouseWheel(TMessage& Message) {
  TShiftState shift = TShiftState::FromBits(static_cast<std::uint64_t>(Message.WParam) & 0xFFFF);
  // The high word is signed: a WParam of 0xFF880000 gives 0xFF88, which the 16-bit cast turns into
  // -120.
  int delta =
      static_cast<std::int16_t>((static_cast<std::uint64_t>(Message.WParam) >> 16) & 0xFFFF);
  TPoint pos{LParamX(Message.LParam), LParamY(Message.LParam)};
  TControlRef self = this;
  bool handled = DoMouseWheel(shift, delta, pos);
  if (!self) return;
  // An unhandled wheel turn climbs the parent chain with its parameters unchanged, until some
  // control reports a non-zero result.
  if (!handled && FParent)
    handled = FParent->Perform(WM_MOUSEWHEEL, Message.WParam, Message.LParam) != 0;
  Message.Result = handled ? 1 : 0;
}

void TControl::WMNCHitTest(TMessage& Message) {
  DefaultHandler(Message);
}

void TControl::WMSetCursor(TMessage& Message) {
  // A screen-wide cursor wins over everything. Otherwise the nearest control from this one upwards
  // with a cursor other than crDefault decides, and the arrow is the last resort.
  TCursor c = Screen().Cursor();
  if (c == crDefault)
    for (const TControl* p = this; p && c == crDefault; p = p->Parent()) c = p->Cursor();
  SetPointerShape(c == crDefault ? crArrow : c);
  Message.Result = 1;
}

bool TControl::MouseCapture() const {
  return Application().CaptureControl() == this;
}

// Releasing does nothing unless this control holds the capture, so one control cannot drop
// another's.
void TControl::SetMouseCapture(bool Value) {
  if (Value)
    Application().SetCaptureControl(this);
  else if (MouseCapture())
    Application().SetCaptureControl(nullptr);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  bool handled = false;
  TControlRef self = this;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  // A control destroyed by its handler counts as handled, which avoids touching it again. A delta
  // of 0 takes the upward path.
  if (handled || !self) return true;
  return WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  Application().SetFocusedControl(this);
}

// Reports who holds the focus afterwards, not whether the request was made.
bool TWinControl::TrySetFocus() {
  if (CanFocus()) SetFocus();
  return Focused();
}

bool TWinControl::Focused() const {
  return Application().FocusedControl() == this;
}

// One hidden or disabled ancestor is enough to refuse, and the root must already have a surface.
bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return RootControl() && RootControl()->OwnSurface() != nullptr;
}

// Counts windowed siblings only: in plain, windowed, plain, windowed, the last control has tab
// order 1. Without a parent it is -1.
int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  int i = 0;
  for (TControl* c : Parent()->FControls) {
    if (c == this) return i;
    if (dynamic_cast<TWinControl*>(c)) ++i;
  }
  return -1;
}

void TWinControl::SetTabOrder(int Value) {
  TWinControl* p = Parent();
  if (!p) return;
  // One place at a time cannot give every order (the last read may be the first), so
  // the places read from a file are sorted together in Loaded.
  if (ComponentState().Contains(csLoading)) FLoadedTabOrder = std::max(Value, 0);
  auto& v = p->FControls;
  // Removing the control first makes Value an index among the others: moving A to 1 in A, B, C
  // leaves B, C and inserts before C, giving B, A, C. Zero or less puts it at the front, too large
  // a value at the end.
  v.erase(std::find(v.begin(), v.end(), this));
  int i = 0;
  auto it = v.begin();
  for (; it != v.end() && i < Value; ++it)
    if (dynamic_cast<TWinControl*>(*it)) ++i;
  v.insert(it, this);
}

// The first sibling to call this sorts the whole group and resets each FLoadedTabOrder to -1, so
// later calls from the others return at once.
void TWinControl::ApplyLoadedTabOrder() {
  TWinControl* p = Parent();
  if (FLoadedTabOrder < 0 || !p) return;
  std::vector<TWinControl*> wins;
  for (TControl* c : p->FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) wins.push_back(w);
  std::vector<std::pair<int, TWinControl*>> keyed;
  for (std::size_t i = 0; i < wins.size(); ++i) {
    int k = wins[i]->FLoadedTabOrder;
    // A sibling with no loaded place uses its current index. With A=2, B=0 and C unset, the keys
    // are 2, 0, 2, and the stable sort gives B, A, C.
    keyed.push_back({k >= 0 ? k : static_cast<int>(i), wins[i]});
    wins[i]->FLoadedTabOrder = -1;
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  std::size_t next = 0;
  // Only slots that held windowed controls are refilled, so plain controls keep their positions in
  // the list.
  for (TControl*& c : p->FControls)
    if (dynamic_cast<TWinControl*>(c)) c = keyed[next++].second;
}

void TWinControl::WMKeyDown(TMessage& Message) {
  auto key = static_cast<std::uint16_t>(Message.WParam);
  KeyDown(key, TShiftState::FromBits(static_cast<std::uint64_t>(Message.LParam)));
  // KeyDown takes the key by reference, so the result is whatever the handler left: 0 if it
  // cleared the key.
  Message.Result = key;
}

void TWinControl::WMKeyUp(TMessage& Message) {
  auto key = static_cast<std::uint16_t>(Message.WParam);
  KeyUp(key, TShiftState::FromBits(static_cast<std::uint64_t>(Message.LParam)));
  Message.Result = key;
}

void TWinControl::WMChar(TMessage& Message) {
  auto ch = static_cast<char32_t>(Message.WParam);
  KeyPress(ch);
  Message.Result = static_cast<std::intptr_t>(ch);
}

void TWinControl::WMSetFocus(TMessage&) {
  DoEnter();
}
void TWinControl::WMKillFocus(TMessage&) {
  DoExit();
}
void TWinControl::WMGetDlgCode(TMessage& Message) {
  Message.Result = 0;
}
void TWinControl::CNKeyUp(TMessage& Message) {
  Message.Result = 0;
}
void TWinControl::CMCtl3DChanged(TMessage&) {
  Invalidate();
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}
void TWinControl::KeyDown(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(std::uint16_t& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char32_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

} // namespace korva::host
