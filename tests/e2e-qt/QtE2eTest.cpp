// End to end on a real X server with Qt's xcb platform: the Qt example (two main windows,
// each with a korva schedule view, a calendar and a notes memo) driven with xdotool as a
// person would: a click selects an appointment, the wheel scrolls the view, typing fills
// the notes, the view's hint shows as a Qt tool-tip window, the korva popup menu opens
// as a Qt popup and deletes the appointment, and a drag takes an appointment from one
// window's view to the other's.
#include "tests/support/XSession.h"

#include <map>
#include <sstream>
#include <string>

namespace korva::host::test {
namespace {

struct TPlace {
  int X = 0, Y = 0, W = 0, H = 0;
  int MidX() const { return X + W / 2; }
  int MidY() const { return Y + H / 2; }
};

class E2eQt : public XSessionTest {
protected:
  static void SetUpTestSuite() { StartXServer(); }
  static void TearDownTestSuite() { StopXServer(); }

  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
    MakeDir("e2e-qt");
    // Qt's own loop runs the example; it warns without a private runtime folder.
    std::filesystem::create_directories(Dir / "runtime");
    std::filesystem::permissions(Dir / "runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (Dir / "runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    StartApp({KORVA_QT_EXAMPLE, "--trace", "--two-windows"});
    ASSERT_FALSE(WaitFor("ready", 20000).empty()) << "the example did not start";
    for (const std::string& l : Lines) {
      std::istringstream s(l);
      std::string word, name;
      s >> word;
      if (word == "second") s >> word;
      bool second = l.rfind("second ", 0) == 0;
      if (word == "appt") s >> name;
      TPlace p;
      if (!(s >> p.X >> p.Y >> p.W >> p.H)) continue;
      Places[(second ? "second " : "") + word + (name.empty() ? "" : " " + name)] = p;
    }
  }
  void TearDown() override { StopApp(); }

  std::map<std::string, TPlace> Places;
};

TEST_F(E2eQt, ClickWheelTypeHintPopupMenuAndDragBetweenWindows) {
  ASSERT_TRUE(Places.contains("appt a1") && Places.contains("appt a2") &&
              Places.contains("second view") && Places.contains("notes"));
  // A click on an appointment selects it.
  TPlace a2 = Places["appt a2"];
  MoveToScreen(a2.MidX(), a2.MidY());
  Xdo("click 1");
  EXPECT_EQ(WaitFor("selected ", 3000), "selected a2");

  // The wheel scrolls the hours: button 5 towards the user (later hours), 4 back.
  Xdo("click 5");
  EXPECT_EQ(WaitFor("top ", 3000), "top 9");
  Xdo("click 4");
  EXPECT_EQ(WaitFor("top ", 3000), "top 8");

  // Typing into the korva memo of the notes dock.
  TPlace notes = Places["notes"];
  MoveToScreen(notes.MidX(), notes.MidY());
  Xdo("click 1");
  Xdo("type --delay 20 'Call Bob'");
  std::string typed;
  for (std::string l; !(l = WaitFor("notes ", 3000)).empty();)
    if ((typed = l) == "notes Call Bob") break;
  EXPECT_EQ(typed, "notes Call Bob");

  // Resting over the view shows its hint in a Qt tool-tip window near the pointer.
  TPlace view = Places["view"];
  MoveToScreen(view.X + 20, view.Y + view.H - 30);
  MoveToScreen(view.X + 21, view.Y + view.H - 29);
  EXPECT_EQ(WaitFor("hint ", 5000), "hint Appointments of Room A");
  // The hint colour (clInfoBk, $E1FFFF) inside its frame, left of its text: the hint
  // stands 20 pixels below the pointer.
  int hx = view.X + 21 + 1, hy = view.Y + view.H - 29 + 20 + 8;
  EXPECT_TRUE(ScreenShows([&](const TBitmap& Shot) { return Shot.Pixel(hx, hy) == 0xFFFFE1u; }))
      << "no hint on the screen; see " << Dir;

  // A right click on the selected appointment opens the korva menu as a Qt popup; the
  // keyboard goes to it: Down highlights its first item, Enter chooses it.
  MoveToScreen(a2.MidX(), a2.MidY());
  Xdo("click 3");
  EXPECT_EQ(WaitFor("menu open", 3000), "menu open");
  Sleep(200);
  Xdo("key Down Return");
  EXPECT_EQ(WaitFor("deleted ", 3000), "deleted a2");

  // A drag takes the 9:00 appointment from Room A's window to Room B's.
  Sleep(700); // no double click with the next press
  TPlace a1 = Places["appt a1"], to = Places["second view"];
  MoveToScreen(a1.MidX(), a1.MidY());
  Xdo("click 1");
  EXPECT_EQ(WaitFor("selected ", 3000), "selected a1");
  Sleep(700);
  DragScreen(a1.MidX(), a1.MidY(), to.MidX(), to.MidY());
  EXPECT_EQ(WaitFor("moved ", 3000), "moved a1 to Room B");
}

} // namespace
} // namespace korva::host::test
