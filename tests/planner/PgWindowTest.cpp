// The planner's window on a shared PostgreSQL database (a server of the tests' own), on
// Qt's offscreen platform: another planner's change reaches its grid through Qt's event
// loop alone, a change someone else makes while the appointment dialog is open is
// neither overwritten nor lost (the user is told and gets what was typed back), and the
// window rides out the server going away.
#include "examples/planner/ApptDialog.h"
#include "examples/planner/PlannerLive.h"
#include "examples/planner/PlannerWindow.h"
#include "tests/planner/PgCluster.h"
#include "tests/planner/QtApp.h"

#include <korva/days/KORVADays.h>
#include <korva/host/controls/Forms.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/qt/KorvaWidget.h>
#include <korva/qt/QtBackend.h>
#include <korva/server/KORVAServer.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStatusBar>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Qt's font database keeps fontconfig patterns for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace planner {
namespace {

namespace h = korva::host;
using test::TPgCluster;

const TDate Wednesday = h::EncodeDate(2025, 12, 24);

TApptRow Row(const std::string& ID, int H, const std::string& Text, const std::string& Who) {
  TApptRow r;
  r.ID = ID;
  r.Start = Wednesday + h::EncodeTime(H, 0, 0, 0);
  r.End = Wednesday + h::EncodeTime(H + 1, 0, 0, 0);
  r.Description = Text;
  r.Resources = {Who};
  return r;
}

/// A row's description, times and first resource.
std::string Text(const TApptRow& R) {
  return R.Description + " " + h::FormatDateTime("hh:nn", R.Start) + "-" +
         h::FormatDateTime("hh:nn", R.End) + " " + R.Resources.at(0);
}

/// Runs Qt's event loop until Done holds; false when it does not within a long while.
template <class F> bool EventsUntil(F Done) {
  QElapsedTimer t;
  t.start();
  while (!Done() && t.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    h::Application().ProcessMessages();
  }
  return Done();
}

class PgWindow : public ::testing::Test {
protected:
  void SetUp() override {
    test::App("planner_pg_window_tests");
    korva::qt::InstallBackend();
    static int n = 0;
    Url = TPgCluster::Shared().CreateDatabase("w" + std::to_string(++n));
    Other = OpenStorage(Url);
    Other->SetResources({"Ann", "Bob"});
    Other->Put(Row("x", 9, "Check-up", "Ann"));
    Store = OpenStorage(Url);
    Server = h::New<korva::TKORVAServer>(nullptr);
    Store->Connect(*Server);
    Window = std::make_unique<TPlannerWindow>(*Store, *Server, Wednesday);
    Live = std::make_unique<TPlannerLive>(*Store, Window->statusBar());
    Window->resize(1000, 700);
    Window->show();
    EventsUntil([] { return true; });
  }
  void TearDown() override {
    Live.reset();
    Window.reset();
    h::Free(Server);
    Store.reset();
    Other.reset();
    h::Application().SetBackend(nullptr);
  }
  /// The descriptions in the grid's column of Resource.
  std::string Shown(const std::string& Resource) const {
    korva::TKORVADaysCols* cols = Window->Grid()->Cols();
    for (int i = 0; i < cols->Count(); ++i) {
      korva::TKORVASched* s = cols->Items(i)->Schedule();
      if (!s || cols->Items(i)->SchedName() != Resource) continue;
      std::string text;
      for (int j = 0; j < s->ApptCount(); ++j)
        text += (text.empty() ? "" : ",") + s->GetAppt(j)->Description();
      return text;
    }
    return "(no column)";
  }
  /// What the grid painted last.
  std::vector<std::uint32_t> Pixels() const {
    const h::TBitmap& b = Window->Grid()->PaintBuffer();
    return b.Empty() ? std::vector<std::uint32_t>()
                     : std::vector<std::uint32_t>(b.Bits(), b.Bits() + b.Width() * b.Height());
  }
  std::string Url;
  std::unique_ptr<TPlannerStorage> Other, Store;
  korva::TKORVAServer* Server = nullptr;
  std::unique_ptr<TPlannerWindow> Window;
  std::unique_ptr<TPlannerLive> Live;
};

TEST_F(PgWindow, AnotherPlannersChangeIsPaintedWithoutAnyoneAsking) {
  EXPECT_EQ(Shown("Ann"), "Check-up");
  EXPECT_EQ(Live->StatusText().toStdString(),
            "Online: changes of other planners are shown as they come");
  const std::string path = Store->Path();
  EXPECT_EQ(path.find(TPgCluster::Shared().Password()), std::string::npos) << path;
  const std::vector<std::uint32_t> before = Pixels();
  TApptRow moved = Row("x", 11, "Check-up, moved", "Bob");
  moved.Version = 1;
  Other->Put(moved);
  EXPECT_TRUE(EventsUntil([&] { return Shown("Bob") == "Check-up, moved"; })) << Shown("Bob");
  EXPECT_EQ(Shown("Ann"), "");
  EXPECT_TRUE(EventsUntil([&] { return Pixels() != before; })) << "the grid was not painted again";
}

TEST_F(PgWindow, ADialogOverAnAppointmentChangedMeanwhileComesBackWithWhatWasTyped) {
  korva::TKORVAAppt* x = Server->FindAppt("x");
  ASSERT_NE(x, nullptr);
  int step = 0;
  std::string told, reopened;
  // The user's side, run from the dialogs' own event loops.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = dynamic_cast<TApptDialog*>(modal);
    auto* box = dynamic_cast<QMessageBox*>(modal);
    if (step == 0 && dialog) {
      TApptRow theirs = Row("x", 9, "Theirs", "Ann");
      theirs.Version = 1;
      Other->Put(theirs); // someone else, while this dialog is open
      step = 1;
    } else if (step == 1 && dialog && Store->KnownVersion("x") == 2) {
      dialog->DescriptionEdit()->setPlainText("Mine");
      dialog->accept();
      step = 2;
    } else if (step == 2 && box) {
      told = box->text().toStdString();
      box->accept();
      step = 3;
    } else if (step == 3 && dialog) {
      reopened = dialog->DescriptionEdit()->toPlainText().toStdString();
      dialog->accept();
      step = 4;
    }
  });
  user.start(10);
  Window->EditAppt(x);
  user.stop();
  EXPECT_EQ(step, 4);
  EXPECT_NE(told.find("changed by someone else while you edited it"), std::string::npos) << told;
  EXPECT_EQ(reopened, "Mine");
  TApptRow stored;
  ASSERT_TRUE(Other->Find("x", stored));
  EXPECT_EQ(stored.Description, "Mine");
  EXPECT_EQ(stored.Version, 3); // written once, over the version the user was shown
  EXPECT_EQ(Shown("Ann"), "Mine");
}

// Another planner's change arrives while the user edits an appointment in place, moves it
// with the keyboard or resizes it with the mouse: what the user then confirms is not written over
// that change; the user is told, and the dialog opens with the text typed or the place chosen.
TEST_F(PgWindow, AnEditInPlaceOrAMoveOverAChangeReadMeanwhileComesBackInTheDialog) {
  korva::TKORVADays* grid = Window->Grid();
  ASSERT_TRUE(EventsUntil([&] { return Window->LaidOut(); }));
  std::string told, offered;
  QTimer user; // the user's side, run from the dialogs' own event loops
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = dynamic_cast<QMessageBox*>(modal)) {
      told = box->text().toStdString();
      box->accept();
    } else if (auto* dialog = dynamic_cast<TApptDialog*>(modal)) {
      const TApptRow r = dialog->Row();
      offered = Text(r);
      dialog->accept();
    }
  });
  user.start(10);
  auto theirs = [&](const std::string& Text) {
    TApptRow r = Row("x", 9, Text, "Ann");
    Other->Find("x", r);
    r.Description = Text;
    const int version = Other->Put(r);
    EXPECT_TRUE(EventsUntil([&] { return Store->KnownVersion("x") == version; }));
  };
  auto mouse = [&](QEvent::Type Type, int X, int Y) {
    QMouseEvent e(Type, QPointF(X, Y), Window->GridWidget()->mapToGlobal(QPointF(X, Y)),
                  Qt::LeftButton,
                  Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QApplication::sendEvent(Window->GridWidget(), &e);
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      h::Application().ProcessMessages();
    }
  };
  auto key = [&](int Key, Qt::KeyboardModifiers Mods = {}) {
    QKeyEvent press(QEvent::KeyPress, Key, Mods);
    QApplication::sendEvent(Window->GridWidget(), &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Mods);
    QApplication::sendEvent(Window->GridWidget(), &release);
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      h::Application().ProcessMessages();
    }
  };
  struct Case {
    const char* Name;
    std::function<void()> Begin, End;
    const char* Theirs;
    const char* Offered;
  } cases[] = {
      {"an edit in place",
       [&] {
         grid->SetSelAppt(Server->FindAppt("x"));
         grid->EditAppt(0, Server->FindAppt("x"));
         ASSERT_TRUE(grid->Editing());
       },
       [&] {
         grid->Editor()->SetText("Typed in place");
         grid->FinishEditAppt();
       },
       "Theirs", "Typed in place 09:00-10:00 Ann"},
      {"a move with the keyboard",
       [&] {
         Window->GridWidget()->setFocus();
         grid->SetFocusedCol(0);
         grid->SetSelAppt(Server->FindAppt("x"));
         key(Qt::Key_M, Qt::ControlModifier);
         ASSERT_EQ(grid->KeyGesture(), korva::TKORVADays::kgMove);
       },
       [&] {
         key(Qt::Key_Right);
         key(Qt::Key_Return);
       },
       "Theirs, again", "Theirs, again 09:00-10:00 Bob"},
      {"a resize with the mouse",
       [&] {
         grid->SetSelAppt(Server->FindAppt("x"));
         const h::TRect r = grid->GetApptRect(1, Server->FindAppt("x"));
         mouse(QEvent::MouseButtonPress, r.Left + 10, r.Bottom - 2);
         ASSERT_EQ(grid->State(), korva::agsSizeAppt);
       },
       [&] {
         const h::TRect r = grid->GetApptRect(1, Server->FindAppt("x"));
         mouse(QEvent::MouseMove, r.Left + 10, r.Bottom + 2 * grid->RowHeight());
         mouse(QEvent::MouseButtonRelease, r.Left + 10, r.Bottom + 2 * grid->RowHeight());
       },
       "Theirs, once more", "Theirs, once more 09:00-11:30 Bob"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    told.clear();
    offered.clear();
    c.Begin();
    theirs(c.Theirs);
    c.End();
    EXPECT_TRUE(EventsUntil([&] { return !offered.empty(); }));
    EXPECT_NE(told.find("changed by someone else meanwhile"), std::string::npos) << told;
    EXPECT_EQ(offered, c.Offered);
    EXPECT_TRUE(EventsUntil([&] { return QApplication::activeModalWidget() == nullptr; }));
    TApptRow stored;
    ASSERT_TRUE(Other->Find("x", stored));
    // Confirmed in the dialog, over the version it showed.
    EXPECT_EQ(Text(stored), c.Offered);
  }
}

// The server stops under the window and starts again: the status bar says so, a change
// made meanwhile waits, and the window's own timer brings it to the database.
TEST_F(PgWindow, AWindowOfflineSaysSoKeepsItsChangeAndComesBackByItself) {
  TPgCluster& cluster = TPgCluster::Shared();
  cluster.Stop();
  EXPECT_TRUE(EventsUntil([&] { return !Store->Online(); })) << "the lost connection went unseen";
  korva::TKORVAAppt* x = Server->FindAppt("x");
  x->SetDescription("Made offline");
  x->Post();
  EXPECT_EQ(Live->StatusText().toStdString(),
            "Offline: the database cannot be reached; 1 change waits, trying again");
  EXPECT_EQ(Shown("Ann"), "Made offline");
  cluster.Start();
  EXPECT_TRUE(EventsUntil([&] { return Store->Online() && Store->Pending() == 0; }));
  EXPECT_EQ(Live->StatusText().toStdString(),
            "Online: changes of other planners are shown as they come");
  TApptRow stored;
  ASSERT_TRUE(OpenStorage(Url)->Find("x", stored));
  EXPECT_EQ(stored.Description, "Made offline");
  EXPECT_EQ(stored.Version, 2);
}

// The database's port taken by a program that never answers: a reconnect to it is under
// way for seconds, and the window's event loop runs all the while.
TEST_F(PgWindow, AReconnectToADatabaseThatNeverAnswersLeavesTheWindowResponsive) {
  TPgCluster& cluster = TPgCluster::Shared();
  cluster.Stop();
  EXPECT_TRUE(EventsUntil([&] { return !Store->Online(); }));
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  const int on = 1;
  ::setsockopt(silent, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(cluster.Port()));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(silent, 8), 0); // connections are taken in, never accepted nor answered
  bool write = false;
  EXPECT_TRUE(EventsUntil([&] { return Store->ConnectSocket(write) >= 0; }));
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(1);
  EXPECT_TRUE(EventsUntil([&] { return ticks >= 5; }));
  EXPECT_GE(Store->ConnectSocket(write), 0) << "the reconnect did not wait for an answer";
  EXPECT_FALSE(Store->Online());
  // It gives up at its deadline, and the next try after the server is back gets through.
  EXPECT_TRUE(EventsUntil([&] { return Store->ConnectSocket(write) < 0; }));
  EXPECT_EQ(Store->OfflineReason(), "no answer in time");
  ::close(silent);
  cluster.Start();
  EXPECT_TRUE(EventsUntil([&] { return Store->Online(); }));
}

} // namespace
} // namespace planner
