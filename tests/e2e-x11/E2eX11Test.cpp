// End to end on a real X server: starts Xvfb on a free display, starts the test
// application on it, and drives it with xdotool as a person would: a click, a double
// click, drags that are refused and accepted, typing into the memo, a hint that comes
// and goes, and a screenshot that must show exactly what the application drew. Stops
// only the processes it started.
#include "tests/support/XSession.h"

#include <sstream>
#include <string>

namespace korva::host::test {
namespace {

class E2eX11 : public XSessionTest {
protected:
  static void SetUpTestSuite() { StartXServer(); }
  static void TearDownTestSuite() { StopXServer(); }

  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
    MakeDir("e2e-x11");
    StartApp({KORVA_E2E_APP, (Dir / "buffer.png").string()});
    std::string ready = WaitFor("ready ", 15000);
    ASSERT_FALSE(ready.empty()) << "the application did not start";
    std::istringstream s(ready.substr(6));
    s >> FormX >> FormY >> FormW >> FormH;
  }
  void TearDown() override { StopApp(); }

  /// Moves the pointer to (X, Y) of the form.
  void MoveTo(int X, int Y) { MoveToScreen(FormX + X, FormY + Y); }
  /// A drag with the left button from (X1, Y1) to (X2, Y2) in form coordinates.
  void Drag(int X1, int Y1, int X2, int Y2) {
    DragScreen(FormX + X1, FormY + Y1, FormX + X2, FormY + Y2);
  }

  int FormX = 0, FormY = 0, FormW = 0, FormH = 0;
};

TEST_F(E2eX11, ClickDoubleClickWheelDragTypeHintAndScreenshot) {
  // A click and a double click on the source (source box: 20,20 180x120).
  MoveTo(100, 80);
  Xdo("click 1");
  EXPECT_EQ(WaitFor("click ", 3000), "click source");
  Sleep(700); // no double click with the next press
  Xdo("click --repeat 2 --delay 80 1");
  EXPECT_EQ(WaitFor("dblclick ", 3000), "dblclick source");

  // The wheel: button 5 turns it towards the user, button 4 away.
  Xdo("click 5");
  EXPECT_EQ(WaitFor("wheel ", 3000), "wheel -120");
  Xdo("click 4");
  EXPECT_EQ(WaitFor("wheel ", 3000), "wheel 120");

  // A drag onto the memo is refused; one onto the target (280,20 180x120) is dropped.
  // Each press comes more than the double-click time after the one before (the server's
  // event times only grow on a slower machine).
  Sleep(700);
  Drag(100, 80, 200, 250);
  EXPECT_EQ(WaitFor("enddrag ", 3000), "enddrag none");
  for (const std::string& l : Lines) EXPECT_EQ(l.rfind("drop ", 0), std::string::npos) << l;
  Sleep(700);
  Drag(100, 80, 350, 70);
  EXPECT_EQ(WaitFor("dragenter target", 3000), "dragenter target accept");
  EXPECT_EQ(WaitFor("drop ", 3000), "drop target 70 50");
  EXPECT_EQ(WaitFor("enddrag ", 3000), "enddrag target");

  // Into the other top-level window (at 540,20 on the screen; its target fills it but
  // for a 10-pixel margin).
  Sleep(700);
  Drag(100, 80, 540 - FormX + 100, 20 - FormY + 80);
  EXPECT_EQ(WaitFor("drop ", 3000), "drop other 90 70");
  EXPECT_EQ(WaitFor("enddrag ", 3000), "enddrag other");

  // Typing into the memo (20,170 440x170) after a click into it.
  MoveTo(200, 250);
  Xdo("click 1");
  Xdo("type --delay 20 'Hello, korva'");
  Xdo("key Return");
  Xdo("type --delay 20 'line 2'");
  std::string memo;
  for (std::string l; !(l = WaitFor("memo ", 3000)).empty();) {
    memo = l;
    if (memo == "memo Hello, korva|line 2") break;
  }
  EXPECT_EQ(memo, "memo Hello, korva|line 2");

  // The target's hint shows after its pause and hides after its hide pause, both
  // measured by the application on its own clock (a loaded machine delays what the test
  // sees, never what the application measures).
  MoveTo(300, 100);
  MoveTo(301, 101);
  std::string pause = WaitFor("hint pause ", 3000);
  ASSERT_FALSE(pause.empty()) << "no hint";
  EXPECT_GE(std::stoi(pause.substr(11)), 300) << pause;
  std::string hint = WaitFor("hint shown", 3000);
  ASSERT_FALSE(hint.empty()) << "no hint window";
  std::size_t afterShown = FSeenIndex();
  EXPECT_NE(hint.find("Drop here"), std::string::npos);
  int hx = 0, hy = 0, hw = 0, hh = 0;
  std::istringstream(hint.substr(11)) >> hx >> hy >> hw >> hh;
  // A real borderless popup in the hint colour (clInfoBk $E1FFFF) with a one-pixel frame
  // stands there until it hides (2000 ms).
  EXPECT_TRUE(ScreenShows([&](const TBitmap& Shot) {
    return Shot.Pixel(hx + hw - 3, hy + hh - 3) == 0xFFFFE1u && Shot.Pixel(hx, hy) == 0x000000u;
  })) << "the hint is not on the screen; see "
      << Dir;
  std::string hidden = WaitFor("hint hidden after ", 5000);
  ASSERT_FALSE(hidden.empty()) << "the hint did not hide";
  EXPECT_GE(std::stoi(hidden.substr(18)), 2000) << hidden;
  // The X server keeps nothing under the popup: what it uncovers comes back from the
  // form's back buffer as it stands (the screenshot below shows it), not repainted.
  // The screenshot shows exactly what the application drew.
  MoveTo(470, 350);
  Xdo("key F5");
  ASSERT_FALSE(WaitFor("saved", 3000).empty());
  EXPECT_EQ(WaitFrom(afterShown, "partial target ", 0), "") << "repainted what the hint uncovered";
  TBitmap drawn;
  drawn.LoadFromFile((Dir / "buffer.png").string());
  ASSERT_EQ(drawn.Width(), FormW);
  ASSERT_EQ(drawn.Height(), FormH);
  int differ = 0;
  EXPECT_TRUE(ScreenShows([&](const TBitmap& Shot) {
    differ = 0;
    for (int y = 0; y < FormH; ++y)
      for (int x = 0; x < FormW; ++x)
        if (Shot.Pixel(FormX + x, FormY + y) != drawn.Pixel(x, y)) ++differ;
    return differ == 0;
  })) << differ
      << " pixels of the screen differ from the application's frame; see " << Dir;
  // What the frame holds: the source box colour (0x80C0FF as $00BBGGRR) and the memo text.
  EXPECT_EQ(drawn.Pixel(30, 30), 0xFFC080u);
  int dark = 0;
  for (int y = 172; y < 200; ++y)
    for (int x = 22; x < 200; ++x)
      if ((drawn.Pixel(x, y) & 0xFF) < 0x60) ++dark;
  EXPECT_GT(dark, 30) << "the typed text is not in the memo";
}

// The target's context menu (items Cut, a separator, Greyed which is disabled, Copy):
// a right click opens it at the pointer as a real popup, a click on the greyed item does
// nothing, a click on Copy chooses it, and a click outside closes the menu without
// reaching the control under the pointer.
TEST_F(E2eX11, ARightClickOpensTheContextMenuAndTheMouseChoosesFromIt) {
  auto openMenu = [&](int X, int Y) {
    MoveTo(X, Y);
    Xdo("click 3");
    std::string shown = WaitFor("menu shown ", 3000);
    EXPECT_FALSE(shown.empty()) << "no menu";
    int mx = 0, my = 0, mw = 0, mh = 0;
    std::istringstream(shown.substr(11)) >> mx >> my >> mw >> mh;
    EXPECT_EQ(mx, FormX + X);
    EXPECT_EQ(my, FormY + Y);
    return std::vector<int>{mx, my, mw, mh};
  };
  std::vector<int> m = openMenu(350, 80);
  ASSERT_EQ(m.size(), 4u);
  // Rows: a 2-pixel edge, three items of one height and a 9-pixel separator.
  int item = (m[3] - 4 - 9) / 3;
  auto rowY = [&](int Row) { // the middle of item Row (0 Cut, 1 Greyed, 2 Copy), form y
    int top = m[1] + 2 + Row * item + (Row > 0 ? 9 : 0);
    return top + item / 2 - FormY;
  };
  int x = m[0] + m[2] / 2 - FormX;
  // The menu with its dark outer edge is on the screen, over the form.
  EXPECT_TRUE(ScreenShows([&](const TBitmap& Shot) {
    return Shot.Pixel(m[0] + m[2] - 1, m[1] + m[3] - 1) == 0x000000u &&
           Shot.Pixel(m[0] + m[2] - 4, m[1] + 3) != Shot.Pixel(m[0] + m[2] - 1, m[1] + 3);
  })) << "the menu is not on the screen; see " << Dir;

  MoveTo(x, rowY(1));
  Xdo("click 1");
  Sleep(300);
  MoveTo(x, rowY(2));
  Xdo("click 1");
  std::size_t opened = FSeenIndex();
  EXPECT_EQ(WaitFor("menu chose ", 3000), "menu chose &Copy");
  EXPECT_EQ(WaitFrom(opened, "menu hidden", 3000), "menu hidden");
  for (const std::string& l : Lines) EXPECT_NE(l, "menu chose Greyed");

  // Opened again; a click outside, on the source, closes it and goes no further.
  Sleep(700);
  openMenu(300, 110);
  Sleep(100);
  MoveTo(100, 80);
  Xdo("click 1");
  EXPECT_EQ(WaitFor("menu hidden", 3000), "menu hidden");
  Sleep(700);
  for (const std::string& l : Lines) {
    EXPECT_NE(l, "click source");
    EXPECT_EQ(l.rfind("menu chose ", 0) == 0 && l != "menu chose &Copy", false) << l;
  }
  // The pointer and keyboard are the form's again: a click reaches the source.
  Xdo("click 1");
  EXPECT_EQ(WaitFor("click ", 3000), "click source");
}

} // namespace
} // namespace korva::host::test
