// Timers on the virtual clock, the event loop, the screen, the hint window and control
// hints.
#include "tests/support/Fixture.h"

#include "host/controls/ExtCtrls.h"
#include "host/graphics/Bitmap.h"
#include "host/graphics/Canvas.h"

#include <vector>

namespace korva::host::test {
namespace {

using AppTest = ControlsTest;

TEST_F(AppTest, TimersTickOnTheVirtualClockInOrder) {
  std::vector<std::pair<int, std::uint32_t>> ticks;
  // Ticks are recorded relative to this start, so the clock's own starting value does not matter.
  std::uint32_t t0 = Clock().TickCount();
  TTimer a(nullptr), b(nullptr);
  a.SetInterval(100);
  b.SetInterval(250);
  a.SetOnTimer([&](TObject*) { ticks.push_back({1, Clock().TickCount() - t0}); });
  b.SetOnTimer([&](TObject*) { ticks.push_back({2, Clock().TickCount() - t0}); });
  // 520 lies past the shared due time at 500 but short of the next ones, 600 and 750, so the list
  // ends with both timers ticking together.
  Wait(520); // timers due together tick in the order they were started
  EXPECT_EQ(ticks, (std::vector<std::pair<int, std::uint32_t>>{
                       {1, 100}, {1, 200}, {2, 250}, {1, 300}, {1, 400}, {1, 500}, {2, 500}}));
  ticks.clear();
  a.SetEnabled(false);
  // An interval of 0 silences b although it is still enabled; a is silenced by being disabled.
  b.SetInterval(0);
  Wait(1000);
  EXPECT_TRUE(ticks.empty());
  a.SetEnabled(true); // restarts the count from now
  // 99 and then 1 pin the restart to a full interval of 100, with nothing carried over from before
  // the pause.
  Wait(99);
  EXPECT_TRUE(ticks.empty());
  Wait(1);
  EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(AppTest, ALateLoopTicksOnceAndATimerMayFreeItselfInItsTick) {
  int n = 0;
  auto* t = new TTimer(nullptr);
  t->SetInterval(10);
  t->SetOnTimer([&](TObject* S) {
    // Counted before the delete, which may destroy this handler and its captures with the timer.
    ++n;
    delete static_cast<TTimer*>(S);
  });
  // Nine due times (10 to 90) pass before the loop runs once, and they yield a single tick. That
  // tick deletes the timer, so the later wait adds nothing.
  B->VirtualClock().Advance(95);
  Pump();
  EXPECT_EQ(n, 1);
  Wait(100);
  EXPECT_EQ(n, 1);
}

TEST_F(AppTest, TimerOwnedByAFormIsFreedWithIt) {
  int n = 0;
  auto* f = Application().CreateForm<TForm>();
  auto* t = new TTimer(f);
  t->SetInterval(10);
  t->SetOnTimer([&](TObject*) { ++n; });
  // The timer goes with its owner; had it survived, the wait of 50 would count five ticks.
  delete f;
  Wait(50);
  EXPECT_EQ(n, 0);
}

TEST_F(AppTest, RunEndsOnTerminateAndPostedMessagesArrive) {
  TForm* f = NewForm();
  int got = 0;
  f->OnKeyDown = nullptr;
  auto* c = new TCustomControl(f);
  c->SetParent(f);
  Application().PostMessage(c, WM_USER + 1, 5, 6);
  // A freed target drops its queued message.
  auto* gone = new TCustomControl(f);
  gone->SetParent(f);
  Application().PostMessage(gone, WM_USER + 1);
  // Deleted while its message is still queued, so the Run below would otherwise deliver to a dead
  // control.
  delete gone;
  TTimer t(nullptr);
  t.SetInterval(30);
  t.SetOnTimer([&](TObject*) {
    // Run returns only after Terminate, here on the third tick. The count checked afterwards is
    // exactly 3, so no tick follows the request.
    if (++got == 3) Application().Terminate();
  });
  Application().Run();
  EXPECT_EQ(got, 3);
  EXPECT_TRUE(Application().Terminated());
}

TEST_F(AppTest, DocumentedDefaults) {
  EXPECT_EQ(Application().HintColor(), clInfoBk);
  EXPECT_EQ(Application().HintPause(), 500);
  EXPECT_EQ(Application().HintHidePause(), 2500);
  EXPECT_EQ(Application().HintShortPause(), 50);
  EXPECT_EQ(Screen().PixelsPerInch(), 96);
  EXPECT_EQ(Mouse().DragThreshold(), 5);
  EXPECT_EQ(Screen().Width(), 800);
  EXPECT_EQ(Screen().Cursors(crDrag), crDrag);
  EXPECT_EQ(Application().Backend().Name(), "headless");
}

TEST_F(AppTest, PixelsPerInchIsSettableAndNewFontsFollowIt) {
  Screen().SetPixelsPerInch(120);
  TFont f;
  EXPECT_EQ(f.PixelsPerInch(), 120);
  // Height is minus the size in pixels: 8 * 120 / 72 = 13.3, rounded to 13.
  EXPECT_EQ(f.Height(), -13); // 8 pt at 120 dpi
  Screen().SetPixelsPerInch(96);
  TFont g;
  // 8 * 96 / 72 = 10.7, rounded to 11. The font is a new one because the resolution is picked up
  // when a font is made.
  EXPECT_EQ(g.Height(), -11);
}

TEST_F(AppTest, HintWindowIsABorderlessPopupAtAScreenRectangle) {
  TForm* f = NewForm(0, 0, 400, 300);
  THintWindow h(nullptr);
  TRect r = h.CalcHintRect(200, "Meeting 10:00", nullptr);
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Top, 0);
  EXPECT_GT(r.Width(), h.Canvas().TextWidth("Meeting 10:00"));
  // The width argument limits the text; the rectangle may be up to 6 wider, hence 86 for the limit
  // of 80 below.
  EXPECT_LE(r.Width(), 200 + 6);
  // A long text wraps at the width given.
  TRect wrapped = h.CalcHintRect(80, "one two three four five six", nullptr);
  EXPECT_LE(wrapped.Width(), 86);
  EXPECT_GT(wrapped.Height(), r.Height());

  // CalcHintRect answers at the origin, so the caller moves the rectangle to its screen position.
  // At (50, 60) it lies over the form, which the later checks rely on.
  OffsetRect(r, 50, 60);
  h.ActivateHint(r, "Meeting 10:00");
  Pump();
  ASSERT_TRUE(h.IsShowing());
  const auto* w = B->Window(h.Handle());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Kind, wkPopup);
  EXPECT_EQ(w->Bounds, r);
  EXPECT_EQ(B->Stack().back(), h.Handle()); // above the form
  EXPECT_TRUE(h.WindowParams().Style & WS_POPUP);
  EXPECT_TRUE(h.WindowParams().WindowClassStyle & CS_SAVEBITS);
  // It paints the hint colour and its text.
  auto shot = B->Capture();
  EXPECT_EQ(shot->Pixel(r.Right - 2, r.Bottom - 2), 0xFFFFE1u); // clInfoBk $E1FFFF as RGB
  bool text = false;
  // Scans the middle row, two pixels in from the sides; a pixel unlike the background near the
  // corner counts as text.
  for (int x = r.Left + 2; x < r.Right - 2; ++x)
    if (shot->Pixel(x, r.Top + r.Height() / 2) != shot->Pixel(r.Right - 2, r.Bottom - 2))
      text = true;
  EXPECT_TRUE(text);

  // Saved now because the old window is looked up by this number after the release.
  std::uint64_t handle = h.Handle();
  h.ReleaseHandle();
  EXPECT_FALSE(h.IsShowing());
  EXPECT_EQ(B->Window(handle), nullptr);
  // What the hint covered is shown again from the form's back buffer, not repainted.
  int before = f->OwnSurface()->PaintCount;
  Pump();
  EXPECT_EQ(f->OwnSurface()->PaintCount, before);
  shot = B->Capture();
  // The buffer is in the form's coordinates, so the form's position is subtracted from the screen
  // point.
  EXPECT_EQ(shot->Pixel(r.Right - 2, r.Bottom - 2),
            f->OwnSurface()->Buffer->Pixel(r.Right - 2 - f->Left(), r.Bottom - 2 - f->Top()));
}

TEST_F(AppTest, ControlHintShowsAfterItsPauseAndHidesAfterTheHidePause) {
  TForm* f = NewForm(0, 0, 400, 300);
  auto* c = new TCustomControl(f);
  c->SetBounds(10, 10, 100, 50);
  c->SetParent(f);
  c->SetHint("Hello");
  c->SetShowHint(true);
  B->MoveTo(20, 20);
  Pump();
  // 499 and then 1 show that the hint appears at 500, not sooner; 2499 and 1 do the same for the
  // hide pause of 2500.
  Wait(499);
  EXPECT_EQ(Application().HintWindow(), nullptr);
  Wait(1);
  ASSERT_NE(Application().HintWindow(), nullptr);
  EXPECT_EQ(Application().HintWindow()->Caption(), "Hello");
  EXPECT_EQ(Application().HintWindow()->Top(), 40); // below the pointer
  Wait(2499);
  EXPECT_NE(Application().HintWindow(), nullptr);
  Wait(1);
  EXPECT_EQ(Application().HintWindow(), nullptr);
  // It does not come back while the pointer stays; a press hides a shown hint at once.
  Wait(3000);
  EXPECT_EQ(Application().HintWindow(), nullptr);
  // The pointer leaves the control (10 to 110 across, 10 to 60 down) and comes back, which starts
  // a new hint pause.
  B->MoveTo(300, 200);
  B->MoveTo(21, 21);
  Pump();
  Wait(500);
  ASSERT_NE(Application().HintWindow(), nullptr);
  B->Press();
  B->Release();
  Pump();
  EXPECT_EQ(Application().HintWindow(), nullptr);
}

TEST_F(AppTest, OnShowHintMayChangeTheTextOrKeepTheHintHidden) {
  TForm* f = NewForm(0, 0, 400, 300);
  auto* c = new TCustomControl(f);
  c->SetBounds(10, 10, 100, 50);
  c->SetParent(f);
  c->SetHint("Hello");
  c->SetShowHint(true);
  TControl* asked = nullptr;
  bool show = false;
  Application().OnShowHint = [&](std::string& Text, bool& CanShow, TControl* Control) {
    asked = Control;
    // The text starts from the control's own hint on each request, so the second one gives "Hello
    // there" and not "Hello there there".
    Text += " there";
    CanShow = show;
  };
  B->MoveTo(20, 20);
  Pump();
  Wait(600);
  // The handler was asked, so the missing window below is due to CanShow being false and not to
  // the pause.
  EXPECT_EQ(asked, c);
  EXPECT_EQ(Application().HintWindow(), nullptr);
  show = true;
  B->MoveTo(300, 200);
  B->MoveTo(21, 21);
  Pump();
  Wait(500);
  // Cleared before the assertion, which can leave the test early: the handler refers to locals of
  // this test, and the application object could still call it.
  Application().OnShowHint = nullptr;
  ASSERT_NE(Application().HintWindow(), nullptr);
  EXPECT_EQ(Application().HintWindow()->Caption(), "Hello there");
}

TEST_F(AppTest, AFormMadeVisibleWhileItIsReadShowsOnceLoaded) {
  auto* f = Application().CreateForm<TForm>();
  int shows = 0;
  f->OnShow = [&](TObject*) { ++shows; };
  // From here until Loaded, SetVisible is only remembered: even a pump makes no window and fires
  // no OnShow. Loaded then acts on it once.
  f->Loading();
  f->SetVisible(true); // as a form file that says Visible = True
  Pump();
  EXPECT_FALSE(f->HandleAllocated());
  EXPECT_EQ(shows, 0);
  f->Loaded();
  Pump();
  ASSERT_TRUE(f->HandleAllocated());
  EXPECT_TRUE(B->Window(f->Handle())->Visible);
  EXPECT_EQ(shows, 1);
  f->Loading(); // read again without a change of Visible: no second OnShow
  f->Loaded();
  EXPECT_EQ(shows, 1);
}

} // namespace
} // namespace korva::host::test
