// The control tree: size limits, weak references, and a control's place, size, state and
// look (what its properties hold and whom a change notifies).
#include "host/controls/Controls.h"

#include "host/controls/Controls_p.h"
#include "host/controls/Forms.h"
#include "host/core/Exception.h"
#include "host/core/Guard.h"
#include "host/graphics/Canvas.h"

#include <algorithm>

namespace korva::host {

// ---- TSizeConstraints ----------------------------------------------------------------------

void TSizeConstraints::SetMinWidth(int Value) {
  // A negative limit is stored as 0 and so means no limit; the comparison comes after this, so -5
  // on an unset limit changes nothing.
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

// The minimum is applied last and therefore wins: with a minimum of 100 and a maximum of 50, a
// width of 80 becomes 50 and then 100.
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
  // The fields are copied directly rather than through the setters, so the control is resized
  // once, with all four limits in place. FControl stays as it is.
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
  // Passes the present bounds through SetBounds, which clamps them; a size that already fits
  // returns there early. Loosening a limit does not bring back an earlier size.
  FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
}

// ---- TControlRef ---------------------------------------------------------------------------

TControlRef::TControlRef(TControl* Control) {
  // All references to a control share its one cell, so the single null written by its destructor
  // reaches every one of them.
  if (Control) FCell = Control->FCell;
}

// ---- TControl --------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), FConstraints(std::make_unique<TSizeConstraints>(this)),
      FFont(std::make_unique<TFont>()), FCell(std::make_shared<TControl*>(this)) {
  FFont->OnChange = [this](TObject* s) { FontChanged(s); };
}

TControl::~TControl() {
  // The cell is cleared last, so weak references still resolve during these calls. The derived
  // parts are already gone by then: virtual calls reach only TControl's own versions.
  DragManagerDestroying(this);
  Application().ControlDestroying(this);
  if (FParent) FParent->RemoveControl(this);
  FParent = nullptr;
  *FCell = nullptr;
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot be its own parent");
  // A loop in the parent chain would keep walks such as RootControl and WindowOrigin from ending.
  // Both checks throw before anything is changed, so a refused parent leaves the control where it
  // was.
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
  // Clamping precedes the comparison: asking for 30 on a control already at its minimum width of
  // 50 is no change.
  AWidth = FConstraints->ClampWidth(std::max(AWidth, 0));
  AHeight = FConstraints->ClampHeight(std::max(AHeight, 0));
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  bool resized = AWidth != FWidth || AHeight != FHeight;
  // Read before the fields change, since the growth of the client area is what moves anchored
  // children: from 200 to 260 wide gives them a DX of 60.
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
      // Laying out the children can resize them and run their handlers, which may free this
      // control.
      if (!self) return;
      // The size message comes from a window: none before the handle exists (a
      // constructor sizing the control), none while a form file is read (Loaded sends it).
      if (w->HandleAllocated() && !ComponentState().Contains(csLoading)) Resize();
      if (!self) return;
    }
  }
  if (FParent && FAlign != alNone) FParent->Realign();
}

int NonClientOf(const TControl* C) {
  auto* w = dynamic_cast<const TWinControl*>(C);
  return w ? w->NonClientWidth() : 0;
}

// Adds up offsets from the root, whose Left and Top are its screen position. A child at (10, 20)
// with a frame of 2 in a form at (100, 50) gives (112, 72).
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
  // Runs for alNone too, so that the siblings can take the room given up.
  if (FParent) FParent->Realign();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  VisibleChanging();
  // Invalidate does nothing on a hidden control, so hiding marks the area before FVisible drops
  // and showing marks it after FVisible is set.
  if (!Value) Invalidate(); // while it still covers its area
  FVisible = Value;
  if (FParent) FParent->InvalidateRect(BoundsRect());
  TControlRef self = this;
  if (!Value) Application().DefocusControl(this);
  // Losing the focus, like the message below, can run handlers that free the control.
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
  // Cleared before the comparison, so that setting the colour it already has still ends the
  // following of the parent.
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
  // Stored directly, because SetColor would clear FParentColor and end the following.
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
  // Assign triggers FontChanged, which must see this flag; otherwise the first font taken from the
  // parent would clear FParentFont.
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

TWinControl* TControl::RootControl() const {
  const TControl* c = this;
  while (c->FParent) c = c->FParent;
  // Null when the topmost control is not a windowed one, so callers must check, as Surface does.
  return const_cast<TWinControl*>(dynamic_cast<const TWinControl*>(c));
}

TWindowSurface* TControl::Surface() const {
  TWinControl* r = RootControl();
  return r ? r->OwnSurface() : nullptr;
}

// Same walk as ClientOrigin, but the root counts as (0, 0), which gives window coordinates instead
// of screen ones.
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

TRect TControl::VisibleClientRect() const {
  TRect r = WindowClientRect();
  // Returns before the shift, which would give an empty rectangle a meaningless position.
  // Otherwise, a control 100 wide at Left -30 in its window yields 30 to 100.
  if (IsRectEmpty(r)) return {};
  TPoint o = WindowOrigin();
  OffsetRect(r, -o.X, -o.Y);
  return r;
}

// Cuts the bounds by each ancestor in turn: 50 wide at Left 80 in a root 100 wide leaves 80 to
// 100. Only position counts here; FVisible is not consulted.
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

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

} // namespace korva::host
