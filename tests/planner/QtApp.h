// The one Qt application of a planner window test program, on Qt's offscreen platform.
#pragma once

#include <QtWidgets/QApplication>

#include <cstdlib>

namespace planner::test {

/// Made on first use, named Name, and kept for the program's life (closing a window does
/// not end it).
inline QApplication& App(const char* Name) {
  static QApplication* app = [Name] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(Name), nullptr};
    auto* a = new QApplication(argc, argv);
    a->setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

} // namespace planner::test
