// What the grid's end-to-end tests share: Xvfb for the test program, the grid application
// started for each test, and its reports read back as numbers.
#pragma once

#include "tests/support/XSession.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace korva::host::test {

class DaysE2e : public XSessionTest {
protected:
  static void SetUpTestSuite() { StartXServer(); }
  static void TearDownTestSuite() { StopXServer(); }

  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
    // A folder per test: ctest runs the tests side by side, and each writes its
    // screenshots and frames under the same names.
    MakeDir(std::string("e2e-days/") +
            ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    StartApp({KORVA_E2E_DAYS_APP, (Dir / "buffer.png").string()});
    const std::string ready = WaitFor("ready ", 15000);
    ASSERT_FALSE(ready.empty()) << "the application did not start";
    std::istringstream(ready.substr(6)) >> GridX >> GridY >> GridW >> GridH >> FormX >> FormY;
    const std::string bars = WaitFor("bars ", 3000);
    ASSERT_FALSE(bars.empty());
    std::istringstream(bars.substr(5)) >> VBar.Left >> VBar.Top >> VBar.Right >> VBar.Bottom >>
        HBar.Left >> HBar.Top >> HBar.Right >> HBar.Bottom;
    VBar.Right += VBar.Left;
    VBar.Bottom += VBar.Top;
    HBar.Right += HBar.Left;
    HBar.Bottom += HBar.Top;
    const std::string widths = WaitFor("widths", 3000);
    ASSERT_FALSE(widths.empty());
    std::istringstream w(widths.substr(6));
    for (int n; w >> n;) Widths.push_back(n);
    ASSERT_TRUE(NextState(3000)) << "no state";
  }
  void TearDown() override { StopApp(); }

  /// Reads the next state line into State; false when none came in TimeoutMs.
  bool NextState(int TimeoutMs) {
    const std::string line = WaitFor("state ", TimeoutMs);
    if (line.empty()) return false;
    State.clear();
    std::istringstream words(line.substr(6));
    for (std::string w; words >> w;) {
      const std::size_t eq = w.find('=');
      if (eq != std::string::npos) State[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return true;
  }
  /// Reads state lines until Key reads Value (true) or none comes for TimeoutMs.
  bool WaitState(const std::string& Key, const std::string& Value, int TimeoutMs = 3000) {
    while (State[Key] != Value)
      if (!NextState(TimeoutMs)) return false;
    return true;
  }
  /// A number of the last state.
  int Num(const std::string& Key) { return std::stoi(State[Key]); }
  /// A rectangle "X,Y,W,H" of the last state.
  TRect RectOf(const std::string& Key) {
    TRect r;
    char c;
    std::istringstream(State[Key]) >> r.Left >> c >> r.Top >> c >> r.Right >> c >> r.Bottom;
    r.Right += r.Left;
    r.Bottom += r.Top;
    return r;
  }

  /// The pointer to a point of the grid's client area.
  void MoveTo(int X, int Y) { MoveToScreen(GridX + X, GridY + Y); }
  void ClickAt(int X, int Y) {
    MoveTo(X, Y);
    Xdo("click 1");
  }
  void Drag(int X1, int Y1, int X2, int Y2) {
    DragScreen(GridX + X1, GridY + Y1, GridX + X2, GridY + Y2);
  }

  /// The grid's client area and the form's client origin (the saved buffer's) on the
  /// screen.
  int GridX = 0, GridY = 0, GridW = 0, GridH = 0, FormX = 0, FormY = 0;
  TRect VBar, HBar;        // in grid client coordinates
  std::vector<int> Widths; // of the columns
  std::map<std::string, std::string> State;
};

} // namespace korva::host::test
