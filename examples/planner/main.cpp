// korva-planner: plans the rooms and people of a practice, a workshop or a front desk.
//
//   korva-planner [--database FILE|postgresql://...] [--date YYYY-MM-DD] [--view day|week]
//                 [--render FOLDER] [--print-pdf FILE] [--trace]
//
// The database is FILE, or the PostgreSQL database of a postgresql:// connection string
// (shared with other planners, changes shown live), else planner.db in the user's data folder
// ($XDG_DATA_HOME/korva, else ~/.local/share/korva); a new one starts with a sample week. The
// grid's settings (view, resources, granularity, prime time, headers) are kept in planner-grid.form
// there. Without a display (no DISPLAY nor WAYLAND_DISPLAY), or with --render, the planner writes
// the day's view to a PNG and a PDF (in FOLDER, else the data folder), says where, and ends.
// --print-pdf prints the days shown through the day printer to FILE (A4 landscape) and ends.
// --trace reports the window's layout and every write on standard output (PlannerTrace.h), for
// programs that drive the planner.
#include "PlannerLive.h"
#include "PlannerPrint.h"
#include "PlannerRender.h"
#include "PlannerTrace.h"
#include "PlannerWindow.h"
#include "SampleWeek.h"

#include <korva/host/controls/Forms.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/qt/QtBackend.h>
#include <korva/server/KORVAServer.h>

#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QStatusBar>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace h = korva::host;
using namespace planner;

const char* const Usage =
    "usage: korva-planner [--database FILE|postgresql://...] [--date YYYY-MM-DD]\n"
    "                     [--view day|week] [--render FOLDER] [--print-pdf FILE] [--trace]\n";

struct TOptions {
  std::string Database, RenderDir, PrintPdf;
  std::optional<TDate> Date;
  std::optional<TPlannerView> View;
  bool Render = false;
  bool Trace = false;
};

bool Set(const char* Name) {
  const char* v = std::getenv(Name);
  return v && *v;
}

/// $XDG_DATA_HOME/korva, else ~/.local/share/korva; empty when neither can be told.
fs::path DataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "korva";
  const char* home = std::getenv("HOME");
  if (home && fs::path(home).is_absolute()) return fs::path(home) / ".local/share/korva";
  return {};
}

bool ParseDate(const std::string& Text, TDate& Out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (std::sscanf(Text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
  return h::TryEncodeDate(y, m, d, Out);
}

/// Reads the command line; false (after a message) when it cannot be used.
bool Parse(int argc, char** argv, TOptions& O, int& Exit) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      std::fputs(Usage, stdout);
      Exit = 0;
      return false;
    }
    if (a == "--trace") {
      O.Trace = true;
    } else if (a == "--database" && hasValue) {
      O.Database = argv[++i];
    } else if (a == "--print-pdf" && hasValue) {
      O.PrintPdf = argv[++i];
    } else if (a == "--render" && hasValue) {
      O.RenderDir = argv[++i];
      O.Render = true;
    } else if (a == "--view" && hasValue &&
               (std::strcmp(argv[i + 1], "day") == 0 || std::strcmp(argv[i + 1], "week") == 0)) {
      O.View = std::strcmp(argv[++i], "week") == 0 ? TPlannerView::Week : TPlannerView::Day;
    } else if (a == "--date" && hasValue) {
      TDate d = 0;
      if (!ParseDate(argv[++i], d)) {
        std::fprintf(stderr, "korva-planner: %s is not a date (YYYY-MM-DD)\n", argv[i]);
        Exit = 2;
        return false;
      }
      O.Date = d;
    } else {
      std::fprintf(stderr, "korva-planner: unknown or incomplete argument %s\n%s", argv[i], Usage);
      Exit = 2;
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  TOptions opt;
  int exit = 0;
  if (!Parse(argc, argv, opt, exit)) return exit;
  const bool display = Set("DISPLAY") || Set("WAYLAND_DISPLAY");
  if (!display && opt.PrintPdf.empty()) opt.Render = true;
  const bool batch = opt.Render || !opt.PrintPdf.empty(); // no one at the window
  const fs::path data = DataFolder();
  if ((opt.Database.empty() || (opt.Render && opt.RenderDir.empty())) && data.empty()) {
    std::fprintf(stderr, "korva-planner: neither XDG_DATA_HOME nor HOME tells where the "
                         "data folder is; give --database FILE\n");
    return 1;
  }
  std::error_code ec;
  if (opt.Database.empty()) { // a PostgreSQL database is named by its connection string
    fs::create_directories(data, ec);
    if (ec) {
      std::fprintf(stderr, "korva-planner: the data folder %s cannot be made: %s\n", data.c_str(),
                   ec.message().c_str());
      return 1;
    }
    opt.Database = (data / "planner.db").string();
  }
  if (opt.Render && opt.RenderDir.empty()) opt.RenderDir = data.string();
  if (batch && !display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Without a window the user reads the output: Qt's notes about the offscreen platform
  // (no runtime folder, no window manager) are not for them; its errors still are.
  if (batch)
    qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Text) {
      if (Type == QtCriticalMsg || Type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
    });

  QApplication app(argc, argv);
  korva::qt::InstallBackend(); // before any korva control: fonts take the screen's scale
  const bool gui = !batch;
  auto report = [gui](const std::string& Message) {
    std::fprintf(stderr, "korva-planner: %s\n", Message.c_str());
    if (gui) QMessageBox::critical(nullptr, "korva planner", QString::fromStdString(Message));
  };
  // A change the database refuses (locked, damaged meanwhile) is reported, never dropped
  // silently: the appointment stays changed in the grid.
  h::Application().OnException = [&report](const std::exception& E) { report(E.what()); };

  int rc = 0;
  try {
    std::unique_ptr<TPlannerStorage> storage = OpenStorage(opt.Database);
    TPlannerStorage& store = *storage;
    const TDate today = h::Date();
    if (store.Created()) FillSampleWeek(store, today);
    auto* server = h::New<korva::TKORVAServer>(nullptr);
    store.Connect(*server);
    {
      // The layout lives in the data folder also when the database is elsewhere.
      if (!data.empty()) fs::create_directories(data, ec);
      const std::string layout =
          data.empty() || ec ? std::string() : (data / "planner-grid.form").string();
      TPlannerWindow window(store, *server, opt.Date.value_or(today), layout, opt.View);
      if (opt.Trace) TraceTo(window, *server, stdout);
      TPlannerLive live(store, window.statusBar()); // other planners' changes, offline and back
      // As large as a laptop's screen allows, and never larger than the screen.
      QSize size(1280, 800);
      if (!batch)
        if (const QScreen* screen = QGuiApplication::primaryScreen())
          size = size.boundedTo(screen->availableGeometry().size());
      window.resize(size);
      window.show();
      // What a run without anyone at the window does, once the window is laid out.
      if (batch)
        QTimer::singleShot(0, [&window, &store, &report, &opt, display] {
          try {
            if (opt.Render) {
              const std::string day = h::FormatDateTime("yyyy-mm-dd", window.Date());
              const std::string name =
                  "planner-" + day + (window.View() == TPlannerView::Week ? "-week" : "");
              const std::string png = (fs::path(opt.RenderDir) / (name + ".png")).string();
              const std::string pdf = (fs::path(opt.RenderDir) / (name + ".pdf")).string();
              RenderToFiles(window, store, png, pdf);
              if (!display) std::printf("There is no display (DISPLAY is not set).\n");
              std::printf("The planner's view of %s (database %s) is in:\n  %s\n  %s\n",
                          day.c_str(), store.Path().c_str(), png.c_str(), pdf.c_str());
            }
            if (!opt.PrintPdf.empty()) {
              TPrintSettings settings;
              settings.PdfFile = opt.PrintPdf;
              const int pages = PrintDays(*window.Grid(), settings);
              std::printf("Printed %d page(s) to %s\n", pages, opt.PrintPdf.c_str());
            }
            QApplication::exit(0);
          } catch (const std::exception& e) {
            report(e.what());
            QApplication::exit(1);
          }
        });
      rc = QApplication::exec();
    }
    // The window's last changes are posted; those still waiting for a shared database get
    // one more try, and are not dropped without a word.
    if (store.Pending() > 0) {
      try {
        store.ReconnectWaiting();
      } catch (const std::exception& e) {
        report(e.what());
      }
      if (store.Pending() > 0) {
        report(std::to_string(store.Pending()) + " change(s) could not be written: the database " +
               store.Path() + " cannot be reached. They are lost.");
        rc = 1;
      }
    }
    h::Free(server);
  } catch (const std::exception& e) {
    report(e.what());
    rc = 1;
  }
  h::Application().SetBackend(nullptr);
  return rc;
}
