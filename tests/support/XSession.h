// What the end-to-end tests on a real X server share: a fixture that starts Xvfb on a free
// display for the test program (and stops it), starts the application under test with its
// standard output in a pipe, reads the lines it writes, drives the pointer and keyboard
// with xdotool, and takes screenshots. It stops only the processes it started.
#pragma once

#include "host/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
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

class XSessionTest : public ::testing::Test {
protected:
  using Clock = std::chrono::steady_clock;

  static bool OnPath(const std::string& Program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string d; std::getline(dirs, d, ':');)
      if (!d.empty() && access((std::filesystem::path(d) / Program).c_str(), X_OK) == 0)
        return true;
    return false;
  }

  /// Starts a program; its stdout goes to *Out (a pipe) when Out is given, else to
  /// /dev/null. Returns its pid.
  static pid_t Spawn(const std::vector<std::string>& Args, int* Out) {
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

  static void Stop(pid_t& Pid) {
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

  /// Starts Xvfb (1024 x 768) on a free display and points DISPLAY at it; records why the
  /// tests must be skipped when a tool is missing.
  static void StartXServer() {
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
  static void StopXServer() { Stop(XvfbPid); }

  /// Makes Dir, the folder for what a test writes (Area below KORVA_TEST_OUT).
  void MakeDir(const std::string& Area) {
    const char* out = std::getenv("KORVA_TEST_OUT");
    Dir = std::filesystem::path(out ? out : std::filesystem::temp_directory_path().string()) / Area;
    std::filesystem::create_directories(Dir);
  }
  /// Starts the application with its standard output read by WaitFor.
  void StartApp(const std::vector<std::string>& Args) {
    AppPid = Spawn(Args, &AppOut);
    ASSERT_GT(AppPid, 0);
  }

  /// Stops the application; after a failure prints what it said.
  void StopApp() {
    if (HasFailure())
      for (const std::string& l : Lines) std::printf("app said: %s\n", l.c_str());
    Stop(AppPid);
    if (AppOut >= 0) close(AppOut);
    AppOut = -1;
  }

  /// Runs xdotool with the given arguments on our display.
  static void Xdo(const std::string& Args) {
    ASSERT_EQ(std::system(("xdotool " + Args).c_str()), 0) << "xdotool " << Args;
  }
  /// Moves the pointer to a screen point. xdotool's --sync waits for the pointer to move,
  /// so a move to where it already is would wait for its time-out: skipped.
  void MoveToScreen(int X, int Y) {
    if (X == FPointerX && Y == FPointerY) return;
    FPointerX = X;
    FPointerY = Y;
    Xdo("mousemove --sync " + std::to_string(X) + " " + std::to_string(Y));
  }
  /// A drag with the left button between two screen points, in small steps as a hand
  /// would move.
  void DragScreen(int X1, int Y1, int X2, int Y2) {
    MoveToScreen(X1, Y1);
    Xdo("mousedown 1");
    for (int i = 1; i <= 10; ++i) {
      MoveToScreen(X1 + (X2 - X1) * i / 10, Y1 + (Y2 - Y1) * i / 10);
      Sleep(15);
    }
    Sleep(50);
    Xdo("mouseup 1");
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
  /// The index of the line after the last one WaitFor returned.
  std::size_t FSeenIndex() const { return FSeen; }

  /// The screen as the X server shows it.
  std::unique_ptr<TBitmap> Screenshot() {
    std::string xwd = (Dir / "screen.xwd").string(), png = (Dir / "screen.png").string();
    // xwd asks about the windows on the screen as it reads it; one that closes meanwhile
    // (a hint, a menu) makes it fail with BadWindow, and a moment later it succeeds.
    int xwdResult = -1;
    for (int attempt = 0; attempt < 5 && xwdResult != 0; ++attempt) {
      if (attempt) usleep(100 * 1000);
      xwdResult = std::system(
          ("xwd -root -silent -display " + Display + " > " + xwd + " 2>/dev/null").c_str());
    }
    EXPECT_EQ(xwdResult, 0);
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
  std::filesystem::path Dir;
  pid_t AppPid = -1;
  int AppOut = -1;
  std::vector<std::string> Lines;

private:
  std::size_t FSeen = 0;
  int FPointerX = -1, FPointerY = -1;
  std::string FPartial;
};

} // namespace korva::host::test
