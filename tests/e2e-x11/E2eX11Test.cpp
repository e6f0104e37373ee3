// End to end on a real X server: starts Xvfb on a free display, starts the test
// application on it, and drives it with xdotool as a person would: a click, a double
// click, drags that are refused and accepted, typing into the memo, a hint that comes
// and goes, and a screenshot that must show exactly what the application drew. Stops
// only the processes it started.
#include "host/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace korva::host::test {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

bool OnPath(const std::string& Program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && access((fs::path(d) / Program).c_str(), X_OK) == 0) return true;
  return false;
}

/// Starts a program; its stdout goes to *Out (a pipe) when Out is given, else to
/// /dev/null. Returns its pid.
pid_t Spawn(const std::vector<std::string>& Args, int* Out) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  int fds[2] = {-1, -1};
  if (Out) {
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
  } else {
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (Out) {
    close(fds[1]);
    *Out = fds[0];
  }
  return rc == 0 ? pid : -1;
}

void Stop(pid_t& Pid) {
  if (Pid <= 0) return;
  kill(Pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(Pid, nullptr, WNOHANG) == Pid) {
      Pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(Pid, SIGKILL);
  waitpid(Pid, nullptr, 0);
  Pid = -1;
}

class E2eX11 : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("xwd") || !OnPath("convert")) {
      SkipReason = "Xvfb, xdotool, xwd or convert is not installed (tools/setup.sh installs "
                   "xvfb, xdotool, x11-apps and imagemagick)";
      return;
    }
    // Xvfb picks a free display number itself and writes it to its standard output.
    int out = -1;
    XvfbPid =
        Spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, &out);
    ASSERT_GT(XvfbPid, 0) << "cannot start Xvfb";
    std::string number;
    auto deadline = Clock::now() + std::chrono::seconds(15);
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char buf[32];
      ssize_t n = read(out, buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
    close(out);
    ASSERT_NE(number.find('\n'), std::string::npos) << "Xvfb did not report its display";
    Display = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", Display.c_str(), 1);
    auto until = Clock::now() + std::chrono::seconds(15);
    while (std::system(("xdpyinfo -display " + Display + " >/dev/null 2>&1").c_str()) != 0) {
      ASSERT_LT(Clock::now(), until) << "Xvfb did not answer on " << Display;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  static void TearDownTestSuite() { Stop(XvfbPid); }

  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
    const char* out = std::getenv("KORVA_TEST_OUT");
    Dir = fs::path(out ? out : fs::temp_directory_path().string()) / "e2e-x11";
    fs::create_directories(Dir);
    AppPid = Spawn({KORVA_E2E_APP, (Dir / "buffer.png").string()}, &AppOut);
    ASSERT_GT(AppPid, 0);
    std::string ready = WaitFor("ready ", 15000);
    ASSERT_FALSE(ready.empty()) << "the application did not start";
    std::istringstream s(ready.substr(6));
    s >> FormX >> FormY >> FormW >> FormH;
  }

  void TearDown() override {
    if (HasFailure())
      for (const std::string& l : Lines) std::printf("app said: %s\n", l.c_str());
    Stop(AppPid);
    if (AppOut >= 0) close(AppOut);
  }

  /// Runs xdotool with the given arguments on our display.
  static void Xdo(const std::string& Args) {
    ASSERT_EQ(std::system(("xdotool " + Args).c_str()), 0) << "xdotool " << Args;
  }
  /// Moves the pointer to (X, Y) of the form. xdotool's --sync waits for the pointer to
  /// move, so a move to where it already is would wait for its time-out: skipped.
  void MoveTo(int X, int Y) {
    if (X == FPointerX && Y == FPointerY) return;
    FPointerX = X;
    FPointerY = Y;
    Xdo("mousemove --sync " + std::to_string(FormX + X) + " " + std::to_string(FormY + Y));
  }
  static void Sleep(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

  /// The next line the application writes that starts with Prefix (earlier lines are
  /// kept in Lines), or "" after TimeoutMs.
  std::string WaitFor(const std::string& Prefix, int TimeoutMs) {
    return WaitFrom(FSeen, Prefix, TimeoutMs);
  }

  /// The first line from Lines[From] on that starts with Prefix, reading what the
  /// application writes for up to TimeoutMs; "" when none came.
  std::string WaitFrom(std::size_t From, const std::string& Prefix, int TimeoutMs) {
    auto until = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
      for (std::size_t i = From; i < Lines.size(); ++i)
        if (Lines[i].rfind(Prefix, 0) == 0) {
          FSeen = std::max(FSeen, i + 1);
          return Lines[i];
        }
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return "";
      pollfd p{AppOut, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      ssize_t n = read(AppOut, buf, sizeof buf);
      if (n <= 0) return "";
      FPartial.append(buf, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = FPartial.find('\n')) != std::string::npos;) {
        Lines.push_back(FPartial.substr(0, nl));
        FPartial.erase(0, nl + 1);
      }
    }
  }

  /// A drag with the left button from (X1, Y1) to (X2, Y2) in form coordinates, in small
  /// steps as a hand would move.
  void Drag(int X1, int Y1, int X2, int Y2) {
    MoveTo(X1, Y1);
    Xdo("mousedown 1");
    for (int i = 1; i <= 10; ++i) {
      MoveTo(X1 + (X2 - X1) * i / 10, Y1 + (Y2 - Y1) * i / 10);
      Sleep(15);
    }
    Sleep(50);
    Xdo("mouseup 1");
  }

  /// The screen as the X server shows it.
  std::unique_ptr<TBitmap> Screenshot() {
    std::string xwd = (Dir / "screen.xwd").string(), png = (Dir / "screen.png").string();
    EXPECT_EQ(std::system(("xwd -root -silent -display " + Display + " > " + xwd).c_str()), 0);
    EXPECT_EQ(std::system(("convert " + xwd + " " + png).c_str()), 0);
    auto shot = std::make_unique<TBitmap>();
    shot->LoadFromFile(png);
    return shot;
  }

  /// True once a screenshot satisfies Check, taken again for up to 3 seconds: the X
  /// server shows what the application sent a moment after the application reported it.
  bool ScreenShows(const std::function<bool(const TBitmap&)>& Check) {
    auto until = Clock::now() + std::chrono::seconds(3);
    for (;;) {
      if (Check(*Screenshot())) return true;
      if (Clock::now() >= until) return false;
      Sleep(100);
    }
  }

  static inline std::string Display;
  static inline std::string SkipReason;
  static inline pid_t XvfbPid = -1;
  fs::path Dir;
  pid_t AppPid = -1;
  int AppOut = -1;
  std::vector<std::string> Lines;
  int FormX = 0, FormY = 0, FormW = 0, FormH = 0;

  std::size_t FSeenIndex() const { return FSeen; }

private:
  std::size_t FSeen = 0;
  int FPointerX = -1, FPointerY = -1;
  std::string FPartial;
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

} // namespace
} // namespace korva::host::test
