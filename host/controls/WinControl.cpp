// Windowed controls: their children, handle, frame, layout (alignment and anchors).
#include "host/controls/Controls.h"

#include "host/controls/Forms.h"
#include "host/core/Guard.h"
#include "host/graphics/Bitmap.h"

#include <algorithm>
#include <vector>

namespace korva::host {

// ---- TWinControl ----------------------------------------------------------------------------

static std::uint64_t NextChildHandle() {
  // Only child controls draw handles from this counter. The first one is 0x10001, so 0 stays free
  // to mean "no handle".
  static std::uint64_t next = 0x10000;
  return ++next;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Children leave the tree as they go, so the list shrinks from the end.
  while (!FControls.empty()) FreeOwned(FControls.back());
  DestroyHandle();
}

// P is in this control's client coordinates. Children are tried from last to first, so the later
// of two overlapping siblings wins. A hidden child, or a disabled one without AllowDisabled, lets
// the point fall through to a sibling beneath it.
TControl* TWinControl::ControlAtPos(TPoint P, bool AllowDisabled) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!c->Visible() || (!c->Enabled() && !AllowDisabled)) continue;
    if (!PtInRect(c->BoundsRect(), P)) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      int b = w->NonClientWidth();
      // The child's own children are placed inside its frame, so the frame comes off too: with
      // Left 10 and a 2-pixel frame, X 15 becomes 3.
      TControl* deeper = w->ControlAtPos({P.X - c->Left() - b, P.Y - c->Top() - b}, AllowDisabled);
      return deeper ? deeper : c;
    }
    return c;
  }
  return nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
  FControls.push_back(AControl);
  // If this control has no handle yet, the child waits: CreateHandle makes the handles of all
  // children later.
  if (auto* w = dynamic_cast<TWinControl*>(AControl))
    if (HandleAllocated() && !w->HandleAllocated()) w->CreateHandle();
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto it = std::find(FControls.begin(), FControls.end(), AControl);
  if (it == FControls.end()) return;
  InvalidateRect(AControl->BoundsRect());
  FControls.erase(it);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) w->DestroyHandle();
  // Only an aligned control took room from its siblings, so only then is there space to hand out
  // again.
  if (AControl->Align() != alNone) Realign();
}

void TWinControl::SetParent(TWinControl* AParent) {
  // FSurface exists only for a control created without a parent; a child that moves to another
  // parent skips this.
  if (AParent && FSurface) DestroyHandle(); // a window becomes a child
  TControl::SetParent(AParent);
}

int TWinControl::NonClientWidth() const {
  if (!Parent()) return 0;
  // FParams is filled by CreateHandle, so these are the styles of the last creation. The client
  // edge wins over a plain border.
  if (FParams.ExStyle & WS_EX_CLIENTEDGE) return 2;
  return (FParams.Style & WS_BORDER) ? 1 : 0;
}

TRect TWinControl::ClientRect() const {
  int b = NonClientWidth();
  // A width of 100 with a 2-pixel frame gives 96; a width of 3 gives 0, not -1.
  return Rect(0, 0, std::max(Width() - 2 * b, 0), std::max(Height() - 2 * b, 0));
}

std::uint64_t TWinControl::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  // Handlers run by Resize or by a child's creation may free this control, so members are touched
  // afterwards only while this reference still holds.
  TControlRef self = this;
  FControlState += csCreating;
  TScopeExit done([&] {
    if (self) FControlState -= csCreating;
  });
  // Starts from blank parameters, so nothing of an earlier window is carried over.
  FParams = TCreateParams{};
  CreateParams(FParams);
  CreateWnd();
  // The new window's first size message, before its children are made.
  if (!ComponentState().Contains(csLoading)) Resize();
  if (!self) return;
  // Works on a copy because handlers may change FControls. The Parent check skips children that
  // have moved away, and those that already have a handle return at once.
  std::vector<TControlRef> kids(FControls.begin(), FControls.end());
  for (TControlRef& k : kids)
    if (auto* w = dynamic_cast<TWinControl*>(k.Get()); w && w->Parent() == this)
      w->CreateHandle();
}

void TWinControl::DestroyHandle() {
  for (TControl* c : FControls)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  if (FHandle) DestroyWnd();
}

void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  // Measured before the old FParams are replaced: at width 100, going from a border to a client
  // edge shrinks the client width from 98 to 96.
  TRect before = ClientRect();
  TControlRef self = this;
  DestroyHandle();
  CreateHandle(); // the new window's size message raises Resize
  if (!self) return;
  Invalidate();
  // A frame that came or went changes the client area: aligned children follow.
  if (ClientRect() != before) Realign();
}

void TWinControl::Loaded() {
  TControl::Loaded();
  ApplyLoadedTabOrder();
  // The size message a window read from a form file did not get while it was read.
  if (HandleAllocated()) Resize();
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
    // A child gets a number but no backend window and no surface of its own.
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
  // Shown last, when the surface and the registration are already in place for the first events.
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
  // Negative sizes become 0 before the constraints apply. The comparison below uses the clamped
  // size, so a request that clamps to the present bounds does nothing.
  AWidth = Constraints().ClampWidth(std::max(AWidth, 0));
  AHeight = Constraints().ClampHeight(std::max(AHeight, 0));
  if (BoundsRect() == Bounds(ALeft, ATop, AWidth, AHeight)) return;
  TControlRef self = this;
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (self && FSurface) {
    // Bounds that arrive with FBoundsFromSystem set are not sent back to the backend.
    if (!FBoundsFromSystem) Application().Backend().SetWindowBounds(FSurface->Window, BoundsRect());
    // A mere move keeps the buffer and its pixels; a new size makes the whole client area invalid.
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
    // Aligned children get their place from AlignControls, and a child freed by an earlier
    // sibling's handler reads as null.
    if (!c || c->Align() != alNone) continue;
    TAnchors a = c->Anchors();
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    // With DX 50, a child at left 10 and width 80 moves to left 60 if anchored right only, and
    // grows to width 130 if anchored on both sides. Without akRight it stays.
    if (a.Contains(akRight)) (a.Contains(akLeft) ? w : l) += DX;
    if (a.Contains(akBottom)) (a.Contains(akTop) ? h : t) += DY;
    c->SetBounds(l, t, w, h);
  }
}

void TWinControl::Realign() {
  // A call that comes in while the children are being placed is dropped.
  if (FAligning) return;
  TFlagGuard g(FAligning);
  AlignControls();
}

void TWinControl::AlignControls() {
  // r is the area still free. In a 200x100 client, a top child of height 20 and then a left child
  // of width 50 leave 150x80 at (50, 20) for alClient.
  TRect r = ClientRect();
  auto place = [&](TAlign a) {
    for (TControl* c : FControls) {
      if (c->Align() != a || !c->Visible()) continue;
      switch (a) {
      case alTop:
        c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
        // The height is read again after SetBounds, since constraints may have changed it.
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
        // r is not reduced here, so several alClient children cover the same area.
        c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        break;
      case alNone:
        break;
      }
    }
  };
  // The order decides the corners: top and bottom children span the full width, left and right
  // ones fit between them, and alClient takes the rest.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
}

void TWinControl::SetCtl3D(bool Value) {
  // Setting the value ends following the parent even when the value stays the same, so this comes
  // before the comparison.
  FParentCtl3D = false;
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  Perform(CM_CTL3DCHANGED);
}

} // namespace korva::host
