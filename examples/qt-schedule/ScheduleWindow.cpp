// The example of docs/qt-guide.md: a Qt main window (menu bar, toolbar, a dock with a
// calendar, a dock with notes) around a korva control on a data server, with Qt running
// the event loop. The date picked in the calendar chooses the day the view shows.
//
//   korva_qt_schedule                 the application (two windows: --two-windows)
//   korva_qt_schedule --trace         also writes what happens to its standard output
//                                     (the end-to-end test reads it)
//   korva_qt_schedule --check         shows the window, checks that the view drew the
//                                     day's appointments, and ends (the test suite runs it)
#include "examples/qt-schedule/ScheduleView.h"

#include "host/controls/Forms.h"
#include "host/controls/Menus.h"
#include "host/controls/StdCtrls.h"
#include "host/datetime/DateTime.h"
#include "qt/KorvaWidget.h"
#include "qt/QtBackend.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace example {

using namespace korva;

/// The application's storage: the server stores nothing itself.
struct TRow {
  TDateTime Start = 0, End = 0;
  std::string Text, Resource;
};
using TStore = std::map<std::string, TRow>;

bool Trace = false;
void Say(const std::string& Line) {
  if (!Trace) return;
  std::printf("%s\n", Line.c_str());
  std::fflush(stdout);
}

TDateTime ToKorva(const QDate& D) {
  return host::EncodeDate(D.year(), D.month(), D.day());
}

/// Loads and writes appointments through the server's events.
void Connect(TKORVAServer& Server, TStore& Store) {
  Server.OnNeedAppts = [&Server, &Store](host::TObject*, TKORVASched* Sched) {
    for (const auto& [id, row] : Store) {
      if (static_cast<int>(row.Start) != static_cast<int>(Sched->SchedDate()) ||
          !host::SameText(row.Resource, Sched->SchedName()))
        continue;
      TKORVAAppt* appt = nullptr;
      bool isNew = false;
      Server.RequestAppt(id, appt, isNew);
      if (!isNew) continue;
      appt->SetStartEnd(row.Start, row.Start, row.End, row.End);
      appt->SetDescription(row.Text);
      appt->AddSchedule(row.Resource);
    }
  };
  Server.OnPostAppt = [&Store](host::TObject*, TKORVAAppt* Appt) {
    TRow& row = Store[Appt->ID()];
    row.Start = Appt->StartDateTime();
    row.End = Appt->EndDateTime();
    row.Text = Appt->Description();
    row.Resource = Appt->ScheduleCount() ? Appt->GetSchedule(0) : "";
  };
  Server.OnDeleteAppt = [&Store](host::TObject*, TKORVAAppt* Appt) { Store.erase(Appt->ID()); };
}

/// A few appointments on Day and the day after.
void FillSample(TStore& Store, TDateTime Day) {
  const double h = 1 / 24.0;
  Store["a1"] = {Day + 9 * h, Day + 10 * h, "Standup", "Room A"};
  Store["a2"] = {Day + 11 * h, Day + 12.5 * h, "Design review", "Room A"};
  Store["a3"] = {Day + 14 * h, Day + 15 * h, "Dentist", "Room A"};
  Store["b1"] = {Day + 10 * h, Day + 11 * h, "Interview", "Room B"};
  Store["a4"] = {Day + 1 + 9 * h, Day + 1 + 12 * h, "Workshop", "Room A"};
}

class TScheduleWindow : public QMainWindow {
public:
  TScheduleWindow(TKORVAServer* Server, const std::string& Resource, const QString& Title) {
    setWindowTitle(Title);
    // [embed]
    // The korva control, hosted by a Qt widget that the layout sizes. The day-view grid
    // takes its place with the same lines: New<TKORVADays>(nullptr), SetServer, SetDate.
    FView = korva::host::New<TScheduleView>(nullptr);
    FView->SetServer(Server);
    FView->SetResource(Resource);
    auto* host = new korva::qt::TKorvaWidget(this);
    host->SetControl(FView); // the widget frees the control with itself
    setCentralWidget(host);
    // [embed]
    FHost = host;
    FView->SetHint("Appointments of " + Resource);
    FView->SetShowHint(true);
    FMenu = korva::host::New<korva::host::TPopupMenu>(nullptr);
    FMenu->AddItem("&Delete appointment", [this](host::TObject*) {
      if (TKORVAAppt* a = FView->Selected()) {
        Say("deleted " + a->ID());
        a->Delete();
      }
    });
    FMenu->AddItem("&Today",
                   [this](host::TObject*) { FCalendar->setSelectedDate(QDate::currentDate()); });
    FMenu->OnPopup = [](host::TObject*) { Say("menu open"); };
    FView->SetPopupMenu(FMenu);
    FView->OnSelect = [this](host::TObject*) {
      Say("selected " + (FView->Selected() ? FView->Selected()->ID() : std::string("none")));
    };
    FView->OnMouseWheel = [this](host::TObject*, host::TShiftState, int, host::TPoint, bool&) {
      QTimer::singleShot(0, [this] { Say("top " + std::to_string(FView->TopHour())); });
    };
    FView->OnApptMoved = [this](TKORVAAppt* A, TScheduleView*) {
      Say("moved " + A->ID() + " to " + FView->Resource());
    };

    // [calendar]
    // The dock's date chooses the day the korva control shows.
    FCalendar = new QCalendarWidget;
    auto* dock = new QDockWidget("Calendar", this);
    dock->setWidget(FCalendar);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    connect(FCalendar, &QCalendarWidget::selectionChanged, this,
            [this] { FView->SetDate(ToKorva(FCalendar->selectedDate())); });
    FView->SetDate(ToKorva(FCalendar->selectedDate()));
    // [calendar]

    // A second korva control: notes (a memo) in a dock of their own.
    FNotes = korva::host::New<korva::host::TMemo>(nullptr);
    FNotes->OnChange = [this](host::TObject*) { Say("notes " + FNotes->Text()); };
    FNotesHost = new korva::qt::TKorvaWidget;
    FNotesHost->SetControl(FNotes);
    auto* notes = new QDockWidget("Notes", this);
    notes->setWidget(FNotesHost);
    addDockWidget(Qt::LeftDockWidgetArea, notes);

    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("&Quit", qApp, &QApplication::quit);
    QMenu* view = menuBar()->addMenu("&View");
    QAction* today =
        view->addAction("&Today", [this] { FCalendar->setSelectedDate(QDate::currentDate()); });
    QToolBar* tools = addToolBar("Day");
    tools->addAction("Previous",
                     [this] { FCalendar->setSelectedDate(FCalendar->selectedDate().addDays(-1)); });
    tools->addAction(today);
    tools->addAction("Next",
                     [this] { FCalendar->setSelectedDate(FCalendar->selectedDate().addDays(1)); });
  }

  ~TScheduleWindow() override { korva::host::Free(FMenu); }

  TScheduleView* View() const { return FView; }
  korva::qt::TKorvaWidget* ViewWidget() const { return FHost; }

  /// "NAME X Y W H": where a widget is on the screen.
  static std::string Place(const std::string& Name, QWidget* W) {
    QPoint g = W->mapToGlobal(QPoint(0, 0));
    return Name + " " + std::to_string(g.x()) + " " + std::to_string(g.y()) + " " +
           std::to_string(W->width()) + " " + std::to_string(W->height());
  }

  /// Reports where the view, the notes and the appointments shown are.
  void SayPlaces(const std::string& Prefix) {
    Say(Place(Prefix + "view", FHost));
    Say(Place(Prefix + "notes", FNotesHost));
    double s = korva::qt::CurrentBackend()->Scale();
    QPoint g = FHost->mapToGlobal(QPoint(0, 0));
    TKORVASched* sched = FView->FindSchedule(FView->Resource(), FView->Date());
    for (int i = 0; sched && i < sched->ApptCount(); ++i) {
      host::TRect r = FView->ApptRect(sched->GetAppt(i));
      Say(Prefix + "appt " + sched->GetAppt(i)->ID() + " " +
          std::to_string(g.x() + int(r.Left / s)) + " " + std::to_string(g.y() + int(r.Top / s)) +
          " " + std::to_string(int(r.Width() / s)) + " " + std::to_string(int(r.Height() / s)));
    }
  }

private:
  TScheduleView* FView = nullptr;
  korva::qt::TKorvaWidget* FHost = nullptr;
  korva::host::TMemo* FNotes = nullptr;
  korva::qt::TKorvaWidget* FNotesHost = nullptr;
  korva::host::TPopupMenu* FMenu = nullptr;
  QCalendarWidget* FCalendar = nullptr;
};

/// --check: the view shows the day's first appointment in its colour.
bool ViewDrewAppointments(TScheduleWindow& W) {
  TKORVASched* s = W.View()->FindSchedule(W.View()->Resource(), W.View()->Date());
  if (!s || s->ApptCount() == 0) return false;
  host::TRect r = W.View()->ApptRect(s->GetAppt(0));
  double scale = korva::qt::CurrentBackend()->Scale();
  QImage img = W.ViewWidget()->grab().toImage();
  QPoint inside(static_cast<int>((r.Left + 2) * img.devicePixelRatio() / scale),
                static_cast<int>((r.Bottom - 3) * img.devicePixelRatio() / scale));
  return img.valid(inside) && (img.pixel(inside) & 0xFFFFFF) == 0xD0F0D0;
}

} // namespace example

int main(int argc, char** argv) {
  using namespace example;
  bool check = false, two = false;
  for (int i = 1; i < argc; ++i) {
    Trace = Trace || std::strcmp(argv[i], "--trace") == 0;
    check = check || std::strcmp(argv[i], "--check") == 0;
    two = two || std::strcmp(argv[i], "--two-windows") == 0;
  }
  // [start]
  QApplication app(argc, argv);
  korva::qt::InstallBackend(); // before creating korva controls: fonts take the screen's scale
  // [start]
  korva::host::Application().OnShowHint = [](std::string& Text, bool&, korva::host::TControl*) {
    Say("hint " + Text);
  };
  auto* server = korva::host::New<korva::TKORVAServer>(nullptr);
  TStore store;
  FillSample(store, ToKorva(QDate::currentDate()));
  Connect(*server, store);
  int rc = 0;
  {
    TScheduleWindow first(server, "Room A", "Schedule: Room A");
    first.setGeometry(20, 40, 560, 460);
    first.show();
    std::unique_ptr<TScheduleWindow> second;
    if (two) {
      second = std::make_unique<TScheduleWindow>(server, "Room B", "Schedule: Room B");
      second->setGeometry(600, 40, 400, 460);
      second->show();
    }
    QTimer::singleShot(0, [&] {
      first.SayPlaces("");
      if (second) second->SayPlaces("second ");
      Say("ready");
      if (check) {
        korva::host::Application().ProcessMessages();
        bool ok = ViewDrewAppointments(first);
        std::printf("%s\n", ok ? "the view shows the day's appointments" : "the view is blank");
        QApplication::exit(ok ? 0 : 1);
      }
    });
    rc = QApplication::exec();
  }
  korva::host::Free(server);
  korva::host::Application().SetBackend(nullptr);
  return rc;
}
