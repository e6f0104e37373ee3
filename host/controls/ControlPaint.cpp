// Invalidation and painting: marking parts of a window, painting the control tree into
// the window's back buffer and showing it, and the canvas of a custom control.
#include "host/controls/Controls.h"

#include "host/controls/Controls_p.h"
#include "host/controls/Forms.h"
#include "host/core/Guard.h"
#include "host/graphics/Bitmap.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/RasterDevice.h"

namespace korva::host {

/// Erases the clip of Canvas, leaving out the client areas of the visible children that
/// paint every pixel of their own (csOpaque): they are painted over at once, and a grid
/// filling its form would otherwise cost a whole window's fill more on every repaint.
static void EraseAroundOpaqueChildren(TControl& Self, TCanvas& Canvas) {
  std::vector<TRect> covered;
  if (auto* w = dynamic_cast<TWinControl*>(&Self)) {
    const TPoint o = Self.WindowOrigin();
    for (int i = 0; i < w->ControlCount(); ++i) {
      TControl* k = w->Controls(i);
      if (!k->Visible() || !k->ControlStyle().Contains(csOpaque)) continue;
      TRect r = k->WindowClientRect();
      OffsetRect(r, -o.X, -o.Y);
      covered.push_back(r);
    }
  }
  FillRectAround(Canvas, Canvas.ClipRect(), covered);
}

void TControl::WMEraseBkgnd(TMessage& Message) {
  auto* canvas = reinterpret_cast<TCanvas*>(Message.WParam);
  if (canvas) {
    canvas->Brush().SetColor(FColor);
    EraseAroundOpaqueChildren(*this, *canvas);
  }
  Message.Result = 1;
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
  // This control's part of what is invalid paints now; the rest waits for the next paint
  // cycle, so that a child redrawn at once does not repaint its whole window.
  const TRect mine = WindowRect();
  if (TWinControl* r = RootControl()) PaintRoot(r, &mine);
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::PaintTo(TCanvas&) {}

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
  // What was drawn on the buffer outside a paint cycle (a control's canvas outside
  // Paint) is shown with what was painted.
  if (auto* device = dynamic_cast<TRasterDevice*>(&S.Buffer->Canvas().Device()))
    UnionRect(S.Dirty, S.Dirty, device->TakeDrawn());
  if (IsRectEmpty(S.Dirty) || !Application().HasBackend()) return;
  TRect d;
  IntersectRect(d, S.Dirty, Rect(0, 0, S.Buffer->Width(), S.Buffer->Height()));
  S.Dirty = {};
  if (IsRectEmpty(d)) return;
  Application().Backend().Present(S.Window, S.Buffer->Bits(), S.Buffer->Width(), S.Buffer->Height(),
                                  S.Buffer->Width(), d);
}

void PaintRoot(TWinControl* Root, const TRect* Within) {
  TWindowSurface* s = Root->OwnSurface();
  if (!s || !Root->Visible()) return;
  TRect invalid, clip;
  if (IntersectRect(invalid, s->Invalid, Root->ClientRect()) &&
      IntersectRect(clip, invalid, Within ? *Within : invalid)) {
    // What is left of a part painted stays invalid whole: split, it would give a control
    // that spans both a partial repaint instead of the full one it waits for.
    if (clip == invalid) s->Invalid = {};
    TCanvas& buffer = s->Buffer->Canvas();
    {
      TCanvasState keep(buffer);
      PaintTree(Root, buffer, clip);
    }
    s->LastClip = clip;
    ++s->PaintCount;
    UnionRect(s->Dirty, s->Dirty, clip);
  } else if (IsRectEmpty(invalid)) {
    s->Invalid = {}; // nothing of it inside the window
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
    // Outside Paint: straight into the back buffer, shown at the end of the message
    // (only what was drawn: a canvas read to measure text shows nothing again). As in a
    // window with clipped children, child windows are left out.
    TPoint o = WindowOrigin();
    TRect wr = WindowClientRect();
    FCanvas->ResetClip();
    FCanvas->SetViewportOrg(o);
    TRect local = wr;
    OffsetRect(local, -o.X, -o.Y);
    FCanvas->SetClipRect(local);
    if (WindowParams().Style & WS_CLIPCHILDREN)
      for (TControl* c : FControls)
        if (c->Visible() && dynamic_cast<TWinControl*>(c))
          FCanvas->ExcludeClipRect(c->BoundsRect());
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

void TCustomControl::CMFontChanged(TMessage& Message) {
  if (FCanvas) FCanvas->Font().Assign(Font());
  TWinControl::CMFontChanged(Message);
}

void DrawEdgeRing(TCanvas& C, const TRect& R, TColor TopLeft, TColor BottomRight) {
  C.Pen().SetColor(TopLeft);
  C.MoveTo(R.Left, R.Bottom - 1);
  C.LineTo(R.Left, R.Top);
  C.LineTo(R.Right - 1, R.Top);
  C.Pen().SetColor(BottomRight);
  C.LineTo(R.Right - 1, R.Bottom - 1);
  C.LineTo(R.Left - 1, R.Bottom - 1);
}

} // namespace korva::host
