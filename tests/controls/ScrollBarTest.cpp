// The scroll bar: range, page, OnScroll codes with the position the handler may change,
// mouse and keyboard.
#include "tests/support/Fixture.h"

#include "host/controls/StdCtrls.h"
#include "host/core/Exception.h"

#include <vector>

namespace korva::host::test {
namespace {

// Drives a vertical scroll bar through setters, mouse clicks and keys, and checks its position and
// thumb together with what its scroll handler was told. The handler set in SetUp logs the code and
// the proposed position of each call, then may lower the position through its reference, so a test
// can tell what the bar asked for from where it settled. Mouse and key input goes in through B,
// and Pump has to run before the results are read.
class ScrollBar : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    F = NewForm(0, 0, 400, 300);
    S = new TScrollBar(F);
    S->SetKind(sbVertical);
    S->SetBounds(100, 0, 17, 217); // arrows 17, track 183
    S->SetParent(F);
    S->SetParams(0, 0, 99);
    S->OnScroll = [this](TObject*, TScrollCode Code, int& Pos) {
      Codes.push_back(Code);
      Proposed.push_back(Pos);
      // The proposal is logged before it is cut, so Proposed keeps the bar's own wish. A negative
      // Limit leaves the position alone.
      if (Limit >= 0) Pos = std::min(Pos, Limit);
    };
    Pump();
  }
  TForm* F = nullptr;
  TScrollBar* S = nullptr;
  std::vector<TScrollCode> Codes;
  std::vector<int> Proposed;
  int Limit = -1;
};

TEST_F(ScrollBar, RangeAndPosition) {
  EXPECT_THROW(S->SetParams(0, 10, 5), EInvalidOperation);
  EXPECT_EQ(S->Max(), 99);
  S->SetPosition(150);
  EXPECT_EQ(S->Position(), 99);
  S->SetMax(50);
  EXPECT_EQ(S->Position(), 50);
  EXPECT_EQ(S->Width(), 17);
  S->SetKind(sbHorizontal); // swaps the sides
  EXPECT_EQ(S->Height(), 17);
  EXPECT_EQ(S->Width(), 217);
}

TEST_F(ScrollBar, LargeChangeIsThePageAndShowsInTheThumb) {
  S->SetLargeChange(10);
  int small = S->ThumbRect().Height();
  S->SetLargeChange(50);
  int big = S->ThumbRect().Height();
  EXPECT_GT(big, small);
  // A page of 50 over 0..99: the thumb is a third of the track.
  EXPECT_NEAR(big, 183 * 50 / 150, 1);
  TScrollInfo info;
  info.fMask = SIF_PAGE;
  info.nPage = 100;
  SetScrollInfo(*S, SB_CTL, info, true);
  EXPECT_EQ(S->PageSize(), 100);
  // The thumb's share is the page over range plus page: 183 * 100 / 199 gives 91, with one pixel
  // left for rounding.
  EXPECT_NEAR(S->ThumbRect().Height(), 183 * 100 / 199, 1);
}

TEST_F(ScrollBar, ArrowsAndTrackProposeLineAndPageStepsTheHandlerMayChange) {
  S->SetLargeChange(20);
  S->SetSmallChange(3);
  B->Click(108, 210); // bottom arrow
  Pump();
  EXPECT_EQ(Codes, (std::vector<TScrollCode>{scLineDown, scEndScroll}));
  EXPECT_EQ(Proposed.front(), 3);
  EXPECT_EQ(S->Position(), 3);
  Codes.clear();
  Proposed.clear();
  B->Click(108, 150); // the track below the thumb
  Pump();
  EXPECT_EQ(Codes.front(), scPageDown);
  EXPECT_EQ(Proposed.front(), 23);
  Limit = 10; // the handler holds the bar back
  Codes.clear();
  // The bar stands at 23 and asks for 43; the handler cuts that to 10, and the cut value is what
  // sticks.
  B->Click(108, 150);
  Pump();
  EXPECT_EQ(S->Position(), 10);
  Limit = -1;
  // Holding an arrow repeats.
  Codes.clear();
  B->MoveTo(108, 5);
  B->Press();
  Pump();
  // One step comes at the press, one after 400 ms and three more at 50 ms each, which makes the 1
  // + 4 below.
  Wait(400 + 50 * 3);
  B->Release();
  Pump();
  EXPECT_EQ(std::count(Codes.begin(), Codes.end(), scLineUp), 1 + 4);
  EXPECT_EQ(S->Position(), 0); // 10 - 5 * 3, held at Min
}

TEST_F(ScrollBar, DraggingTheThumbTracksThenSetsThePosition) {
  S->SetLargeChange(20);
  TRect t = S->ThumbRect();
  int y0 = t.Top + 2;
  B->MoveTo(108, y0);
  B->Press();
  B->MoveTo(108, y0 + 40);
  B->MoveTo(108, y0 + 400); // beyond the end: the last position
  B->Release();
  Pump();
  ASSERT_GE(Codes.size(), 4u);
  EXPECT_EQ(Codes[0], scTrack);
  EXPECT_GT(Proposed[0], 0);
  EXPECT_EQ(Codes[Codes.size() - 2], scPosition);
  EXPECT_EQ(Codes.back(), scEndScroll);
  EXPECT_EQ(S->Position(), 99);
}

TEST_F(ScrollBar, Keyboard) {
  S->SetLargeChange(10);
  S->SetFocus();
  B->KeyDown(VK_NEXT);
  B->KeyDown(VK_DOWN);
  Pump();
  // 10 for the page and 1 for the line; the small change was not set here.
  EXPECT_EQ(S->Position(), 11);
  B->KeyDown(VK_END);
  Pump();
  EXPECT_EQ(S->Position(), 99);
  EXPECT_EQ(Codes.back(), scEndScroll);
  // scEndScroll follows scBottom, so the code is searched for in the whole log.
  EXPECT_NE(std::find(Codes.begin(), Codes.end(), scBottom), Codes.end());
  B->KeyDown(VK_HOME);
  Pump();
  EXPECT_EQ(S->Position(), 0);
}

} // namespace
} // namespace korva::host::test
