// The planner's window on Qt's offscreen platform, on a real database in a temporary
// folder: what its views, navigation and resource list make the grid show, and the grid's
// settings kept in the layout file between runs.
#include "examples/planner/ApptDialog.h"
#include "examples/planner/PlannerPrint.h"
#include "examples/planner/PlannerWindow.h"
#include "examples/planner/SampleWeek.h"
#include "tests/planner/QtApp.h"

#include <korva/days/KORVADays.h>
#include <korva/host/controls/Forms.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/host/graphics/ImageList.h>
#include <korva/qt/QtBackend.h>
#include <korva/server/KORVAServer.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

// Qt's font database keeps fontconfig patterns for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace planner {
namespace {

namespace fs = std::filesystem;
namespace h = korva::host;

const TDate Wednesday = h::EncodeDate(2025, 12, 24);

/// What a command writes on its standard output.
std::string Output(const std::string& Command) {
  std::string out;
  if (FILE* p = popen(Command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string Slurp(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class PlannerWindow : public ::testing::Test {
protected:
  void SetUp() override {
    test::App("planner_window_tests");
    korva::qt::InstallBackend();
    char tmpl[] = "/tmp/korva-planner-window-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
    Store = std::make_unique<TPlannerStore>((Dir / "planner.db").string());
    FillSampleWeek(*Store, Wednesday);
    Server = h::New<korva::TKORVAServer>(nullptr);
    Store->Connect(*Server);
  }
  void TearDown() override {
    h::Free(Server);
    Store.reset();
    h::Application().SetBackend(nullptr);
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  std::unique_ptr<TPlannerWindow> Open(std::optional<TPlannerView> View = {}) {
    auto w = std::make_unique<TPlannerWindow>(*Store, *Server, Wednesday,
                                              (Dir / "grid.form").string(), View);
    w->resize(1000, 700);
    w->show();
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents(); // the window's own timers (sizing the rows once shown)
      h::Application().ProcessMessages();
    }
    return w;
  }
  /// "name@day" of every column, days counted from Wednesday.
  static std::string Columns(const TPlannerWindow& W) {
    std::string s;
    korva::TKORVADaysCols* cols = W.Grid()->Cols();
    for (int i = 0; i < cols->Count(); ++i)
      s += (i ? " " : "") + cols->Items(i)->SchedName() + "@" +
           std::to_string(static_cast<int>(cols->Items(i)->SchedDate() - Wednesday));
    return s;
  }
  fs::path Dir;
  std::unique_ptr<TPlannerStore> Store;
  korva::TKORVAServer* Server = nullptr;
};

TEST_F(PlannerWindow, ViewsNavigationAndTheResourceListChooseTheColumns) {
  auto w = Open();
  QListWidget* list = w->ResourceList();
  ASSERT_EQ(list->count(), static_cast<int>(SampleResources().size()));
  for (int i = 2; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Unchecked);
  struct Step {
    const char* Do;
    std::function<void(TPlannerWindow&)> Act;
    const char* Columns;
  } steps[] = {
      {"day view of the ticked", [](TPlannerWindow&) {}, "Dr Amara Okafor@0 Dr Jonas Berg@0"},
      {"next day", [](TPlannerWindow& W) { W.Step(1); }, "Dr Amara Okafor@1 Dr Jonas Berg@1"},
      {"previous twice", [](TPlannerWindow& W) { W.Step(-1), W.Step(-1); },
       "Dr Amara Okafor@-1 Dr Jonas Berg@-1"},
      {"week of the current", [](TPlannerWindow& W) { W.SetView(TPlannerView::Week); },
       "Dr Amara Okafor@-2 Dr Amara Okafor@-1 Dr Amara Okafor@0 Dr Amara Okafor@1 "
       "Dr Amara Okafor@2 Dr Amara Okafor@3 Dr Amara Okafor@4"},
      {"another current", [](TPlannerWindow& W) { W.ResourceList()->setCurrentRow(7); },
       "Treatment room@-2 Treatment room@-1 Treatment room@0 Treatment room@1 Treatment room@2 "
       "Treatment room@3 Treatment room@4"},
      {"next week", [](TPlannerWindow& W) { W.Step(1); },
       "Treatment room@5 Treatment room@6 Treatment room@7 Treatment room@8 Treatment room@9 "
       "Treatment room@10 Treatment room@11"},
      {"a date picked",
       [](TPlannerWindow& W) {
         W.SetView(TPlannerView::Day);
         W.SetDate(Wednesday + 2);
       },
       "Dr Amara Okafor@2 Dr Jonas Berg@2"},
      {"a resource ticked",
       [](TPlannerWindow& W) { W.ResourceList()->item(4)->setCheckState(Qt::Checked); },
       "Dr Amara Okafor@2 Dr Jonas Berg@2 Reception@2"},
  };
  for (const Step& s : steps) {
    s.Act(*w);
    EXPECT_EQ(Columns(*w), s.Columns) << s.Do;
  }
  // Each column shows what the database holds for its resource and day.
  korva::TKORVADaysCols* cols = w->Grid()->Cols();
  for (int i = 0; i < cols->Count(); ++i) {
    const korva::TKORVADaysCol* c = cols->Items(i);
    ASSERT_TRUE(c->Connected()) << c->SchedName();
    EXPECT_EQ(c->Schedule()->ApptCount(),
              static_cast<int>(Store->Load(c->SchedName(), c->SchedDate()).size()))
        << c->SchedName();
  }
}

TEST_F(PlannerWindow, TheGridsSettingsAreKeptBetweenRuns) {
  for (TPlannerView view : {TPlannerView::Week, TPlannerView::Day}) {
    SCOPED_TRACE(view == TPlannerView::Week ? "week" : "day");
    int rowHeight = 0;
    {
      auto w = Open();
      w->ResourceList()->item(1)->setCheckState(Qt::Unchecked);
      w->ResourceList()->setCurrentRow(3);
      w->SetView(view);
      w->Grid()->SetGranularity(15);
      w->Grid()->PrimeTime()->SetStartTime(h::EncodeTime(7, 0, 0, 0));
      w->Grid()->SetRowHeight(26);
      rowHeight = w->Grid()->RowHeight();
    }
    // The server and the menu are not settings: the file names neither.
    const std::string file = Slurp(Dir / "grid.form");
    EXPECT_EQ(file.find("Server"), std::string::npos) << file;
    EXPECT_EQ(file.find("PopupMenu"), std::string::npos) << file;
    auto w = Open();
    EXPECT_TRUE(w->LayoutError().empty()) << w->LayoutError();
    EXPECT_EQ(w->View(), view);
    EXPECT_EQ(w->WeekResource(), SampleResources()[3]);
    EXPECT_EQ(w->Grid()->Granularity(), 15);
    EXPECT_DOUBLE_EQ(w->Grid()->PrimeTime()->StartTime(), h::EncodeTime(7, 0, 0, 0));
    EXPECT_EQ(w->Grid()->RowHeight(), rowHeight);
    std::vector<std::string> day = SampleResources();
    day.erase(day.begin() + 1);
    EXPECT_EQ(w->DayResources(), day);
    // The date is the one the planner starts on, not the one it was left at.
    EXPECT_DOUBLE_EQ(view == TPlannerView::Week ? w->Grid()->Template()->LinearStartDate()
                                                : w->Grid()->Template()->CompDate(),
                     view == TPlannerView::Week ? Wednesday - 2 : Wednesday);
    // The columns show the database's appointments.
    korva::TKORVADaysCols* cols = w->Grid()->Cols();
    ASSERT_EQ(cols->Count(), 7); // a week; the day of seven resources ticked
    int shown = 0;
    for (int i = 0; i < cols->Count(); ++i) {
      const korva::TKORVADaysCol* c = cols->Items(i);
      ASSERT_TRUE(c->Connected()) << c->SchedName();
      EXPECT_EQ(c->Schedule()->ApptCount(),
                static_cast<int>(Store->Load(c->SchedName(), c->SchedDate()).size()));
      shown += c->Schedule()->ApptCount();
    }
    EXPECT_GT(shown, 0);
  }
}

// Opening reads each schedule it shows from the database once, and no other: not those of
// the day the layout file was left at, nor those of the view it kept when another one is
// asked for (the command line's --view).
TEST_F(PlannerWindow, OpeningLoadsTheSchedulesShownOnce) {
  struct Case {
    const char* Name;
    bool Kept;
    std::optional<TPlannerView> View;
  } cases[] = {{"without a layout file", false, {}},
               {"with one", true, {}},
               {"with one, in the week view", true, TPlannerView::Week}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Kept) {
      auto w = Open();
      w->SetDate(Wednesday + 7);
    }
    // A new server: nothing of the earlier windows is in memory.
    h::Free(Server);
    Server = h::New<korva::TKORVAServer>(nullptr);
    Store->Connect(*Server);
    std::vector<std::string> loaded;
    auto load = Server->OnNeedAppts;
    Server->OnNeedAppts = [&](h::TObject* Sender, korva::TKORVASched* S) {
      loaded.push_back(S->SchedName() + "@" +
                       std::to_string(static_cast<int>(S->SchedDate() - Wednesday)));
      load(Sender, S);
    };
    auto w = Open(c.View);
    std::vector<std::string> shown;
    if (c.View == TPlannerView::Week)
      for (int d = -2; d <= 4; ++d) shown.push_back(w->WeekResource() + "@" + std::to_string(d));
    else
      for (const std::string& name : SampleResources()) shown.push_back(name + "@0");
    EXPECT_EQ(loaded, shown);
    EXPECT_EQ(w->View(), c.View.value_or(TPlannerView::Day));
    w.reset();
    Server->OnNeedAppts = load; // before `loaded` goes
  }
}

TEST_F(PlannerWindow, ALayoutFileThatCannotBeReadIsReportedAndKept) {
  const fs::path file = Dir / "grid.form";
  std::ofstream(file) << "object PlannerGrid: TKORVADays\n  Granularity = 'soon'\nend\n";
  const std::string before = Slurp(file);
  {
    auto w = Open();
    EXPECT_NE(w->LayoutError().find(file.string()), std::string::npos) << w->LayoutError();
    EXPECT_EQ(w->Grid()->Granularity(), 30);
    EXPECT_EQ(w->View(), TPlannerView::Day);
    w->Grid()->SetGranularity(10);
  }
  EXPECT_EQ(Slurp(file), before);
}

// Undo puts the appointment back as it was, in the database and on the grid: a change, a
// deletion (the appointment returns to its columns) and a new appointment (it goes).
TEST_F(PlannerWindow, UndoPutsBackTheLastChangeOnTheGridAndInTheDatabase) {
  auto w = Open();
  auto shown = [&] { // the first column's descriptions, in the grid
    std::string s;
    korva::TKORVASched* sched = w->Grid()->Cols()->Items(0)->Schedule();
    std::vector<std::string> texts;
    for (int i = 0; i < sched->ApptCount(); ++i) texts.push_back(sched->GetAppt(i)->Description());
    std::sort(texts.begin(), texts.end());
    for (const std::string& t : texts) s += (s.empty() ? "" : "|") + t;
    return s;
  };
  const std::string before = shown();
  const TApptRow first = Store->Load("Dr Amara Okafor", Wednesday).at(0);
  struct Case {
    const char* Change;
    std::function<void()> Do;
  } cases[] = {
      {"a description",
       [&] {
         korva::TKORVAAppt* a = Server->FindAppt(first.ID);
         a->SetDescription("Changed");
         a->Post();
       }},
      {"a deletion", [&] { Server->FindAppt(first.ID)->Delete(); }},
      {"the grid's Delete key on the selected",
       [&] {
         w->Grid()->SetSelAppt(Server->FindAppt(first.ID));
         w->Grid()->DoDeleteAppt();
       }},
      {"a new appointment",
       [&] {
         TApptRow r;
         r.Start = Wednesday + h::EncodeTime(18, 0, 0, 0);
         r.End = Wednesday + h::EncodeTime(19, 0, 0, 0);
         r.Description = "Late call";
         r.Resources = {"Dr Amara Okafor"};
         w->CreateAppt(r);
       }},
  };
  for (const Case& c : cases) {
    c.Do();
    EXPECT_NE(shown(), before) << c.Change;
    w->Undo();
    EXPECT_EQ(shown(), before) << c.Change;
    std::string stored;
    std::vector<std::string> texts;
    for (const TApptRow& r : Store->Load("Dr Amara Okafor", Wednesday))
      texts.push_back(r.Description);
    std::sort(texts.begin(), texts.end());
    for (const std::string& t : texts) stored += (stored.empty() ? "" : "|") + t;
    EXPECT_EQ(stored, before) << c.Change;
  }
}

// The dialog shows a stored row and gives back what was changed in its fields; the window
// writes the result through the server, so it is in the database at once.
TEST_F(PlannerWindow, TheAppointmentDialogEditsAndTheWindowWritesTheResult) {
  auto w = Open();
  TApptRow row = Store->Load("Dr Jonas Berg", Wednesday).at(0);
  korva::TKORVAAppt* appt = Server->FindAppt(row.ID);
  ASSERT_NE(appt, nullptr);
  TApptDialog dialog(w.get(), TPlannerStore::RowOf(*appt), Store->Resources(), true);
  EXPECT_EQ(dialog.Row().Description, row.Description);
  EXPECT_EQ(dialog.Row().Resources, row.Resources);
  EXPECT_DOUBLE_EQ(dialog.Row().Start, row.Start);
  dialog.DescriptionEdit()->setPlainText("Briefing, moved to the afternoon");
  dialog.EndEdit()->setDateTime(ToQtDateTime(Wednesday + h::EncodeTime(11, 15, 0, 0)));
  dialog.AlarmCheck()->setChecked(true);
  dialog.AlarmAdvanceEdit()->setValue(20);
  dialog.ColorChoice()->setCurrentIndex(2);
  QListWidget* who = dialog.ResourceList();
  for (int i = 0; i < who->count(); ++i)
    who->item(i)->setCheckState(who->item(i)->text() == "Treatment room" ? Qt::Checked
                                                                         : Qt::Unchecked);
  EXPECT_EQ(dialog.Problem(), "");
  w->ApplyRow(*appt, dialog.Row());
  TApptRow stored;
  ASSERT_TRUE(Store->Find(row.ID, stored));
  EXPECT_EQ(stored.Description, "Briefing, moved to the afternoon");
  EXPECT_DOUBLE_EQ(stored.End, Wednesday + h::EncodeTime(11, 15, 0, 0));
  EXPECT_TRUE(stored.AlarmEnabled);
  EXPECT_EQ(stored.AlarmAdvance, 20);
  EXPECT_EQ(stored.Color, 0xD0F0D0);
  EXPECT_EQ(stored.Resources, std::vector<std::string>{"Treatment room"});

  // What the dialog does not let through.
  dialog.EndEdit()->setDateTime(dialog.StartEdit()->dateTime());
  EXPECT_EQ(dialog.Problem(), "The end must be after the start.");
  dialog.EndEdit()->setDateTime(dialog.StartEdit()->dateTime().addSecs(600));
  for (int i = 0; i < who->count(); ++i) who->item(i)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(dialog.Problem(), "Choose at least one resource.");

  // A new appointment gets an ID of its own and is stored with its resources.
  TApptRow fresh;
  fresh.Start = Wednesday + h::EncodeTime(16, 0, 0, 0);
  fresh.End = Wednesday + h::EncodeTime(16, 30, 0, 0);
  fresh.Description = "Call the lab";
  fresh.Resources = {"Reception", "Dr Jonas Berg"};
  korva::TKORVAAppt* made = w->CreateAppt(fresh);
  ASSERT_FALSE(made->ID().empty());
  ASSERT_TRUE(Store->Find(made->ID(), stored));
  EXPECT_EQ(stored.Resources, fresh.Resources);
  EXPECT_EQ(stored.Description, "Call the lab");
}

/// The state pictures drawn in the block of the appointment Text in column Col of W's
/// grid (scrolled into view): "bell", "people", "pencil", in that order.
std::string Pictures(TPlannerWindow& W, const std::string& Text, int Col) {
  korva::TKORVADays* grid = W.Grid();
  korva::TKORVASched* sched = grid->Cols()->Items(Col)->Schedule();
  for (int i = 0; i < sched->ApptCount(); ++i) {
    korva::TKORVAAppt* a = sched->GetAppt(i);
    if (a->Description() != Text) continue;
    grid->TimeToTop(a->StartTime() - h::EncodeTime(1, 0, 0, 0));
    grid->Invalidate();
    h::Application().ProcessMessages();
    const h::TBitmap& shown = grid->PaintBuffer();
    const h::TRect r = grid->GetApptRect(Col, a);
    bool bell = false, people = false, pencil = false;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        bell = bell || shown.Pixel(x, y) == 0xF2C230;
        people = people || shown.Pixel(x, y) == 0x5B9BE6;
        pencil = pencil || shown.Pixel(x, y) == 0xF28C28;
      }
    std::string found;
    for (const auto& [on, name] : {std::pair{bell, "bell"}, {people, "people"}, {pencil, "pencil"}})
      if (on) found += (found.empty() ? "" : " ") + std::string(name);
    return found;
  }
  return "(no such appointment)";
}

// The state pictures come from the window's image list: the bell of an alarm and the two
// people of a shared appointment are drawn in its block; a block without either has none.
TEST_F(PlannerWindow, AnAppointmentsBlockShowsItsAlarmAndSharedPictures) {
  auto w = Open();
  ASSERT_NE(Server->StateImages(), nullptr);
  EXPECT_EQ(Server->StateImages()->Count(), 3);
  EXPECT_EQ(Pictures(*w, "Quarterly accounts with the accountant", 1), "bell people");
  EXPECT_EQ(Pictures(*w, "Back school (group of six)", 3), "people");
  EXPECT_EQ(Pictures(*w, "Afternoon off", 0), "");
}

// A change the database refuses (another program holds it locked) is reported and stays
// on the grid, marked with the pencil until it is written.
TEST_F(PlannerWindow, AChangeNotYetInTheDatabaseShowsThePencil) {
  TPlannerStore store(Store->Path(), 50); // gives up on a lock at once
  auto* server = h::New<korva::TKORVAServer>(nullptr);
  store.Connect(*server);
  {
    TPlannerWindow w(store, *server, Wednesday);
    w.resize(1000, 700);
    w.show();
    for (int i = 0; i < 3; ++i) {
      QApplication::processEvents();
      h::Application().ProcessMessages();
    }
    korva::TKORVASched* sched = w.Grid()->Cols()->Items(0)->Schedule();
    korva::TKORVAAppt* appt = nullptr;
    for (int i = 0; i < sched->ApptCount(); ++i)
      if (sched->GetAppt(i)->Description() == "Afternoon off") appt = sched->GetAppt(i);
    ASSERT_NE(appt, nullptr);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Store->Path().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    appt->SetDescription("Afternoon off (moved)");
    EXPECT_THROW(appt->Post(), EPlannerStore);
    EXPECT_EQ(Pictures(w, "Afternoon off (moved)", 0), "pencil");
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    appt->Post();
    EXPECT_EQ(Pictures(w, "Afternoon off (moved)", 0), "");
    TApptRow stored;
    ASSERT_TRUE(store.Find(appt->ID(), stored));
    EXPECT_EQ(stored.Description, "Afternoon off (moved)");
  }
  h::Free(server);
}

// The print dialog gives back what it shows; printing writes the days shown to a PDF file
// on the paper and in the orientation chosen, with their appointments as text.
TEST_F(PlannerWindow, PrintingWritesTheDaysShownOnThePaperChosen) {
  auto w = Open();
  TPrintSettings start;
  start.PdfFile = (Dir / "days.pdf").string();
  TPrintDialog dialog(w.get(), start, {"Front desk"});
  EXPECT_EQ(dialog.FileEdit()->text().toStdString(), start.PdfFile);
  dialog.PaperChoice()->setCurrentIndex(1);
  dialog.OrientationChoice()->setCurrentIndex(1);
  dialog.MarginEdit()->setValue(15);
  TPrintSettings chosen = dialog.Settings();
  EXPECT_TRUE(chosen.Queue.empty());
  EXPECT_EQ(chosen.Paper, h::PaperLetter());
  EXPECT_EQ(chosen.Orientation, h::poPortrait);
  EXPECT_EQ(chosen.MarginMm, 15);
  dialog.DestinationChoice()->setCurrentIndex(1);
  EXPECT_EQ(dialog.Settings().Queue, "Front desk");
  EXPECT_FALSE(dialog.FileEdit()->isEnabled());

  struct Case {
    h::TPaper Paper;
    h::TPrinterOrientation Orientation;
    const char* Size; // as pdfinfo gives it
  } cases[] = {{h::PaperLetter(), h::poPortrait, "612 x 792 pts"},
               {h::PaperA4(), h::poLandscape, "841.89 x 595.276 pts"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    chosen.Queue.clear();
    chosen.Paper = c.Paper;
    chosen.Orientation = c.Orientation;
    EXPECT_GE(PrintDays(*w->Grid(), chosen), 1);
    EXPECT_NE(Output("pdfinfo " + start.PdfFile).find(c.Size), std::string::npos);
    const std::string text = Output("pdftotext " + start.PdfFile + " -");
    for (const char* shown : {"Wednesday 24 December 2025", "Dr Jonas Berg", "Team"})
      EXPECT_NE(text.find(shown), std::string::npos) << shown;
  }
  chosen.PdfFile = (Dir / "no such folder" / "days.pdf").string();
  EXPECT_THROW(PrintDays(*w->Grid(), chosen), std::exception);
}

} // namespace
} // namespace planner
