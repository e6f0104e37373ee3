// korva controls hosted in Qt widgets on Qt's offscreen platform: frames as the headless
// backend draws them, input from QTest, Qt's focus chain, Qt's loop running korva's
// timers and messages (also inside a modal dialog), hints and menus as Qt windows, a drag
// between two Qt windows, and device pixels on a screen of ratio 2.
#include "host/controls/ExtCtrls.h"
#include "host/controls/Forms.h"
#include "host/controls/HeadlessBackend.h"
#include "host/controls/Menus.h"
#include "host/controls/StdCtrls.h"
#include "host/graphics/Canvas.h"
#include "qt/KorvaWidget.h"
#include "qt/QtBackend.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Qt's font database (for the Qt widgets of these tests) keeps fontconfig patterns for
// the life of the process; korva's own use of fontconfig is checked by its other tests.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer finds this function by its exact name, so the name and C linkage must stay. The
  // rule hides leaks whose call stack passes through libfontconfig.so and leaves the others
  // reported.
  return "leak:libfontconfig.so\n";
}

namespace korva::qt::test {
namespace {

using namespace korva::host;

/// A control that writes what reaches it to a log and paints a pattern of its own.
class TProbe : public TCustomControl {
public:
  // The handlers append to the string behind Log through a plain pointer, so the string must
  // outlive the events that can still reach the probe. A null Log turns logging off.
  explicit TProbe(TComponent* AOwner, std::string* Log) : TCustomControl(AOwner), FLog(Log) {
    SetTabStop(true);
    OnMouseDown = [this](TObject*, TMouseButton B, TShiftState S, int X, int Y) {
      Add("down " + Button(B) + Mods(S) + " " + Pos(X, Y));
    };
    OnMouseUp = [this](TObject*, TMouseButton B, TShiftState, int X, int Y) {
      Add("up " + Button(B) + " " + Pos(X, Y));
    };
    OnDblClick = [this](TObject*) { Add("dbl"); };
    OnMouseWheel = [this](TObject*, TShiftState, int Delta, TPoint, bool& Handled) {
      Add("wheel " + std::to_string(Delta));
      Handled = true;
    };
    OnMouseEnter = [this](TObject*) { Add("enter"); };
    OnMouseLeave = [this](TObject*) { Add("leave"); };
    // The key is logged as its number, not its character: K is 75 with or without Shift, and the
    // modifiers follow as text.
    OnKeyDown = [this](TObject*, std::uint16_t& Key, TShiftState S) {
      Add("key " + std::to_string(Key) + Mods(S));
    };
    // The character is logged as a decimal code point, so "k" reads 107 and "K" reads 75.
    OnKeyPress = [this](TObject*, char32_t& Key) { Add("char " + std::to_string(Key)); };
    OnEnter = [this](TObject*) { Add("focus"); };
    OnExit = [this](TObject*) { Add("unfocus"); };
  }

protected:
  void Paint() override {
    TCanvas& c = Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect(ClientRect());
    c.Brush().SetColor(TColor(0x3366CC));
    c.FillRect(Rect(5, 5, Width() / 2, Height() / 2));
    c.Brush().SetStyle(bsClear);
    c.TextOut(10, Height() / 2 + 4, "korva 0123");
  }

private:
  // The separator goes in front of an entry only when the log already holds something. A click
  // thus reads "down L 10,20, up L 10,20", and a test may clear the log at any point without a
  // stray comma at the start.
  void Add(const std::string& S) {
    if (FLog) *FLog += (FLog->empty() ? "" : ", ") + S;
  }
  static std::string Button(TMouseButton B) { return B == mbLeft ? "L" : B == mbRight ? "R" : "M"; }
  // Shift comes before Ctrl whatever the order of pressing, so expected strings must use
  // "+shift+ctrl".
  static std::string Mods(TShiftState S) {
    return std::string(S.Contains(ssShift) ? "+shift" : "") + (S.Contains(ssCtrl) ? "+ctrl" : "");
  }
  static std::string Pos(int X, int Y) { return std::to_string(X) + "," + std::to_string(Y); }
  std::string* FLog;
};

QApplication& App() {
  // The application is built on the first call, shared by all tests of the process and never
  // deleted.
  static QApplication* app = [] {
    // The platform must be chosen before QApplication is constructed, since Qt loads its platform
    // plugin there.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The process id in the name keeps test processes that run side by side out of each other's
    // directory. Qt expects the runtime directory to be accessible to its owner alone, hence the
    // permissions set below.
    auto dir = std::filesystem::temp_directory_path() / ("korva-qt-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    // QApplication keeps references to argc and argv, so they have to live as long as it does;
    // plain locals would dangle once this lambda returns.
    static int argc = 1;
    static char name[] = "qt_tests";
    static char* argv[] = {name, nullptr};
    auto* a = new QApplication(argc, argv);
    // Tests close their windows while a loop may be running. With Qt's default, closing the last
    // one could end QApplication::exec before the test's own quit.
    a->setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

class QtWidget : public ::testing::Test {
protected:
  // The QApplication must exist before anything of Qt's widgets is used, so App() comes before the
  // backend.
  void SetUp() override {
    App();
    InstallBackend();
  }
  // Components go first, while the backend that serves their windows is still installed. The
  // density returns to 96 because HeadlessPixels changes it globally and the next test must not
  // inherit that.
  void TearDown() override {
    Application().DestroyComponents();
    Application().SetBackend(nullptr);
    Screen().SetPixelsPerInch(96);
  }
  /// Lets Qt deliver what is queued and korva handle it.
  static void Pump() {
    // Handling one message can queue another, so a single pass may leave work behind; three passes
    // let short chains of events settle.
    for (int i = 0; i < 3; ++i) Application().ProcessMessages();
  }

  /// The pixels the headless backend shows for the control Make creates, W x H pixels at
  /// Ppi pixels per inch. Leaves the qt backend installed again.
  static std::vector<std::uint32_t> HeadlessPixels(const std::function<TWinControl*()>& Make, int W,
                                                   int H, int Ppi) {
    auto backend = std::make_unique<THeadlessBackend>(TSize{800, 600});
    // This pointer is valid only until SetBackend(nullptr) below, as the application owns the
    // backend after the move.
    THeadlessBackend* hb = backend.get();
    Application().SetBackend(std::move(backend));
    // The density is set before Make runs, so the control is created and laid out at Ppi from the
    // start.
    Screen().SetPixelsPerInch(Ppi);
    TWinControl* c = Make();
    c->SetBounds(0, 0, W, H);
    c->HandleNeeded();
    Application().ProcessMessages();
    // The pixels are copied here because the window goes away with the control. The control in
    // turn is freed while its backend still exists.
    std::vector<std::uint32_t> pixels = hb->Window(c->Handle())->Pixels;
    Free(c);
    Application().SetBackend(nullptr);
    InstallBackend();
    return pixels;
  }

  /// How many pixels of the widget's grab differ from Expected (W x H device pixels).
  static int Differences(QWidget& W, const std::vector<std::uint32_t>& Expected, int Width,
                         int Height) {
    // A grab has device pixels: on a screen of ratio 2 a widget of 160 x 80 gives an image of 320
    // x 160. The RGB32 format gives one 32-bit value per pixel to compare.
    QImage img = W.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.width(), Width);
    EXPECT_EQ(img.height(), Height);
    // A wrong size returns -1, which fails a comparison with 0 and keeps the loop from reading
    // past the image or Expected.
    if (img.width() != Width || img.height() != Height) return -1;
    int diff = 0;
    for (int y = 0; y < Height; ++y) {
      auto* row = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
      // The mask drops the top byte, which RGB32 fills with 0xFF. Expected is compared unmasked,
      // so its top byte has to be 0. It is stored row by row: at a width of 180, pixel (5, 2) is
      // entry 365.
      for (int x = 0; x < Width; ++x)
        if ((row[x] & 0xFFFFFF) != Expected[static_cast<std::size_t>(y * Width + x)]) ++diff;
    }
    return diff;
  }
};

TEST_F(QtWidget, FramesAreTheHeadlessBackendsPixels) {
  auto make = [](bool Lunch) {
    auto* memo = New<TMemo>(nullptr);
    memo->Lines().Add("Dentist 9:30");
    memo->Lines().Add("Standup \u00e9t\u00e9 10:00");
    if (Lunch) memo->Lines().Add("Lunch");
    return memo;
  };
  // Both reference frames are taken before the Qt widget exists, because HeadlessPixels replaces
  // the application's backend while it runs and a live widget would lose its own.
  std::vector<std::uint32_t> expected = HeadlessPixels([&] { return make(false); }, 180, 90, 96);
  std::vector<std::uint32_t> after = HeadlessPixels([&] { return make(true); }, 180, 90, 96);
  TKorvaWidget w;
  w.resize(180, 90);
  w.SetControl(make(false));
  w.show();
  Pump();
  Application().SetFocusedControl(nullptr); // no caret: the headless memo has no focus
  Pump();
  EXPECT_EQ(Differences(w, expected, 180, 90), 0);
  // A part changed later reaches the screen too.
  static_cast<TMemo*>(w.Control())->Lines().Add("Lunch");
  Pump();
  EXPECT_EQ(Differences(w, after, 180, 90), 0);
}

TEST_F(QtWidget, InputReachesTheControl) {
  struct TCase {
    const char* Name;
    std::function<void(TKorvaWidget&)> Act;
    const char* Expected;
  };
  // Expected is the whole log of a case, so an extra or a missing event fails it as much as a
  // wrong one. The widget is shared by the cases, which run in this order.
  const TCase cases[] = {
      {"click",
       [](TKorvaWidget& w) {
         QTest::mouseClick(&w, Qt::LeftButton, {}, {10, 20});
       },
       "down L 10,20, up L 10,20"},
      {"right click with shift",
       [](TKorvaWidget& w) {
         QTest::mouseClick(&w, Qt::RightButton, Qt::ShiftModifier, {30, 5});
       },
       "down R+shift 30,5, up R 30,5"},
      {"double click",
       [](TKorvaWidget& w) {
         // As Qt delivers a double click: the second press comes before the double click.
         const QEvent::Type sequence[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                          QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                                          QEvent::MouseButtonRelease};
         // The five events are stamped 40 ms apart, from 50000040 to 50000200, so the two presses
         // are close in time. The second press and the double click must together give one "dbl"
         // and one "down", not two downs.
         quint64 time = 50000000;
         for (QEvent::Type t : sequence) {
           // Qt reports the buttons held after the event, so a release carries none while presses
           // and the double click carry the left one.
           bool down = t != QEvent::MouseButtonRelease;
           QMouseEvent e(t, QPointF(8, 8), w.mapToGlobal(QPointF(8, 8)), Qt::LeftButton,
                         down ? Qt::LeftButton : Qt::NoButton, {});
           e.setTimestamp(time += 40);
           QApplication::sendEvent(&w, &e);
         }
       },
       "down L 8,8, up L 8,8, dbl, down L 8,8, up L 8,8"},
      {"double click alone (the press went elsewhere)",
       [](TKorvaWidget& w) {
         // Only the double click reaches the widget here, with no press before it, and the control
         // must see it as an ordinary press.
         QTest::mouseDClick(&w, Qt::LeftButton, {}, {9, 9});
       },
       "down L 9,9"},
      {"wheel",
       [](TKorvaWidget& w) {
         // Qt counts 120 per wheel notch, so -240 is two notches towards the user; the control
         // gets the sum in one call.
         QWheelEvent e(QPointF(12, 12), w.mapToGlobal(QPointF(12, 12)), {}, {0, -240}, Qt::NoButton,
                       {}, Qt::NoScrollPhase, false);
         QApplication::sendEvent(&w, &e);
       },
       "wheel -240"},
      {"letter", [](TKorvaWidget& w) { QTest::keyClick(&w, Qt::Key_K); }, "key 75, char 107"},
      {"capital letter", [](TKorvaWidget& w) { QTest::keyClick(&w, 'K', Qt::ShiftModifier); },
       "key 16+shift, key 75+shift, char 75"},
      {"arrow", [](TKorvaWidget& w) { QTest::keyClick(&w, Qt::Key_Left); }, "key 37"},
      {"Delete types nothing",
       [](TKorvaWidget& w) {
         // The event carries the text 0x7F, a control character. It must come through as key 46
         // alone, with no "char 127" after it.
         QKeyEvent e(QEvent::KeyPress, Qt::Key_Delete, {}, QString(QChar(0x7F)));
         QApplication::sendEvent(&w, &e);
       },
       "key 46"},
      {"Ctrl+F5", [](TKorvaWidget& w) { QTest::keyClick(&w, Qt::Key_F5, Qt::ControlModifier); },
       "key 17+ctrl, key 116+ctrl"},
      {"composed by an input method",
       [](TKorvaWidget& w) {
         // Committed text has no key behind it, so only a character arrives: U+00E9 is 233 in
         // decimal.
         QInputMethodEvent e;
         e.setCommitString(QString::fromUtf8("\u00e9"));
         QApplication::sendEvent(&w, &e);
       },
       "char 233"},
      {"Enter", [](TKorvaWidget& w) { QTest::keyClick(&w, Qt::Key_Return); }, "key 13, char 13"},
      {"enter and leave",
       [](TKorvaWidget& w) {
         // The pointer was put over the widget before the loop, so a leave is the first change the
         // control can notice. Pumping between the events lets each one be handled before the
         // next.
         QEvent leave(QEvent::Leave);
         QApplication::sendEvent(&w, &leave);
         Pump();
         QEnterEvent enter(QPointF(40, 40), QPointF(40, 40), w.mapToGlobal(QPointF(40, 40)));
         QApplication::sendEvent(&w, &enter);
         Pump();
         QApplication::sendEvent(&w, &leave);
       },
       "leave, enter, leave"},
  };
  std::string log;
  TKorvaWidget w;
  w.resize(100, 80);
  w.SetControl(New<TProbe>(nullptr, &log));
  w.show();
  w.setFocus();
  QTest::mouseMove(&w, {1, 1}); // the pointer is over the control from here on
  Pump();
  for (const TCase& c : cases) {
    // Clearing before each case also drops the focus and enter entries that the setup above
    // produced.
    log.clear();
    c.Act(w);
    Pump();
    EXPECT_EQ(log, c.Expected) << c.Name;
  }
  // The control's cursor shows over the widget.
  w.Control()->SetCursor(crHandPoint);
  QTest::mouseMove(&w, {50, 50});
  Pump();
  EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(QtWidget, FollowsQtsFocusChainVisibilityAndEnabledState) {
  std::string log;
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Qt's default tab order is the order of creation, so building the three widgets in this
  // sequence puts the korva widget between the two line edits.
  auto* before = new QLineEdit(&window);
  auto* view = new TKorvaWidget(&window);
  auto* after = new QLineEdit(&window);
  layout->addWidget(before);
  layout->addWidget(view);
  layout->addWidget(after);
  view->SetControl(New<TProbe>(nullptr, &log));
  window.resize(200, 300);
  window.show();
  before->setFocus();
  Pump();
  // The layout sized the control.
  EXPECT_EQ(view->Control()->Width(), view->width());
  EXPECT_EQ(view->Control()->Height(), view->height());

  QTest::keyClick(before, Qt::Key_Tab);
  Pump();
  EXPECT_EQ(QApplication::focusWidget(), view);
  EXPECT_EQ(Screen().ActiveControl(), view->Control());
  QTest::keyClick(view, Qt::Key_Tab);
  Pump();
  EXPECT_EQ(QApplication::focusWidget(), after);
  // Focus on a plain Qt widget leaves korva with no active control, rather than the last one it
  // had.
  EXPECT_EQ(Screen().ActiveControl(), nullptr);
  QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
  Pump();
  EXPECT_EQ(QApplication::focusWidget(), view);
  // The log is checked before the widget is disabled, since Qt takes the focus from a disabled or
  // hidden widget and that could add entries.
  EXPECT_EQ(log, "focus, unfocus, focus");

  // There is no Pump from here on: the enabled and visible states must reach the control within
  // the Qt call itself.
  view->setEnabled(false);
  EXPECT_FALSE(view->Control()->Enabled());
  view->setEnabled(true);
  EXPECT_TRUE(view->Control()->Enabled());
  view->hide();
  EXPECT_FALSE(view->Control()->Visible());
  view->show();
  EXPECT_TRUE(view->Control()->Visible());
}

TEST_F(QtWidget, QtsLoopRunsKorvasTimersAndMessagesAlsoInAModalDialog) {
  std::string log;
  TKorvaWidget* inDialog = nullptr;
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  inDialog = new TKorvaWidget(&dialog);
  layout->addWidget(inDialog);
  inDialog->SetControl(New<TProbe>(nullptr, &log));
  dialog.resize(120, 100);

  auto* timer = New<TTimer>(nullptr);
  timer->SetInterval(20);
  int ticks = 0;
  timer->SetOnTimer([&](TObject*) {
    ++ticks;
    // Testing for exactly 2 opens the dialog once, however many ticks follow.
    if (ticks == 2) {
      ASSERT_FALSE(dialog.isVisible());
      // From a korva timer: a modal Qt dialog whose korva control still gets clicks and
      // whose posted message still runs.
      QTimer::singleShot(0, [&] { QTest::mouseClick(inDialog, Qt::LeftButton, {}, {6, 7}); });
      Application().Post([&] { log += log.empty() ? "posted" : ", posted"; });
      // exec blocks inside this korva timer handler until the dialog closes. The click and the
      // message queued just above can therefore run only in the dialog's nested loop, which is
      // what the test is after.
      dialog.exec();
    }
    // The count alone must not end the loop, because ticks may also arrive while the dialog is
    // open. It is read again after exec returns, so the tick that opened the dialog can quit too.
    if (ticks >= 4 && !dialog.isVisible()) QApplication::quit();
  });
  // Stops a loop that korva's timers fail to end, so a fault fails instead of hanging.
  bool stuck = false;
  QTimer::singleShot(20000, [&] {
    stuck = true;
    QApplication::exit(1);
  });
  // The timer handler is stuck in exec, so a separate Qt timer looks every 5 ms whether both the
  // click and the posted message were logged, and then closes the dialog.
  auto closeWhenClicked = std::make_unique<QTimer>();
  QObject::connect(closeWhenClicked.get(), &QTimer::timeout, [&] {
    if (log.find("up L 6,7") != std::string::npos && log.find("posted") != std::string::npos)
      dialog.accept();
  });
  closeWhenClicked->start(5);
  QApplication::exec();
  EXPECT_FALSE(stuck);
  EXPECT_GE(ticks, 4);
  // The log is searched rather than compared whole, as focus and enter entries may lie between and
  // the order of click and message is not fixed.
  EXPECT_NE(log.find("down L 6,7"), std::string::npos) << log;
  EXPECT_NE(log.find("posted"), std::string::npos) << log;
  // The handler refers to locals of this test, so the timer must go before they do.
  Free(timer);
}

TEST_F(QtWidget, HintsAndPopupMenusAreQtPopupWindowsAtTheirScreenPlaces) {
  std::string log;
  TKorvaWidget w;
  w.resize(120, 80);
  w.move(200, 150);
  auto* probe = New<TProbe>(nullptr, &log);
  probe->SetHint("Dentist");
  probe->SetShowHint(true);
  auto* menu = New<TPopupMenu>(nullptr);
  bool chosen = false;
  menu->AddItem("&Open");
  menu->AddItem("&Delete", [&](TObject*) { chosen = true; });
  probe->SetPopupMenu(menu);
  w.SetControl(probe);
  w.show();
  Pump();

  QTest::mouseMove(&w, {30, 30});
  Pump();
  // The move starts the wait for the hint; running 50 ms beyond the pause leaves room for its
  // timer to fire.
  Application().ProcessMessagesFor(Application().HintPause() + 50);
  ASSERT_NE(Application().HintWindow(), nullptr);
  auto* hint = CurrentBackend()->WidgetOf(Application().HintWindow()->Handle());
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->windowType(), Qt::ToolTip);
  QPoint at = w.mapToGlobal(QPoint(30, 30));
  // The hint opens 20 pixels below the pointer: with the widget's corner at 200,150 the pointer is
  // at 230,180 and the hint at 230,200.
  EXPECT_EQ(hint->geometry().topLeft(), at + QPoint(0, 20));

  QTest::mouseClick(&w, Qt::RightButton, {}, {40, 20});
  Pump();
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  // The menu must be drawn by korva on its own surface, not by a QMenu.
  EXPECT_TRUE(dynamic_cast<TKorvaSurface*>(popup));
  EXPECT_EQ(popup->geometry().topLeft(), w.mapToGlobal(QPoint(40, 20)));
  // The second item, chosen with the mouse on the popup.
  QPoint second(10, popup->height() * 3 / 4);
  // Three quarters down is the middle of the lower of two equal items: in a popup 40 high, y is 30
  // and the second item spans 20 to 40.
  QTest::mouseMove(popup, second);
  QTest::mouseClick(popup, Qt::LeftButton, {}, second);
  Pump();
  Pump();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  Free(menu);
}

TEST_F(QtWidget, DragsFromOneQtWindowToAnother) {
  std::string log;
  TKorvaWidget from, to;
  from.resize(100, 100);
  from.move(50, 50);
  to.resize(100, 100);
  to.move(400, 50);
  // Neither probe gets a log, so the test's own string holds nothing but the drop.
  auto* source = New<TProbe>(nullptr, nullptr);
  source->SetDragMode(dmAutomatic);
  auto* target = New<TProbe>(nullptr, nullptr);
  target->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& Accept) {
    Accept = true;
  };
  target->OnDragDrop = [&](TObject*, TObject* Source, int X, int Y) {
    log = std::string(Source == source ? "from source" : "other") + " at " + std::to_string(X) +
          "," + std::to_string(Y);
  };
  from.SetControl(source);
  to.SetControl(target);
  from.show();
  to.show();
  Pump();
  // The press grabs the pointer: every move and the release go to the first window, in
  // its coordinates, wherever the pointer is.
  QPoint offset = to.mapToGlobal(QPoint(0, 0)) - from.mapToGlobal(QPoint(0, 0));
  QTest::mousePress(&from, Qt::LeftButton, {}, {20, 20});
  // The moves go from x = 24 to x = 40 in steps of 4, ending 20 pixels from the press, so the drag
  // can start before the pointer leaves the window.
  for (int i = 1; i <= 5; ++i) {
    QMouseEvent move(QEvent::MouseMove, QPointF(20 + i * 4, 20),
                     from.mapToGlobal(QPointF(20 + i * 4, 20)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&from, &move);
    Pump();
  }
  // With the windows at x = 50 and x = 400 the offset is 350,0 and the drop is 380,40 in the first
  // window's coordinates, far outside its width of 100. The target must still see 30,40.
  QPoint drop = offset + QPoint(30, 40);
  QMouseEvent over(QEvent::MouseMove, QPointF(drop), from.mapToGlobal(QPointF(drop)), Qt::NoButton,
                   Qt::LeftButton, {});
  // The pointer passes over the target before the release, so the target has the chance to accept
  // the drag.
  QApplication::sendEvent(&from, &over);
  Pump();
  QTest::mouseRelease(&from, Qt::LeftButton, {}, drop);
  Pump();
  EXPECT_EQ(log, "from source at 30,40");
}

// Run by ctest with QT_SCALE_FACTOR=2 (see CMakeLists.txt).
TEST_F(QtWidget, DrawsAtDevicePixelsOnAScreenOfRatioTwo) {
  if (CurrentBackend()->Scale() != 2) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
  EXPECT_EQ(Screen().PixelsPerInch(), 192);
  auto make = [] {
    auto* memo = New<TMemo>(nullptr);
    memo->Lines().Add("Dentist 9:30");
    return memo;
  };
  // Size and density are both doubled for the reference: the widget's 160 x 80 at ratio 2 is 320 x
  // 160 pixels at 192 per inch.
  std::vector<std::uint32_t> expected = HeadlessPixels(make, 320, 160, 192);
  TKorvaWidget w;
  w.resize(160, 80);
  w.SetControl(make());
  w.show();
  Pump();
  Application().SetFocusedControl(nullptr); // no caret: the headless memo has no focus
  Pump();
  // korva's sizes are device pixels, Qt's are logical ones, so the control is twice as wide as its
  // widget.
  EXPECT_EQ(w.Control()->Width(), 320);
  EXPECT_EQ(Differences(w, expected, 320, 160), 0);
  // Clicks arrive at device pixels.
  std::string log;
  TKorvaWidget probe;
  probe.resize(50, 50);
  probe.SetControl(New<TProbe>(nullptr, &log));
  probe.show();
  Pump();
  QTest::mouseClick(&probe, Qt::LeftButton, {}, {10, 15});
  Pump();
  // Qt's 10,15 becomes 20,30 for the control. Focus or enter entries may come first, hence the
  // search.
  EXPECT_NE(log.find("down L 20,30"), std::string::npos) << log;
}

} // namespace
} // namespace korva::qt::test
