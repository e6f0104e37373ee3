// Drawing on a control's canvas outside Paint (outlines drawn twice to erase them), and
// the paint clip of a control that lies partly outside its parent.
#include "tests/support/Fixture.h"

#include "host/controls/StdCtrls.h"
#include "host/core/Exception.h"
#include "host/graphics/Bitmap.h"
#include "host/graphics/Canvas.h"

#include <functional>
#include <memory>
#include <vector>

namespace korva::host::test {
namespace {

/// Paints itself white and keeps a scroll bar along its right edge, as a grid does; its
/// window clips its children.
class TSheet : public TCustomControl {
public:
  explicit TSheet(TComponent* AOwner) : TCustomControl(AOwner) {
    Bar = new TScrollBar(this);
    Bar->SetKind(sbVertical);
    Bar->SetParent(this);
  }
  /// An XOR outline of R; drawn again, it is gone.
  void Outline(const TRect& R) {
    TCanvas& c = Canvas();
    TCanvasState keep(c);
    c.Pen().SetMode(pmXor);
    c.Pen().SetColor(clWhite);
    c.Brush().SetStyle(bsClear);
    c.Rectangle(R);
  }
  TScrollBar* Bar;
  std::vector<TRect> Clips;

protected:
  void CreateParams(TCreateParams& P) override {
    TCustomControl::CreateParams(P);
    P.Style |= WS_CLIPCHILDREN;
  }
  void Resize() override {
    Bar->SetBounds(ClientWidth() - 16, 0, 16, ClientHeight());
    TCustomControl::Resize();
  }
  void Paint() override {
    Clips.push_back(Canvas().ClipRect());
    Canvas().Brush().SetColor(clWhite);
    Canvas().FillRect(ClientRect());
  }
};

class OutsidePaint : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Form = NewForm(0, 0, 300, 200);
    Sheet = new TSheet(Form);
    Sheet->SetBounds(10, 10, 200, 100);
    Sheet->SetParent(Form);
    Pump();
  }
  int Presents() const { return B->Window(Form->Handle())->PresentCount; }
  /// The screen pixels that differ between two captures.
  static int Differ(const TBitmap& A, const TBitmap& B) {
    int n = 0;
    for (int y = 0; y < A.Height(); ++y)
      for (int x = 0; x < A.Width(); ++x)
        if (A.Pixel(x, y) != B.Pixel(x, y)) ++n;
    return n;
  }
  TForm* Form = nullptr;
  TSheet* Sheet = nullptr;
};

TEST_F(OutsidePaint, AnOutlineDrawnTwiceLeavesNothingWhateverHappensBetween) {
  std::unique_ptr<TBitmap> before = B->Capture();
  const TRect outline = Rect(20, 20, 195, 80); // its right part passes under the bar
  Sheet->Outline(outline);
  Pump();
  std::unique_ptr<TBitmap> drawn = B->Capture();
  EXPECT_EQ(drawn->Pixel(10 + 20, 10 + 50), 0x000000u) << "white XOR white";
  EXPECT_EQ(drawn->Pixel(10 + 100, 10 + 20), 0x000000u);
  EXPECT_EQ(drawn->Pixel(10 + 190, 10 + 20), before->Pixel(10 + 190, 10 + 20))
      << "the scroll bar's window is left out";

  struct TBetween {
    const char* Name;
    std::function<void()> Do;
  };
  const std::vector<TBetween> between = {
      {"a partial repaint beside the outline",
       [&] {
         Sheet->InvalidateRect(Rect(40, 30, 80, 60));
         Sheet->Update();
       }},
      {"a hint window shown over the outline and hidden",
       [&] {
         THintWindow hint(nullptr);
         hint.ActivateHint(Rect(60, 20, 160, 45), "over the outline");
         Pump();
         hint.ReleaseHandle();
         Pump();
       }},
  };
  for (const TBetween& b : between) {
    SCOPED_TRACE(b.Name);
    b.Do();
    EXPECT_EQ(Differ(*B->Capture(), *drawn), 0);
  }
  Sheet->Outline(outline);
  Pump();
  EXPECT_EQ(Differ(*B->Capture(), *before), 0) << "a fragment of the outline is left";
}

TEST_F(OutsidePaint, TheCanvasReadToMeasureShowsNothingAgain) {
  int presents = Presents();
  EXPECT_GT(Sheet->Canvas().TextWidth("10:00"), 0);
  Pump();
  EXPECT_EQ(Presents(), presents);
  Sheet->Outline(Rect(20, 20, 60, 60));
  Pump();
  EXPECT_EQ(Presents(), presents + 1);
}

TEST_F(OutsidePaint, TheCanvasFontIsTheControlsAlsoAfterTheControlsChanges) {
  (void)Sheet->Canvas(); // the canvas exists before the change
  Sheet->Font()->SetSize(20);
  EXPECT_EQ(Sheet->Canvas().Font().Size(), 20);
  TBitmap b(1, 1);
  b.Canvas().Font().Assign(Sheet->Font());
  EXPECT_EQ(Sheet->Canvas().TextWidth("10:00"), b.Canvas().TextWidth("10:00"));
}

TEST_F(OutsidePaint, TrySetFocusTakesTheFocusOnlyWhereItCan) {
  Sheet->SetTabStop(true);
  Sheet->Hide();
  EXPECT_FALSE(Sheet->TrySetFocus());
  EXPECT_THROW(Sheet->SetFocus(), EInvalidOperation);
  Sheet->Show();
  EXPECT_TRUE(Sheet->TrySetFocus());
  EXPECT_TRUE(Sheet->Focused());
}

TEST_F(OutsidePaint, AFullRepaintOfAControlHalfOutsideItsFormPaintsItsVisiblePart) {
  // Scrolled half out past the form's left edge and out past its bottom.
  Sheet->SetBounds(-100, 150, 200, 100);
  EXPECT_EQ(Sheet->VisibleClientRect(), Rect(100, 0, 200, 50));
  Sheet->Clips.clear();
  Sheet->Invalidate();
  Pump();
  ASSERT_EQ(Sheet->Clips.size(), 1u);
  EXPECT_EQ(Sheet->Clips[0], Sheet->VisibleClientRect()) << "a full repaint";
  EXPECT_NE(Sheet->Clips[0], Sheet->ClientRect());
  Sheet->InvalidateRect(Rect(120, 10, 140, 20));
  Pump();
  ASSERT_EQ(Sheet->Clips.size(), 2u);
  EXPECT_NE(Sheet->Clips[1], Sheet->VisibleClientRect()) << "a partial one";
  Sheet->SetLeft(400);
  EXPECT_TRUE(IsRectEmpty(Sheet->VisibleClientRect()));
}

} // namespace
} // namespace korva::host::test
