// The control tree: geometry, state, fonts and colours, messages, window parameters and
// the paint cycle with its clip rectangles.
#include "tests/support/Fixture.h"

#include "host/core/Exception.h"
#include "host/graphics/Bitmap.h"
#include "host/graphics/Canvas.h"

#include <vector>

namespace korva::host::test {
namespace {

/// A custom control that fills itself with one colour and records each paint's clip.
class TProbe : public TCustomControl {
public:
  explicit TProbe(TComponent* AOwner) : TCustomControl(AOwner) {}
  std::vector<TRect> Clips;
  TColor Fill = clRed;
  std::vector<std::uint32_t> Seen;
  int Unknown = 0;

protected:
  void Paint() override {
    Clips.push_back(Canvas().ClipRect());
    Canvas().Brush().SetColor(Fill);
    Canvas().FillRect(ClientRect());
  }
  void WndProc(TMessage& M) override {
    Seen.push_back(M.Msg);
    TCustomControl::WndProc(M);
  }
  void DefaultHandler(TMessage& M) override {
    if (M.Msg == WM_USER + 7) {
      ++Unknown;
      M.Result = 42;
      return;
    }
    TCustomControl::DefaultHandler(M);
  }
};

using ControlTree = ControlsTest;

/// A new child of class T on Parent at (X, Y), W x H.
template <class T> T* NewChild(TWinControl* Parent, int X, int Y, int W, int H) {
  auto* c = new T(Parent);
  c->SetBounds(X, Y, W, H);
  c->SetParent(Parent);
  return c;
}

TEST_F(ControlTree, GeometryAndCoordinateConversions) {
  TForm* f = NewForm(100, 50, 300, 200);
  auto* panel = new TProbe(f);
  panel->SetParent(f);
  panel->SetBounds(10, 20, 150, 100);
  auto* inner = new TProbe(f);
  inner->SetParent(panel);
  inner->SetBounds(5, 6, 40, 30);
  EXPECT_EQ(inner->ClientRect(), Rect(0, 0, 40, 30));
  EXPECT_EQ(inner->ClientOrigin(), Point(115, 76));
  EXPECT_EQ(inner->ClientToScreen({1, 2}), Point(116, 78));
  EXPECT_EQ(inner->ScreenToClient({116, 78}), Point(1, 2));
  EXPECT_EQ(f->ControlAtPos({16, 27}), inner);
  EXPECT_EQ(f->ControlAtPos({12, 22}), panel);
  inner->SetWidth(-5);
  EXPECT_EQ(inner->Width(), 0);
  EXPECT_THROW(panel->SetParent(inner), EInvalidOperation);
}

TEST_F(ControlTree, FullInvalidatePaintsWithTheClientRectAsClip) {
  TForm* f = NewForm();
  auto* p = new TProbe(f);
  p->SetBounds(10, 10, 80, 60);
  p->SetParent(f);
  Pump();
  ASSERT_FALSE(p->Clips.empty());
  EXPECT_EQ(p->Clips.back(), Rect(0, 0, 80, 60));
  auto shot = B->Capture();
  EXPECT_EQ(shot->Pixel(100 + 10, 100 + 10), 0xFF0000u); // clRed as 0x00RRGGBB
  EXPECT_EQ(shot->Pixel(100 + 89, 100 + 69), 0xFF0000u);
  EXPECT_NE(shot->Pixel(100 + 90, 100 + 70), 0xFF0000u);

  p->Clips.clear();
  p->InvalidateRect(Rect(5, 5, 20, 15));
  p->Update();
  ASSERT_EQ(p->Clips.size(), 1u);
  EXPECT_EQ(p->Clips[0], Rect(5, 5, 20, 15));

  // An exposed strip of the window (a hint window that was over it goes away) is shown
  // again from the back buffer: nothing paints.
  p->Clips.clear();
  B->Expose(f->Handle(), Rect(0, 30, 300, 40));
  Pump();
  EXPECT_TRUE(p->Clips.empty());
}

TEST_F(ControlTree, UpdatePaintsOnlyTheControlsPartOfWhatIsInvalid) {
  TForm* f = NewForm();
  auto* left = NewChild<TProbe>(f, 10, 10, 80, 60);
  auto* right = NewChild<TProbe>(f, 150, 10, 80, 60);
  Pump();
  left->Clips.clear();
  right->Clips.clear();
  left->Invalidate();
  right->Invalidate();
  left->Update();
  ASSERT_EQ(left->Clips.size(), 1u);
  EXPECT_EQ(left->Clips[0], Rect(0, 0, 80, 60));
  EXPECT_TRUE(right->Clips.empty());
  Pump();
  ASSERT_FALSE(right->Clips.empty());
  EXPECT_EQ(right->Clips.back(), Rect(0, 0, 80, 60));

  // All that was invalid painted, nothing is left for the next cycle.
  left->Clips.clear();
  right->Clips.clear();
  left->Invalidate();
  left->Update();
  Pump();
  EXPECT_EQ(left->Clips.size(), 1u);
  EXPECT_TRUE(right->Clips.empty());
}

TEST_F(ControlTree, HiddenAndDisabledControls) {
  TForm* f = NewForm();
  auto* p = new TProbe(f);
  p->SetBounds(0, 0, 50, 50);
  p->SetParent(f);
  Pump();
  EXPECT_TRUE(p->Showing());
  p->Hide();
  Pump();
  EXPECT_FALSE(p->Showing());
  EXPECT_NE(B->Capture()->Pixel(110, 110), 0xFF0000u);
  EXPECT_EQ(f->ControlAtPos({10, 10}), nullptr);
  p->Show();
  p->SetEnabled(false);
  EXPECT_EQ(f->ControlAtPos({10, 10}), nullptr);
  EXPECT_EQ(f->ControlAtPos({10, 10}, true), p);
  EXPECT_FALSE(p->CanFocus());
  EXPECT_THROW(p->SetFocus(), EInvalidOperation);
}

TEST_F(ControlTree, FontFollowsTheParentUntilSetOwnColourDoesNot) {
  TForm* f = NewForm();
  auto* a = new TProbe(f);
  a->SetParent(f);
  f->Font()->SetSize(14);
  EXPECT_EQ(a->Font()->Size(), 14);
  EXPECT_TRUE(a->ParentFont());
  a->Font()->SetName("DejaVu Serif");
  EXPECT_FALSE(a->ParentFont());
  f->Font()->SetSize(20);
  EXPECT_EQ(a->Font()->Size(), 14);
  a->SetParentFont(true);
  EXPECT_EQ(a->Font()->Size(), 20);

  f->SetColor(clYellow);
  EXPECT_NE(a->Color(), clYellow);
  a->SetParentColor(true);
  EXPECT_EQ(a->Color(), clYellow);
  f->SetColor(clAqua);
  EXPECT_EQ(a->Color(), clAqua);
  a->SetColor(clLime);
  EXPECT_FALSE(a->ParentColor());
}

TEST_F(ControlTree, PerformRoutesByNumberAndUnknownNumbersReachTheDefaultHandler) {
  TForm* f = NewForm();
  auto* p = new TProbe(f);
  p->SetParent(f);
  EXPECT_EQ(p->Perform(WM_USER + 7), 42);
  EXPECT_EQ(p->Unknown, 1);
  EXPECT_EQ(p->Perform(0x7FFF), 0); // nobody knows it
  EXPECT_EQ(p->Perform(WM_NCHITTEST), HTCLIENT);
  EXPECT_EQ(p->Perform(WM_GETDLGCODE), 0);
  // The request-refresh number is the reflected key-up: a plain control answers it with 0.
  EXPECT_EQ(CN_KEYUP, 0xBD01u);
  EXPECT_EQ(p->Perform(CN_KEYUP, 0), 0);
  p->Seen.clear();
  p->SetEnabled(false);
  p->Font()->SetSize(12);
  EXPECT_EQ(p->Seen, (std::vector<std::uint32_t>{CM_ENABLEDCHANGED, CM_FONTCHANGED}));
}

class TBordered : public TProbe {
public:
  using TProbe::TProbe;
  bool Border = true;
  bool ClientEdge = false;
  int Resizes = 0;

protected:
  void CreateParams(TCreateParams& P) override {
    TProbe::CreateParams(P);
    if (Border) P.Style |= WS_BORDER;
    if (ClientEdge) P.ExStyle |= WS_EX_CLIENTEDGE;
    P.Style |= WS_CLIPCHILDREN;
  }
  void Resize() override {
    ++Resizes;
    TProbe::Resize();
  }
};

TEST_F(ControlTree, WindowFramesFromTheStyleBitsSurroundASmallerClientArea) {
  TForm* f = NewForm(100, 100, 300, 200);
  auto* c = new TBordered(f);
  c->SetBounds(10, 10, 60, 40);
  c->SetParent(f);
  auto* kid = new TProbe(f);
  kid->SetBounds(0, 0, 5, 5);
  kid->SetParent(c);
  Pump();
  EXPECT_EQ(c->NonClientWidth(), 1);
  EXPECT_EQ(c->ClientRect(), Rect(0, 0, 58, 38));
  EXPECT_EQ(c->ClientOrigin(), Point(111, 111));
  EXPECT_EQ(kid->ClientOrigin(), Point(111, 111));
  EXPECT_EQ(c->Clips.back(), Rect(0, 0, 58, 38)); // a full invalidate: the client area
  auto shot = B->Capture();
  EXPECT_EQ(shot->Pixel(110, 110), 0x000000u); // the line, in clWindowFrame
  EXPECT_EQ(shot->Pixel(169, 149), 0x000000u);
  EXPECT_EQ(shot->Pixel(112, 140), 0xFF0000u); // the client area, painted red
  EXPECT_EQ(f->ControlAtPos({11, 11}), kid);

  c->Border = false;
  c->ClientEdge = true;
  int resizes = c->Resizes;
  c->RecreateWnd();
  Pump();
  EXPECT_EQ(c->NonClientWidth(), 2);
  EXPECT_EQ(c->ClientRect(), Rect(0, 0, 56, 36));
  EXPECT_EQ(c->Resizes, resizes + 1);
  shot = B->Capture();
  EXPECT_EQ(shot->Pixel(110, 110), 0x808080u); // clBtnShadow outside
  EXPECT_EQ(shot->Pixel(111, 111), 0x404040u); // cl3DDkShadow inside
  EXPECT_EQ(shot->Pixel(169, 149), 0xFFFFFFu); // clBtnHighlight at the bottom right
  EXPECT_EQ(shot->Pixel(112, 112), 0xFF0000u);
}

TEST_F(ControlTree, CreateParamsAndRecreateWnd) {
  TForm* f = NewForm();
  auto* c = new TBordered(f);
  c->SetParent(f);
  EXPECT_TRUE(c->HandleAllocated());
  std::uint64_t first = c->Handle();
  EXPECT_TRUE(c->WindowParams().Style & WS_CHILD);
  EXPECT_TRUE(c->WindowParams().Style & WS_BORDER);
  EXPECT_TRUE(c->WindowParams().Style & WS_CLIPCHILDREN);
  EXPECT_TRUE(c->WindowParams().WindowClassStyle & CS_DBLCLKS);
  c->Border = false;
  c->RecreateWnd();
  EXPECT_NE(c->Handle(), first);
  EXPECT_FALSE(c->WindowParams().Style & WS_BORDER);
  EXPECT_TRUE(f->WindowParams().Style & WS_CAPTION);
  f->SetCaption("Planner");
  EXPECT_EQ(B->Window(f->Handle())->Caption, "Planner");
  EXPECT_FALSE(f->WindowParams().Style & WS_CHILD);
}

TEST_F(ControlTree, ControlStyleOpaqueAndEraseBackground) {
  TForm* f = NewForm();
  f->SetColor(clBlue);
  auto* c = new TProbe(f);
  c->SetBounds(0, 0, 10, 10);
  c->SetParent(f);
  c->SetControlStyle(c->ControlStyle() + csOpaque);
  EXPECT_TRUE(c->ControlStyle().Contains(csOpaque));
  EXPECT_TRUE(c->ControlStyle().Contains(csCaptureMouse));
  Pump();
  auto shot = B->Capture();
  EXPECT_EQ(shot->Pixel(150, 150), 0x0000FFu); // the form's background, erased in clBlue
}

/// A control that erases nothing and, before it fills itself, notes the pixel it finds
/// under its top-left corner: what its parent left there.
class TUnderProbe : public TProbe {
public:
  using TProbe::TProbe;
  TColor Under = clNone;

protected:
  void WMEraseBkgnd(TMessage& Message) override { Message.Result = 1; }
  void Paint() override {
    Under = Canvas().Pixels(0, 0);
    TProbe::Paint();
  }
};

TEST_F(ControlTree, AParentErasesAroundItsOpaqueChildrenOnly) {
  TForm* f = NewForm();
  auto* opaque = NewChild<TUnderProbe>(f, 10, 10, 40, 30);
  opaque->SetControlStyle(opaque->ControlStyle() + csOpaque);
  auto* plain = NewChild<TUnderProbe>(f, 60, 10, 40, 30);
  Pump();
  f->SetColor(clYellow);
  opaque->Fill = clGreen;
  plain->Fill = clGreen;
  f->Invalidate();
  Pump();
  // Under the opaque child the last picture is left as it was; under the other the form
  // erased in its new colour.
  EXPECT_EQ(opaque->Under, clRed);
  EXPECT_EQ(plain->Under, clYellow);
  auto shot = B->Capture();
  EXPECT_EQ(shot->Pixel(100 + 5, 100 + 5), 0xFFFF00u);   // the form, around them
  EXPECT_EQ(shot->Pixel(100 + 55, 100 + 25), 0xFFFF00u); // between them
  EXPECT_EQ(shot->Pixel(100 + 10, 100 + 10), 0x008000u); // both painted themselves
  EXPECT_EQ(shot->Pixel(100 + 99, 100 + 39), 0x008000u);
}

TEST_F(ControlTree, AnchorsAlignAndConstraintsOnResize) {
  TForm* f = NewForm(0, 0, 300, 200);
  auto* stretch = new TProbe(f);
  stretch->SetBounds(10, 10, 100, 50);
  stretch->SetAnchors({akLeft, akTop, akRight});
  stretch->SetParent(f);
  auto* corner = new TProbe(f);
  corner->SetBounds(250, 150, 40, 40);
  corner->SetAnchors({akRight, akBottom});
  corner->SetParent(f);
  auto* fixed = new TProbe(f);
  fixed->SetBounds(10, 100, 20, 20);
  fixed->SetParent(f);
  auto* bottom = new TProbe(f);
  bottom->SetHeight(15);
  bottom->SetAlign(alBottom);
  bottom->SetParent(f);
  f->SetBounds(0, 0, 350, 260);
  EXPECT_EQ(stretch->BoundsRect(), Rect(10, 10, 160, 60));
  EXPECT_EQ(corner->BoundsRect(), Rect(300, 210, 340, 250));
  EXPECT_EQ(fixed->BoundsRect(), Rect(10, 100, 30, 120));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 245, 350, 260));

  fixed->Constraints().SetMaxWidth(15);
  EXPECT_EQ(fixed->Width(), 15);
  fixed->Constraints().SetMinHeight(30);
  fixed->SetHeight(5);
  EXPECT_EQ(fixed->Height(), 30);
}

TEST_F(ControlTree, ShowHintFollowsTheParentUntilSet) {
  TForm* f = NewForm();
  auto* c = new TProbe(f);
  c->SetParent(f);
  EXPECT_FALSE(c->ShowHint());
  f->SetShowHint(true);
  EXPECT_TRUE(c->ShowHint());
  c->SetShowHint(false);
  EXPECT_FALSE(c->ParentShowHint());
  EXPECT_FALSE(c->ShowHint());
}

// Sizes itself in its constructor before it makes the bar that its Resize arranges, as a
// grid does with its scroll bars.
class TArranging : public TCustomControl {
public:
  explicit TArranging(TComponent* AOwner) : TCustomControl(AOwner) {
    SetWidth(400);
    SetHeight(300);
    Bar = new TProbe(this);
    Bar->SetParent(this);
  }
  TProbe* Bar;
  int Resizes = 0;

protected:
  void Resize() override {
    ++Resizes;
    Bar->SetBounds(0, ClientHeight() - 16, ClientWidth(), 16);
    TCustomControl::Resize();
  }
};

TEST_F(ControlTree, ResizeComesFromTheWindowOnly) {
  auto* c = new TArranging(nullptr);
  EXPECT_EQ(c->Resizes, 0) << "no window yet";
  c->SetWidth(410);
  EXPECT_EQ(c->Resizes, 0);
  TForm* f = NewForm();
  c->SetParent(f); // the window is made: its first size message
  EXPECT_EQ(c->Resizes, 1);
  EXPECT_EQ(c->Bar->BoundsRect(), Rect(0, 284, 410, 300));
  c->SetBounds(5, 5, 410, 300);
  EXPECT_EQ(c->Resizes, 1) << "moved, not resized";
  c->SetHeight(200);
  EXPECT_EQ(c->Resizes, 2);
  EXPECT_EQ(c->Bar->Top(), 184);
  c->RecreateWnd();
  EXPECT_EQ(c->Resizes, 3);
}

TEST_F(ControlTree, DestroyingAParentFreesItsChildrenAsFreeDoes) {
  // A child runs its own BeforeDestruction while whole, whether it is owned or parented.
  struct TLastWord : TProbe {
    using TProbe::TProbe;
    void BeforeDestruction() override {
      TProbe::BeforeDestruction();
      ++*Words;
    }
    int* Words = nullptr;
  };
  int words = 0;
  auto* f = Application().CreateForm<TForm>();
  auto* a = new TLastWord(nullptr);
  auto* b = new TLastWord(f);
  for (TLastWord* c : {a, b}) {
    c->Words = &words;
    c->SetParent(f);
  }
  TControlRef ref = a;
  delete f;
  EXPECT_FALSE(ref);
  EXPECT_EQ(words, 2);
}

} // namespace
} // namespace korva::host::test
