#include "host/controls/Controls.h"

#include "host/controls/Controls_p.h"
#include "host/controls/Forms.h"
#include "host/core/Exception.h"
#include "host/core/Guard.h"
#include "host/graphics/Bitmap.h"
#include "host/graphics/Canvas.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace korva::host {

// ---- drag and drop ------------------------------------------------------------------------

/// The one drag of the application: pending (waiting for the threshold) or active.
struct TDragManager {
  TControlRef Control;
  bool Pending = false;
  bool Active = false;
  TPoint Start;
  int Threshold = 5;
  std::unique_ptr<TDragObject> Object;
  TControlRef Target;
  bool Accepted = false;

  // Lives as long as the process: controls freed late (by static objects) still call it.
  static TDragManager& Get() {
    static TDragManager* m = new TDragManager;
    return *m;
  }

  TObject* Source() const { return Object ? Object->Source() : nullptr; }

  void Begin(TControl* C, bool Immediate, int Thr) {
    if (Pending || Active) return;
    Control = C;
    Pending = true;
    Start = Mouse().CursorPos();
    Threshold = Thr < 0 ? Mouse().DragThreshold() : Thr;
    C->SetMouseCapture(true);
    if (Immediate) StartNow(Start);
  }

  /// The pending drag passes its threshold (or was immediate).
  void StartNow(TPoint Screen) {
    TControlRef ctl = Control;
    Pending = false;
    Active = true;
    ctl->FControlState -= csClicked; // the release drops; it is no click
    TDragObject* obj = nullptr;
    ctl->DoStartDrag(obj);
    if (!ctl) {
      delete obj;
      Reset();
      return;
    }
    if (!obj) obj = new TDragControlObject(ctl.Get());
    obj->Shift = Application().LastPressShift();
    Object.reset(obj);
    DragTo(Screen);
  }

  void Reset() {
    TControl* c = Control.Get();
    Pending = Active = false;
    Control = TControlRef();
    Target = TControlRef();
    Object.reset();
    Accepted = false;
    if (c && Application().CaptureControl() == c) Application().SetCaptureControl(nullptr);
  }

  bool CallOver(TControl* T, TPoint Screen, TDragState State) {
    TPoint p = T->ScreenToClient(Screen);
    bool accept = false;
    T->DragOver(Source(), p.X, p.Y, State, accept);
    return accept;
  }

  void DragTo(TPoint Screen) {
    if (!Active || !Object) return;
    Object->DragPos = Screen;
    TControl* t = FindDragTarget(Screen, false);
    if (t != Target.Get()) {
      if (TControl* old = Target.Get()) {
        Target = TControlRef();
        CallOver(old, Screen, dsDragLeave);
        if (!Active) return;
      }
      Target = t;
      Accepted = false;
      if (t) {
        TControlRef keep = t;
        Accepted = CallOver(t, Screen, dsDragEnter);
        if (!Active) return;
        if (!keep) Target = TControlRef();
      }
    }
    if (TControl* cur = Target.Get()) {
      Accepted = CallOver(cur, Screen, dsDragMove);
      if (!Active) return;
    } else {
      Accepted = false;
    }
    if (Object) Application().SetWindowCursor(Object->GetDragCursor(Accepted, Screen.X, Screen.Y));
  }

  void Finish(bool Drop) {
    if (Pending) {
      Reset();
      return;
    }
    if (!Active) return;
    TPoint screen = Object ? Object->DragPos : Mouse().CursorPos();
    if (!Drop && Object) Object->Cancelling = true;
    TControlRef src = Control;
    TControlRef tgt = Target;
    std::unique_ptr<TDragObject> obj = std::move(Object);
    TObject* source = obj ? obj->Source() : nullptr;
    // The drag is over for everyone from here on: handlers may start the next one.
    Pending = Active = false;
    Control = TControlRef();
    Target = TControlRef();
    Accepted = false;
    if (src && Application().CaptureControl() == src.Get())
      Application().SetCaptureControl(nullptr);
    TPoint tp{0, 0};
    bool accepted = false;
    // The source hears the end of its drag also when the target's handlers raise (a
    // drop the target refuses by raising): the exception passes on after that.
    std::exception_ptr raised;
    try {
      if (tgt) {
        // The target hears the drag leave first, also before a drop, so that it removes
        // its drag feedback and lets go of what it borrowed from the source; its answer
        // there decides whether the drop happens.
        tp = tgt->ScreenToClient(screen);
        bool accept = false;
        tgt->DragOver(source, tp.X, tp.Y, dsDragLeave, accept);
        // A source freed by that handler is no longer there to be dropped.
        bool sourceGone = source && !(obj && obj->Source());
        accepted = Drop && accept && tgt && !sourceGone;
        if (accepted) tgt->DragDrop(source, tp.X, tp.Y);
      }
    } catch (...) {
      raised = std::current_exception();
    }
    accepted = accepted && tgt;
    if (src)
      src->DoEndDrag(accepted ? static_cast<TObject*>(tgt.Get()) : nullptr, accepted ? tp.X : 0,
                     accepted ? tp.Y : 0);
    Application().SetWindowCursor(crDefault);
    if (raised) std::rethrow_exception(raised);
  }

  /// A control is being freed: forget it; a freed source ends the drag quietly.
  void Destroying(TControl* C) {
    if (Target.Get() == C) Target = TControlRef();
    if (Control.Get() != C) return;
    TControl* tgt = Target.Get();
    bool wasActive = Active;
    Pending = Active = false;
    Control = TControlRef();
    Target = TControlRef();
    Object.reset();
    Accepted = false;
    if (wasActive && tgt) {
      TPoint p = tgt->ScreenToClient(Mouse().CursorPos());
      bool dummy = false;
      // Runs inside the source's destructor, which must not let an exception escape.
      try {
        tgt->DragOver(nullptr, p.X, p.Y, dsDragLeave, dummy);
      } catch (const std::exception& e) {
        Application().HandleException(e);
      }
    }
  }
};

void DragManagerMouseMove(TPoint Screen) {
  TDragManager& m = TDragManager::Get();
  if (m.Pending) {
    if (std::abs(Screen.X - m.Start.X) >= m.Threshold ||
        std::abs(Screen.Y - m.Start.Y) >= m.Threshold)
      m.StartNow(Screen);
  } else if (m.Active) {
    m.DragTo(Screen);
  }
}
bool DragManagerActive() {
  return TDragManager::Get().Active;
}
bool DragManagerPending() {
  return TDragManager::Get().Pending;
}
void DragManagerFinish(bool Drop) {
  TDragManager::Get().Finish(Drop);
}
void DragManagerDestroying(TControl* C) {
  TDragManager::Get().Destroying(C);
}

TCursor TDragObject::GetDragCursor(bool Accepted, int, int) const {
  return Accepted ? crDrag : crNoDrop;
}

TObject* TDragControlObject::Source() const {
  return FControl.Get();
}

TCursor TDragControlObject::GetDragCursor(bool Accepted, int X, int Y) const {
  if (Accepted && FControl) return FControl->DragCursor();
  return TDragObject::GetDragCursor(Accepted, X, Y);
}

TControl* FindDragTarget(TPoint ScreenPos, bool AllowDisabled) {
  const auto& wins = Application().Windows();
  for (auto it = wins.rbegin(); it != wins.rend(); ++it) {
    TWinControl* root = *it;
    if (!root->Visible() || (root->WindowParams().Style & WS_POPUP)) continue;
    TRect b = root->BoundsRect();
    if (!PtInRect(b, ScreenPos)) continue;
    TControl* c = root->ControlAtPos(root->ScreenToClient(ScreenPos), AllowDisabled);
    return c ? c : root;
  }
  return nullptr;
}

void SetCursor(TCursor Cursor) {
  Application().SetWindowCursor(Cursor);
}

// ---- TSizeConstraints ----------------------------------------------------------------------

void TSizeConstraints::SetMinWidth(int Value) {
  Value = std::max(Value, 0);
  if (Value == FMinWidth) return;
  FMinWidth = Value;
  Changed();
}
void TSizeConstraints::SetMaxWidth(int Value) {
  Value = std::max(Value, 0);
  if (Value == FMaxWidth) return;
  FMaxWidth = Value;
  Changed();
}
void TSizeConstraints::SetMinHeight(int Value) {
  Value = std::max(Value, 0);
  if (Value == FMinHeight) return;
  FMinHeight = Value;
  Changed();
}
void TSizeConstraints::SetMaxHeight(int Value) {
  Value = std::max(Value, 0);
  if (Value == FMaxHeight) return;
  FMaxHeight = Value;
  Changed();
}

int TSizeConstraints::ClampWidth(int Width) const {
  if (FMaxWidth > 0) Width = std::min(Width, FMaxWidth);
  return std::max(Width, FMinWidth);
}

int TSizeConstraints::ClampHeight(int Height) const {
  if (FMaxHeight > 0) Height = std::min(Height, FMaxHeight);
  return std::max(Height, FMinHeight);
}

void TSizeConstraints::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TSizeConstraints*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  FMinWidth = src->FMinWidth;
  FMaxWidth = src->FMaxWidth;
  FMinHeight = src->FMinHeight;
  FMaxHeight = src->FMaxHeight;
  Changed();
}

TPersistent* TSizeConstraints::GetOwner() const {
  return FControl;
}

void TSizeConstraints::Changed() {
  FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
}

// ---- TControlRef ---------------------------------------------------------------------------

TControlRef::TControlRef(TControl* Control) {
  if (Control) FCell = Control->FCell;
}

// ---- TControl --------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), FConstraints(std::make_unique<TSizeConstraints>(this)),
      FFont(std::make_unique<TFont>()), FCell(std::make_shared<TControl*>(this)) {
  FFont->OnChange = [this](TObject* s) { FontChanged(s); };
}

TControl::~TControl() {
  DragManagerDestroying(this);
  Application().ControlDestroying(this);
  if (FParent) FParent->RemoveControl(this);
  FParent = nullptr;
  *FCell = nullptr;
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot be its own parent");
  for (TWinControl* p = AParent; p; p = p->Parent())
    if (p == this) throw EInvalidOperation("A control cannot be a child of its own child");
  if (FParent) FParent->RemoveControl(this);
  FParent = AParent;
  if (FParent) {
    FParent->InsertControl(this);
    if (FParentFont) ApplyParentFont();
    if (FParentColor) ApplyParentColor();
    if (FAlign != alNone) FParent->Realign();
    Invalidate();
  }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = FConstraints->ClampWidth(std::max(AWidth, 0));
  AHeight = FConstraints->ClampHeight(std::max(AHeight, 0));
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  bool resized = AWidth != FWidth || AHeight != FHeight;
  TRect oldClient = ClientRect();
  if (FParent) FParent->InvalidateRect(BoundsRect()); // the strip it uncovers
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Invalidate();
  if (resized) {
    TControlRef self = this;
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
      TRect client = ClientRect();
      w->AnchorControls(client.Width() - oldClient.Width(), client.Height() - oldClient.Height());
      w->Realign();
    }
    if (!self) return;
    Resize();
    if (!self) return;
  }
  if (FParent && FAlign != alNone) FParent->Realign();
}

/// The frame the window system draws around a control's client area (0 for controls
/// that are no windows of their own and for top-level windows).
static int NonClientOf(const TControl* C) {
  auto* w = dynamic_cast<const TWinControl*>(C);
  return w ? w->NonClientWidth() : 0;
}

TPoint TControl::ClientOrigin() const {
  if (!FParent) return {FLeft, FTop};
  TPoint p = FParent->ClientOrigin();
  int b = NonClientOf(this);
  return {p.X + FLeft + b, p.Y + FTop + b};
}

TPoint TControl::ClientToScreen(TPoint P) const {
  TPoint o = ClientOrigin();
  return {P.X + o.X, P.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint P) const {
  TPoint o = ClientOrigin();
  return {P.X - o.X, P.Y - o.Y};
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent) FParent->Realign();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  VisibleChanging();
  if (!Value) Invalidate(); // while it still covers its area
  FVisible = Value;
  if (FParent) FParent->InvalidateRect(BoundsRect());
  TControlRef self = this;
  if (!Value) Application().DefocusControl(this);
  if (!self) return;
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
  if (!self) return;
  if (FParent && FAlign != alNone) FParent->Realign();
  if (Value) Invalidate();
}

bool TControl::Showing() const {
  if (!FVisible) return false;
  if (FParent) return FParent->Showing();
  auto* w = dynamic_cast<const TWinControl*>(this);
  return w && w->OwnSurface() != nullptr;
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  TControlRef self = this;
  if (!Value) Application().DefocusControl(this);
  if (self) Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor Value) {
  FParentColor = false;
  if (Value == FColor) return;
  FColor = Value;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value) {
  if (Value == FParentColor) return;
  FParentColor = Value;
  if (Value) ApplyParentColor();
}

void TControl::ApplyParentColor() {
  if (!FParent || FParent->Color() == FColor) return;
  FColor = FParent->Color();
  Perform(CM_COLORCHANGED);
}

void TControl::SetFont(const TFont* Value) {
  if (Value) FFont->Assign(Value);
}

void TControl::SetParentFont(bool Value) {
  if (Value == FParentFont) return;
  FParentFont = Value;
  if (Value) ApplyParentFont();
}

void TControl::ApplyParentFont() {
  if (!FParent) return;
  TFlagGuard g(FApplyingParentFont);
  FFont->Assign(FParent->Font());
}

void TControl::FontChanged(TObject*) {
  // A change made by the code (not by following the parent) ends the following.
  if (!FApplyingParentFont) FParentFont = false;
  Perform(CM_FONTCHANGED);
}

void TControl::ParentFontChanged() {
  if (FParentFont) ApplyParentFont();
}

void TControl::ParentColorChanged() {
  if (FParentColor) ApplyParentColor();
}

bool TControl::ShowHint() const {
  if (FParentShowHint && FParent) return FParent->ShowHint();
  return FShowHint;
}

void TControl::SetShowHint(bool Value) {
  FParentShowHint = false;
  FShowHint = Value;
}

void TControl::SetText(const std::string& Value) {
  if (Value == FText) return;
  FText = Value;
  Perform(CM_TEXTCHANGED);
  Invalidate();
}

void TControl::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  if (Application().MouseControl() == this) Application().SetWindowCursor(Value);
}

std::intptr_t TControl::Perform(std::uint32_t Msg, std::intptr_t WParam, std::intptr_t LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) {
  Dispatch(Message);
}

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
  case WM_MOUSEMOVE:
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_RBUTTONDBLCLK:
  case WM_MBUTTONDOWN:
  case WM_MBUTTONUP:
  case WM_MBUTTONDBLCLK:
    WMMouse(Message);
    break;
  case WM_MOUSEWHEEL:
    WMMouseWheel(Message);
    break;
  case WM_NCHITTEST:
    WMNCHitTest(Message);
    break;
  case WM_SETCURSOR:
    WMSetCursor(Message);
    break;
  case WM_ERASEBKGND:
    WMEraseBkgnd(Message);
    break;
  case CM_MOUSEENTER:
    CMMouseEnter(Message);
    break;
  case CM_MOUSELEAVE:
    CMMouseLeave(Message);
    break;
  case CM_ENABLEDCHANGED:
    CMEnabledChanged(Message);
    break;
  case CM_FONTCHANGED:
    CMFontChanged(Message);
    break;
  case CM_COLORCHANGED:
    CMColorChanged(Message);
    break;
  case CM_VISIBLECHANGED:
    CMVisibleChanged(Message);
    break;
  case CM_DESIGNHITTEST:
    CMDesignHitTest(Message);
    break;
  case CM_PARENTFONTCHANGED:
    ParentFontChanged();
    break;
  case CM_PARENTCOLORCHANGED:
    ParentColorChanged();
    break;
  default:
    DefaultHandler(Message);
    break;
  }
}

void TControl::DefaultHandler(TMessage& Message) {
  Message.Result = Message.Msg == WM_NCHITTEST ? HTCLIENT : 0;
}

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
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (dbl) {
      shift += ssDouble;
      if (button == mbLeft && FControlStyle.Contains(csClickEvents)) DblClick();
      if (!self) return;
    } else if (button == mbLeft && FControlStyle.Contains(csClickEvents)) {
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
    if (FControlStyle.Contains(csCaptureMouse) && MouseCapture() && !DragManagerPending() &&
        !DragManagerActive())
      SetMouseCapture(false);
    if (button == mbLeft && FControlState.Contains(csClicked)) {
      FControlState -= csClicked;
      if (PtInRect(ClientRect(), Point(x, y))) Click();
      if (!self) return;
    }
    MouseUp(button, shift, x, y);
    break;
  }
  }
}

void TControl::WMMouseWheel(TMessage& Message) {
  TShiftState shift = TShiftState::FromBits(static_cast<std::uint64_t>(Message.WParam) & 0xFFFF);
  int delta =
      static_cast<std::int16_t>((static_cast<std::uint64_t>(Message.WParam) >> 16) & 0xFFFF);
  TPoint pos{LParamX(Message.LParam), LParamY(Message.LParam)};
  TControlRef self = this;
  bool handled = DoMouseWheel(shift, delta, pos);
  if (!self) return;
  if (!handled && FParent)
    handled = FParent->Perform(WM_MOUSEWHEEL, Message.WParam, Message.LParam) != 0;
  Message.Result = handled ? 1 : 0;
}

void TControl::WMNCHitTest(TMessage& Message) {
  DefaultHandler(Message);
}

void TControl::WMSetCursor(TMessage& Message) {
  TCursor c = Screen().Cursor();
  if (c == crDefault)
    for (const TControl* p = this; p && c == crDefault; p = p->Parent()) c = p->Cursor();
  host::SetCursor(c == crDefault ? crArrow : c); // the window's pointer, not the property
  Message.Result = 1;
}

void TControl::WMEraseBkgnd(TMessage& Message) {
  auto* canvas = reinterpret_cast<TCanvas*>(Message.WParam);
  if (canvas) {
    canvas->Brush().SetColor(FColor);
    canvas->FillRect(canvas->ClipRect());
  }
  Message.Result = 1;
}

void TControl::CMMouseEnter(TMessage&) {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::CMMouseLeave(TMessage&) {
  if (OnMouseLeave) OnMouseLeave(this);
}
void TControl::CMEnabledChanged(TMessage&) {
  Invalidate();
}
void TControl::CMFontChanged(TMessage&) {
  Invalidate();
}
void TControl::CMColorChanged(TMessage&) {
  Invalidate();
}
void TControl::CMVisibleChanged(TMessage&) {}
void TControl::CMDesignHitTest(TMessage& Message) {
  Message.Result = 0;
}

TWinControl* TControl::RootControl() const {
  const TControl* c = this;
  while (c->FParent) c = c->FParent;
  return const_cast<TWinControl*>(dynamic_cast<const TWinControl*>(c));
}

TWindowSurface* TControl::Surface() const {
  TWinControl* r = RootControl();
  return r ? r->OwnSurface() : nullptr;
}

TPoint TControl::WindowOrigin() const {
  if (!FParent) return {0, 0};
  TPoint p = FParent->WindowOrigin();
  int b = NonClientOf(this);
  return {p.X + FLeft + b, p.Y + FTop + b};
}

TRect TControl::WindowBounds() const {
  if (!FParent) return Rect(0, 0, FWidth, FHeight);
  TPoint p = FParent->WindowOrigin();
  return Bounds(p.X + FLeft, p.Y + FTop, FWidth, FHeight);
}

TRect TControl::WindowClientRect() const {
  TPoint o = WindowOrigin();
  TRect c = ClientRect();
  OffsetRect(c, o.X, o.Y);
  TRect r;
  IntersectRect(r, c, WindowRect());
  return r;
}

TRect TControl::WindowRect() const {
  TRect r = WindowBounds();
  // Children show only inside their parents' client areas.
  for (const TWinControl* p = FParent; p; p = p->FParent) {
    TPoint po = p->WindowOrigin();
    TRect pr = Bounds(po.X, po.Y, p->ClientWidth(), p->ClientHeight());
    if (!IntersectRect(r, r, pr)) return {};
  }
  return r;
}

void TControl::Invalidate() {
  TWindowSurface* s = Surface();
  if (!s || !FVisible) return;
  UnionRect(s->Invalid, s->Invalid, WindowRect()); // the frame too
}

void TControl::InvalidateRect(const TRect& R) {
  TWindowSurface* s = Surface();
  if (!s || !FVisible) return;
  TPoint o = WindowOrigin();
  TRect r = R;
  OffsetRect(r, o.X, o.Y);
  if (!IntersectRect(r, r, WindowClientRect())) return;
  UnionRect(s->Invalid, s->Invalid, r);
}

void TControl::Update() {
  if (TWinControl* r = RootControl()) PaintRoot(r);
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::PaintTo(TCanvas&) {}

bool TControl::MouseCapture() const {
  return Application().CaptureControl() == this;
}

void TControl::SetMouseCapture(bool Value) {
  if (Value)
    Application().SetCaptureControl(this);
  else if (MouseCapture())
    Application().SetCaptureControl(nullptr);
}

void TControl::BeginDrag(bool Immediate, int Threshold) {
  TDragManager::Get().Begin(this, Immediate, Threshold);
}

void TControl::EndDrag(bool Drop) {
  if (TDragManager::Get().Control.Get() == this) TDragManager::Get().Finish(Drop);
}

bool TControl::Dragging() const {
  const TDragManager& m = TDragManager::Get();
  return m.Active && m.Control.Get() == this;
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  Accept = static_cast<bool>(OnDragOver);
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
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

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// ---- TWinControl ----------------------------------------------------------------------------

static std::uint64_t NextChildHandle() {
  static std::uint64_t next = 0x10000;
  return ++next;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Children leave the tree as they go, so the list shrinks from the end.
  while (!FControls.empty()) delete FControls.back();
  DestroyHandle();
}

TControl* TWinControl::ControlAtPos(TPoint P, bool AllowDisabled) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!c->Visible() || (!c->Enabled() && !AllowDisabled)) continue;
    if (!PtInRect(c->BoundsRect(), P)) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      int b = w->NonClientWidth();
      TControl* deeper = w->ControlAtPos({P.X - c->Left() - b, P.Y - c->Top() - b}, AllowDisabled);
      return deeper ? deeper : c;
    }
    return c;
  }
  return nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
  FControls.push_back(AControl);
  if (auto* w = dynamic_cast<TWinControl*>(AControl))
    if (HandleAllocated() && !w->HandleAllocated()) w->CreateHandle();
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it == FControls.end()) return;
  InvalidateRect(AControl->BoundsRect());
  FControls.erase(it);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) w->DestroyHandle();
  if (AControl->Align() != alNone) Realign();
}

void TWinControl::SetParent(TWinControl* AParent) {
  if (AParent && FSurface) DestroyHandle(); // a window becomes a child
  TControl::SetParent(AParent);
}

int TWinControl::NonClientWidth() const {
  if (!Parent()) return 0;
  if (FParams.ExStyle & WS_EX_CLIENTEDGE) return 2;
  return (FParams.Style & WS_BORDER) ? 1 : 0;
}

TRect TWinControl::ClientRect() const {
  int b = NonClientWidth();
  return Rect(0, 0, std::max(Width() - 2 * b, 0), std::max(Height() - 2 * b, 0));
}

std::uint64_t TWinControl::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  FControlState += csCreating;
  TScopeExit done([this] { FControlState -= csCreating; });
  FParams = TCreateParams{};
  CreateParams(FParams);
  CreateWnd();
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->CreateHandle();
}

void TWinControl::DestroyHandle() {
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  if (FHandle) DestroyWnd();
}

void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  TRect before = ClientRect();
  DestroyHandle();
  CreateHandle();
  Invalidate();
  // A frame that came or went changes the client area, as a resize would.
  if (ClientRect() != before) {
    TControlRef self = this;
    Realign();
    if (self) Resize();
  }
}

void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Caption = Text();
  Params.Style = FParent ? (WS_CHILD | WS_CLIPSIBLINGS) : WS_OVERLAPPED;
  if (FTabStop) Params.Style |= WS_TABSTOP;
  if (Visible()) Params.Style |= WS_VISIBLE;
  if (!Enabled()) Params.Style |= WS_DISABLED;
  if (FControlStyle.Contains(csDoubleClicks)) Params.WindowClassStyle |= CS_DBLCLKS;
  Params.X = Left();
  Params.Y = Top();
  Params.Width = Width();
  Params.Height = Height();
  Params.WndParent = FParent;
}

void TWinControl::CreateWnd() {
  if (FParent) {
    FHandle = NextChildHandle();
    return;
  }
  TWindowParams wp;
  wp.Kind = (FParams.Style & WS_POPUP) ? wkPopup : wkTopLevel;
  wp.Bounds = Bounds(FParams.X, FParams.Y, std::max(FParams.Width, 1), std::max(FParams.Height, 1));
  wp.Caption = FParams.Caption;
  TBackend& backend = Application().Backend();
  FHandle = backend.CreateWindow(wp);
  FSurface = std::make_unique<TWindowSurface>();
  FSurface->Window = FHandle;
  FSurface->Buffer = std::make_unique<TBitmap>(std::max(Width(), 1), std::max(Height(), 1));
  FSurface->Invalid = ClientRect();
  Application().RegisterWindow(this);
  if (Visible()) backend.ShowWindow(FHandle, true);
}

void TWinControl::DestroyWnd() {
  if (FSurface) {
    Application().UnregisterWindow(this);
    if (Application().HasBackend()) Application().Backend().DestroyWindow(FSurface->Window);
    FSurface.reset();
  }
  FHandle = 0;
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = Constraints().ClampWidth(std::max(AWidth, 0));
  AHeight = Constraints().ClampHeight(std::max(AHeight, 0));
  if (BoundsRect() == Bounds(ALeft, ATop, AWidth, AHeight)) return;
  TControlRef self = this;
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (self && FSurface) {
    if (!FBoundsFromSystem) Application().Backend().SetWindowBounds(FSurface->Window, BoundsRect());
    if (FSurface->Buffer->Width() != std::max(Width(), 1) ||
        FSurface->Buffer->Height() != std::max(Height(), 1)) {
      FSurface->Buffer->SetSize(std::max(Width(), 1), std::max(Height(), 1));
      FSurface->Invalid = ClientRect();
    }
  }
}

void TWinControl::AnchorControls(int DX, int DY) {
  if (DX == 0 && DY == 0) return;
  std::vector<TControlRef> kids(FControls.begin(), FControls.end());
  for (TControlRef& r : kids) {
    TControl* c = r.Get();
    if (!c || c->Align() != alNone) continue;
    TAnchors a = c->Anchors();
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    if (a.Contains(akRight)) (a.Contains(akLeft) ? w : l) += DX;
    if (a.Contains(akBottom)) (a.Contains(akTop) ? h : t) += DY;
    c->SetBounds(l, t, w, h);
  }
}

void TWinControl::Realign() {
  if (FAligning) return;
  TFlagGuard g(FAligning);
  AlignControls();
}

void TWinControl::AlignControls() {
  TRect r = ClientRect();
  auto place = [&](TAlign a) {
    for (TControl* c : FControls) {
      if (c->Align() != a || !c->Visible()) continue;
      switch (a) {
      case alTop:
        c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
        r.Top += c->Height();
        break;
      case alBottom:
        c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
        r.Bottom -= c->Height();
        break;
      case alLeft:
        c->SetBounds(r.Left, r.Top, c->Width(), r.Height());
        r.Left += c->Width();
        break;
      case alRight:
        c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height());
        r.Right -= c->Width();
        break;
      case alClient:
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        break;
      case alNone:
        break;
      }
    }
  };
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  Application().SetFocusedControl(this);
}

bool TWinControl::Focused() const {
  return Application().FocusedControl() == this;
}

bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return RootControl() && RootControl()->OwnSurface() != nullptr;
}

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
  auto& v = p->FControls;
  v.erase(std::find(v.begin(), v.end(), this));
  int i = 0;
  auto it = v.begin();
  for (; it != v.end() && i < Value; ++it)
    if (dynamic_cast<TWinControl*>(*it)) ++i;
  v.insert(it, this);
}

void TWinControl::SetCtl3D(bool Value) {
  FParentCtl3D = false;
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  Perform(CM_CTL3DCHANGED);
}

void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
  case WM_KEYDOWN:
    WMKeyDown(Message);
    break;
  case WM_KEYUP:
    WMKeyUp(Message);
    break;
  case WM_CHAR:
    WMChar(Message);
    break;
  case WM_SETFOCUS:
    WMSetFocus(Message);
    break;
  case WM_KILLFOCUS:
    WMKillFocus(Message);
    break;
  case WM_GETDLGCODE:
    WMGetDlgCode(Message);
    break;
  case CN_KEYUP:
    CNKeyUp(Message);
    break;
  case CM_CTL3DCHANGED:
    CMCtl3DChanged(Message);
    break;
  case CM_FONTCHANGED:
  case CM_COLORCHANGED: {
    TControl::Dispatch(Message);
    std::uint32_t notify =
        Message.Msg == CM_FONTCHANGED ? CM_PARENTFONTCHANGED : CM_PARENTCOLORCHANGED;
    std::vector<TControl*> kids = FControls;
    for (TControl* c : kids) c->Perform(notify);
    break;
  }
  default:
    TControl::Dispatch(Message);
    break;
  }
}

void TWinControl::WMKeyDown(TMessage& Message) {
  auto key = static_cast<std::uint16_t>(Message.WParam);
  KeyDown(key, TShiftState::FromBits(static_cast<std::uint64_t>(Message.LParam)));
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

void TWinControl::PaintTo(TCanvas&) {}

// ---- painting --------------------------------------------------------------------------------

/// The frame of a child window with WS_BORDER (one line) or WS_EX_CLIENTEDGE (a sunken
/// edge of two), drawn in window coordinates around R.
static void PaintNonClient(TCanvas& Buffer, const TRect& R, int Width) {
  auto edge = [&](const TRect& E, TColor TopLeft, TColor BottomRight) {
    Buffer.Brush().SetColor(TopLeft);
    Buffer.FillRect(Rect(E.Left, E.Top, E.Right, E.Top + 1));
    Buffer.FillRect(Rect(E.Left, E.Top, E.Left + 1, E.Bottom));
    Buffer.Brush().SetColor(BottomRight);
    Buffer.FillRect(Rect(E.Left, E.Bottom - 1, E.Right, E.Bottom));
    Buffer.FillRect(Rect(E.Right - 1, E.Top, E.Right, E.Bottom));
  };
  if (Width == 1) {
    edge(R, clWindowFrame, clWindowFrame);
    return;
  }
  edge(R, clBtnShadow, clBtnHighlight);
  TRect inner = R;
  InflateRect(inner, -1, -1);
  edge(inner, cl3DDkShadow, cl3DLight);
}

static void PaintTree(TControl* C, TCanvas& Buffer, const TRect& ClipWindow) {
  TRect wr;
  if (!IntersectRect(wr, C->WindowRect(), ClipWindow)) return;
  if (int b = NonClientOf(C)) {
    Buffer.ResetClip();
    Buffer.SetViewportOrg({0, 0});
    Buffer.SetClipRect(wr);
    PaintNonClient(Buffer, C->WindowBounds(), b);
  }
  if (!IntersectRect(wr, C->WindowClientRect(), ClipWindow)) return;
  TPoint o = C->WindowOrigin();
  Buffer.ResetClip();
  Buffer.SetViewportOrg(o);
  TRect local = wr;
  OffsetRect(local, -o.X, -o.Y);
  Buffer.SetClipRect(local);
  TControlRef self = C;
  C->PaintTo(Buffer);
  if (!self) return;
  if (auto* w = dynamic_cast<TWinControl*>(C)) {
    std::vector<TControl*> kids;
    for (int i = 0; i < w->ControlCount(); ++i) kids.push_back(w->Controls(i));
    std::vector<TControlRef> refs(kids.begin(), kids.end());
    for (auto& r : refs)
      if (TControl* k = r.Get(); k && k->Visible() && k->Parent() == w) PaintTree(k, Buffer, wr);
  }
}

void PresentSurface(TWindowSurface& S) {
  if (IsRectEmpty(S.Dirty) || !Application().HasBackend()) return;
  TRect d;
  IntersectRect(d, S.Dirty, Rect(0, 0, S.Buffer->Width(), S.Buffer->Height()));
  S.Dirty = {};
  if (IsRectEmpty(d)) return;
  Application().Backend().Present(S.Window, S.Buffer->Bits(), S.Buffer->Width(), S.Buffer->Height(),
                                  S.Buffer->Width(), d);
}

void PaintRoot(TWinControl* Root) {
  TWindowSurface* s = Root->OwnSurface();
  if (!s || !Root->Visible()) return;
  TRect clip;
  if (IntersectRect(clip, s->Invalid, Root->ClientRect())) {
    s->Invalid = {};
    TCanvas& buffer = s->Buffer->Canvas();
    {
      TCanvasState keep(buffer);
      PaintTree(Root, buffer, clip);
    }
    s->LastClip = clip;
    ++s->PaintCount;
    UnionRect(s->Dirty, s->Dirty, clip);
  } else {
    s->Invalid = {};
  }
  PresentSurface(*s);
}

// ---- TCustomControl ---------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
TCustomControl::~TCustomControl() = default;

TCanvas& TCustomControl::Canvas() {
  TWindowSurface* s = Surface();
  TDevice* device = nullptr;
  if (s) {
    device = &s->Buffer->Canvas().Device();
  } else {
    if (!FScratch) FScratch = std::make_unique<TBitmap>(1, 1);
    device = &FScratch->Canvas().Device();
  }
  if (!FCanvas || &FCanvas->Device() != device) {
    auto c = std::make_unique<TCanvas>(*device);
    c->Font().Assign(Font());
    c->Brush().SetColor(Color());
    FCanvas = std::move(c);
  }
  if (!FInPaint && s) {
    // Outside Paint: straight into the back buffer, shown at the end of the message.
    TPoint o = WindowOrigin();
    TRect wr = WindowClientRect();
    FCanvas->ResetClip();
    FCanvas->SetViewportOrg(o);
    TRect local = wr;
    OffsetRect(local, -o.X, -o.Y);
    FCanvas->SetClipRect(local);
    UnionRect(s->Dirty, s->Dirty, wr);
  }
  return *FCanvas;
}

void TCustomControl::PaintTo(TCanvas& Buffer) {
  TControlRef self = this;
  FInPaint = true;
  FControlState += csPainting;
  // A handler inside Paint may free the control: only a living one is reset.
  TScopeExit done([&] {
    if (!self) return;
    FInPaint = false;
    FControlState -= csPainting;
  });
  TCanvas& c = Canvas();
  c.SetViewportOrg(Buffer.ViewportOrg());
  c.SetClipRect(Buffer.ClipRect());
  c.Font().Assign(Font());
  c.Brush().SetColor(Color());
  c.Brush().SetStyle(bsSolid);
  c.Pen().SetMode(pmCopy);
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  Perform(WM_ERASEBKGND, reinterpret_cast<std::intptr_t>(&c));
  if (!self) return;
  Paint();
}

void TCustomControl::Paint() {
  if (OnPaint) OnPaint(this);
}

} // namespace korva::host
