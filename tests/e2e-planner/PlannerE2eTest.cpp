// End to end on a real X server: the planner on a fresh database, driven with xdotool as a
// person would. Typing over a selected range makes an appointment; dragging its top grab
// handle moves it, with Ctrl held shares it with another resource, dragging its bottom
// handle makes it longer; a click opens its text for editing, a double click the
// appointment dialog; Esc and Delete remove another one; Ctrl+Insert makes the rows finer
// and a column's header border is dragged wider. After Ctrl+Q the database holds exactly
// what was done, and a second start shows the same granularity and column width, the
// appointment, and its hint when the pointer rests on it; File > Print writes the day to
// a PDF file that has its text.
#include "tests/support/XSession.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace korva::host::test {
namespace {

/// Where the planner's --trace says things are on the screen.
struct TLayout {
  int RowsY = 0, RowHeight = 0, TopRow = 0, Granularity = 0;
  int HeaderTop = 0, HeaderBottom = 0;
  struct TCol {
    int Left = 0, Right = 0;
    std::string Name;
  };
  std::map<int, TCol> Cols;

  /// Screen y of a time of day (minutes from midnight) at Offset pixels into its row.
  int Y(int Minutes, int Offset) const {
    return RowsY + (Minutes / Granularity - TopRow) * RowHeight + Offset;
  }
  int MidX(int Col) const { return (Cols.at(Col).Left + Cols.at(Col).Right) / 2; }
};

int At(int Hour, int Minute) {
  return Hour * 60 + Minute;
}

/// The appointments of 2031-03-12 as the database holds them, one line each:
/// "hh:nn-hh:nn description [alarm] resource|resource".
std::string StoredDay(const std::string& Database) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(Database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + Database;
  }
  const char* sql =
      "SELECT a.start_time, a.end_time, a.description, a.alarm_enabled,"
      "  (SELECT group_concat(resource, '|') FROM"
      "    (SELECT resource FROM appt_resources WHERE appt_id = a.id ORDER BY position))"
      " FROM appts a WHERE a.start_time >= ?1 AND a.start_time < ?1 + 1 ORDER BY a.start_time";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    out = std::string("bad query: ") + sqlite3_errmsg(db);
  } else {
    sqlite3_bind_double(st, 1, 47919.0); // 2031-03-12
    while (sqlite3_step(st) == SQLITE_ROW) {
      auto clock = [&](int Col) {
        const int m =
            static_cast<int>(std::lround((sqlite3_column_double(st, Col) - 47919.0) * 1440));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d:%02d", m / 60, m % 60);
        return std::string(buf);
      };
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      const char* names = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
      out += clock(0) + "-" + clock(1) + " " + (text ? text : "") +
             (sqlite3_column_int(st, 3) ? " [alarm] " : " ") + (names ? names : "") + "\n";
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

class E2ePlanner : public XSessionTest {
protected:
  static void SetUpTestSuite() { StartXServer(); }
  static void TearDownTestSuite() { StopXServer(); }

  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
    MakeDir("e2e-planner");
    std::filesystem::remove_all(Dir / "data");
    std::filesystem::remove(Dir / "planner.db");
    std::filesystem::remove(Dir / "planner.db-wal");
    std::filesystem::remove(Dir / "planner.db-shm");
    std::filesystem::create_directories(Dir / "runtime");
    std::filesystem::permissions(Dir / "runtime", std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (Dir / "runtime").c_str(), 1);
    setenv("XDG_DATA_HOME", (Dir / "data").c_str(), 1); // the layout file goes there
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Under the leak checker the planner's own exit is checked too; what Qt's libraries
    // keep for the life of the process (the session bus, the font patterns) is theirs.
    const std::filesystem::path leaks = Dir / "lsan.supp";
    std::ofstream(leaks) << "leak:libdbus-1.so\nleak:libfontconfig.so\n";
    const char* lsan = std::getenv("LSAN_OPTIONS");
    if (!lsan || !std::strstr(lsan, leaks.c_str()))
      setenv("LSAN_OPTIONS",
             ((lsan && *lsan ? std::string(lsan) + ":" : std::string()) +
              "suppressions=" + leaks.string())
                 .c_str(),
             1);
    Database = (Dir / "planner.db").string();
  }
  void TearDown() override { StopApp(); }

  /// Starts the planner on the test's database and Day and waits for its layout.
  void Start(const std::string& Day = "2031-03-12") {
    StartApp({KORVA_PLANNER, "--database", Database, "--date", Day, "--trace"});
    ASSERT_FALSE(WaitFrom(Lines.size(), "ready", 20000).empty()) << "the planner did not start";
    Layout = ReadLayout();
    ASSERT_GE(Layout.Cols.size(), 3u);
    ASSERT_GT(Layout.Granularity, 0);
  }

  /// The layout as last reported (each report repeats every line; later ones win), after
  /// reading what the planner wrote in the last moment.
  TLayout ReadLayout() {
    WaitFrom(Lines.size(), "\n", 200);
    TLayout l;
    for (const std::string& line : Lines) {
      std::istringstream s(line);
      std::string word;
      s >> word;
      if (word == "rows") {
        s >> l.RowsY >> l.RowHeight >> l.TopRow >> l.Granularity;
      } else if (word == "header") {
        s >> l.HeaderTop >> l.HeaderBottom;
      } else if (word == "col") {
        int i = 0;
        TLayout::TCol c;
        s >> i >> c.Left >> c.Right;
        std::getline(s >> std::ws, c.Name);
        l.Cols[i] = c;
      }
    }
    return l;
  }

  /// The last "posted" line from now on, once none more has come for Ms milliseconds
  /// (one gesture may post several times), without its ID: "START END RESOURCES TEXT".
  /// The ID goes to *Id.
  std::string LastPosted(int Ms, std::string* Id = nullptr) {
    std::string line = WaitFor("posted ", 5000);
    if (line.empty()) return "(nothing posted)";
    for (std::string more; !(more = WaitFor("posted ", Ms)).empty();) line = more;
    std::istringstream s(line.substr(7));
    std::string id, rest;
    s >> id;
    std::getline(s >> std::ws, rest);
    if (Id) *Id = id;
    return rest;
  }

  /// Waits up to 10 s for the planner to end by itself; its exit status, or -1.
  int WaitForExit() {
    for (int i = 0; i < 500; ++i) {
      int status = 0;
      if (waitpid(AppPid, &status, WNOHANG) == AppPid) {
        AppPid = -1;
        close(AppOut);
        AppOut = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      Sleep(20);
    }
    return -1;
  }

  /// True once a window named Title exists (within 5 s).
  bool WindowAppears(const std::string& Title) {
    for (int i = 0; i < 50; ++i) {
      if (std::system(("xdotool search --name '^" + Title + "$' >/dev/null 2>&1").c_str()) == 0)
        return true;
      Sleep(100);
    }
    return false;
  }

  void Click(int X, int Y) {
    MoveToScreen(X, Y);
    Xdo("click 1");
  }
  /// A pause after a click, so that the next press is not taken as its double click.
  static void Pause() { Sleep(700); }

  std::string Database;
  TLayout Layout;
};

TEST_F(E2ePlanner, PlanQuitAndComeBack) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const TLayout& l = Layout;
  ASSERT_EQ(l.Cols.at(0).Name, "Dr Amara Okafor");
  ASSERT_EQ(l.Cols.at(1).Name, "Dr Jonas Berg");
  ASSERT_EQ(l.Granularity, 30);
  const int a = l.MidX(0), b = l.MidX(1), c = l.MidX(2);
  const int empty = l.MidX(2), emptyY = l.Y(At(18, 0), 10);

  // Typing over 9:00 to 10:00 of the first resource makes an appointment of it; a click
  // elsewhere ends the editing.
  DragScreen(a, l.Y(At(9, 0), 10), a, l.Y(At(9, 30), 10));
  Sleep(200);
  Xdo("type --delay 20 'Checkup Smith'");
  Click(empty, emptyY);
  EXPECT_EQ(LastPosted(500), "2031-03-12 09:00 2031-03-12 10:00 Dr Amara Okafor Checkup Smith");

  // Selected by a click, moved by its top grab handle to 11:00.
  Pause();
  Click(a, l.Y(At(9, 30), 10));
  Pause();
  DragScreen(a, l.Y(At(9, 0), 2), a, l.Y(At(11, 0), 2));
  EXPECT_EQ(LastPosted(500), "2031-03-12 11:00 2031-03-12 12:00 Dr Amara Okafor Checkup Smith");

  // With Ctrl held, dragged to the second resource: shared by both.
  Pause();
  Click(a, l.Y(At(11, 30), 10));
  Pause();
  Xdo("keydown ctrl");
  DragScreen(a, l.Y(At(11, 0), 2), b, l.Y(At(11, 0), 2));
  Xdo("keyup ctrl");
  EXPECT_EQ(LastPosted(500),
            "2031-03-12 11:00 2031-03-12 12:00 Dr Amara Okafor|Dr Jonas Berg Checkup Smith");

  // Its bottom grab handle dragged down by a row: it ends at 12:30.
  Pause();
  Click(a, l.Y(At(11, 30), 10));
  Pause();
  DragScreen(a, l.Y(At(11, 30), l.RowHeight - 2), a, l.Y(At(12, 0), l.RowHeight - 2));
  EXPECT_EQ(LastPosted(500),
            "2031-03-12 11:00 2031-03-12 12:30 Dr Amara Okafor|Dr Jonas Berg Checkup Smith");

  // A click on its text opens it for editing, the caret before the first letter.
  Pause();
  Click(a, l.Y(At(12, 0), 10));
  Sleep(300);
  Xdo("type --delay 20 'Urgent '");
  Click(empty, emptyY);
  EXPECT_EQ(LastPosted(500), "2031-03-12 11:00 2031-03-12 12:30 Dr Amara Okafor|Dr Jonas Berg "
                             "Urgent Checkup Smith");

  // A double click on it in the second resource's column opens the dialog: a new text and
  // the alarm on, confirmed with Enter.
  Pause();
  MoveToScreen(b, l.Y(At(12, 0), 10));
  Xdo("click --repeat 2 --delay 80 1");
  ASSERT_TRUE(WindowAppears("Appointment")) << "no appointment dialog";
  Sleep(300);
  Xdo("key ctrl+a");
  Xdo("type --delay 20 'Follow-up Smith'");
  Xdo("key alt+a");
  Sleep(100);
  Xdo("key Return");
  EXPECT_EQ(LastPosted(500),
            "2031-03-12 11:00 2031-03-12 12:30 Dr Amara Okafor|Dr Jonas Berg Follow-up Smith");

  // Another one, made and deleted again: a click selects it, Esc leaves its text, Delete.
  // (First a click into the window: with no window manager, the keyboard does not come
  // back to it by itself when the dialog closes.)
  Pause();
  Click(empty, emptyY);
  Pause();
  DragScreen(c, l.Y(At(14, 0), 10), c, l.Y(At(14, 30), 10));
  Sleep(200);
  Xdo("type --delay 20 'Lab results'");
  Click(empty, emptyY - 4 * l.RowHeight);
  std::string lab;
  EXPECT_EQ(LastPosted(500, &lab),
            "2031-03-12 14:00 2031-03-12 15:00 Nurse Lena Fischer Lab results");
  Pause();
  Click(c, l.Y(At(14, 30), 10));
  Sleep(300);
  Xdo("key Escape");
  Sleep(100);
  Xdo("key Delete");
  EXPECT_EQ(WaitFor("deleted ", 5000), "deleted " + lab);

  // Finer rows from the keyboard (30 -> 20 minutes) and a wider first column.
  Pause();
  Click(empty, emptyY);
  Xdo("key ctrl+Insert");
  EXPECT_FALSE(WaitFor("rows ", 3000).empty());
  TLayout finer = ReadLayout();
  EXPECT_EQ(finer.Granularity, 20);
  const int width = finer.Cols.at(0).Right - finer.Cols.at(0).Left;
  const int headerY = (finer.HeaderTop + finer.HeaderBottom) / 2;
  DragScreen(finer.Cols.at(0).Right - 2, headerY, finer.Cols.at(0).Right + 38, headerY);
  EXPECT_FALSE(WaitFor("col 0 ", 3000).empty());
  const TLayout wider = ReadLayout();
  const int widened = wider.Cols.at(0).Right - wider.Cols.at(0).Left;
  EXPECT_NEAR(widened, width + 40, 2);
  Screenshot(); // Dir/screen.png: the window before quitting, for a person to look at

  // Ctrl+Q ends the planner; the database holds what was done, nothing else that day.
  Xdo("key ctrl+q");
  EXPECT_EQ(WaitForExit(), 0);
  EXPECT_EQ(StoredDay(Database),
            "11:00-12:30 Follow-up Smith [alarm] Dr Amara Okafor|Dr Jonas Berg\n");

  // Started again: the layout is as it was left, and the appointment is on the grid (the
  // block's own colour below its text).
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(Layout.Granularity, 20);
  EXPECT_EQ(Layout.Cols.at(0).Right - Layout.Cols.at(0).Left, widened);
  EXPECT_EQ(Layout.Cols.at(1).Right - Layout.Cols.at(1).Left, widened);
  const int bx = Layout.MidX(1), by = Layout.Y(At(12, 20), Layout.RowHeight / 2);
  EXPECT_TRUE(ScreenShows([&](const TBitmap& Shot) { return Shot.Pixel(bx, by) == 0xD8F0D8u; }))
      << "the appointment is not on the grid; see " << Dir;
  // Resting on it shows its hint below it (times and text) in the hint colour (once a
  // click has given the window the keyboard: there is no window manager to do it).
  Click(Layout.MidX(2), Layout.Y(At(15, 0), 10));
  Sleep(300);
  MoveToScreen(bx, by);
  MoveToScreen(bx + 1, by + 1);
  std::string hint;
  while ((hint = WaitFor("hint ", 5000)).find("Follow-up Smith") == std::string::npos &&
         !hint.empty()) {
  }
  ASSERT_NE(hint, "") << "no hint for the appointment";
  int left = 0, top = 0, right = 0, bottom = 0;
  std::istringstream(hint.substr(5)) >> left >> top >> right >> bottom;
  EXPECT_GE(top, by);
  EXPECT_TRUE(ScreenShows([&](const TBitmap& Shot) {
    return Shot.Pixel(right - 3, bottom - 3) == 0xFFFFE1u;
  })) << "the hint is not on the screen; see "
      << Dir;
  std::filesystem::copy_file(Dir / "screen.png", Dir / "hint.png",
                             std::filesystem::copy_options::overwrite_existing);
  Click(Layout.MidX(2), Layout.Y(At(15, 0), 10));

  // File > Print (Ctrl+P) to a PDF file: the day printer prints the day shown, whose text
  // is in the file.
  const std::string pdf = (Dir / "printed.pdf").string();
  std::filesystem::remove(pdf);
  Sleep(300);
  Xdo("key ctrl+p");
  ASSERT_TRUE(WindowAppears("Print")) << "no print dialog";
  Sleep(300);
  Xdo("key ctrl+a");
  Xdo("type --delay 10 '" + pdf + "'");
  Xdo("key Return");
  for (int i = 0; i < 100 && !std::filesystem::exists(pdf); ++i) Sleep(100);
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "nothing printed";
  std::string text;
  if (FILE* p = popen(("pdftotext -layout " + pdf + " - 2>&1").c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    pclose(p);
  }
  for (const char* shown : {"Follow-up", "Dr Jonas Berg", "Wednesday 12 March 2031"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " is not in " << pdf;
  Click(Layout.MidX(2), Layout.Y(At(15, 0), 10));
  Xdo("key ctrl+q");
  EXPECT_EQ(WaitForExit(), 0);
}

/// The Monday of this week (the sample week a new database gets is this week).
std::string ThisMonday() {
  std::time_t now = std::time(nullptr);
  std::tm day = *std::localtime(&now);
  day.tm_mday -= (day.tm_wday + 6) % 7;
  day.tm_hour = 12; // clear of daylight-saving steps
  std::mktime(&day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

/// Distinct colours of a picture: a blank or broken screenshot has very few.
int Colours(const TBitmap& Picture) {
  std::set<std::uint32_t> seen;
  for (int y = 0; y < Picture.Height(); ++y)
    for (int x = 0; x < Picture.Width(); ++x) seen.insert(Picture.Pixel(x, y));
  return static_cast<int>(seen.size());
}

// The user guide's pictures, taken from the planner on its sample week. They are written
// to the test's folder on every run; with KORVA_UPDATE_SCREENSHOTS=1 they replace those in
// docs/images. Otherwise those in docs/images are checked loosely against them (the days
// and their dates differ from week to week): present, about the same size, not blank; and
// each is shown in the guide.
TEST_F(E2ePlanner, TheGuidesScreenshots) {
  ASSERT_NO_FATAL_FAILURE(Start(ThisMonday()));
  const TLayout l = Layout;
  const std::filesystem::path shots = Dir / "guide";
  std::filesystem::create_directories(shots);
  std::vector<std::string> names;
  // A crop of the screen as it is now (the whole screen without a size).
  auto take = [&](const std::string& Name, int X = 0, int Y = 0, int W = 0, int H = 0) {
    Sleep(300); // what the planner drew last has reached the screen
    Screenshot();
    const std::string geometry = W > 0 ? std::to_string(W) + "x" + std::to_string(H) + "+" +
                                             std::to_string(X) + "+" + std::to_string(Y)
                                       : std::string("100%");
    const std::string out = (shots / (Name + ".png")).string();
    ASSERT_EQ(std::system(("convert " + (Dir / "screen.png").string() + " -crop " + geometry +
                           " +repage " + out)
                              .c_str()),
              0);
    names.push_back(Name);
  };
  Click(l.MidX(5), l.Y(At(17, 0), 10)); // the window takes the keyboard
  Sleep(300);

  // The day of every resource.
  take("planner-day");

  // The hint of the minor surgery (13:00 to 14:30, the second resource).
  MoveToScreen(l.MidX(1), l.Y(At(14, 0), 5));
  MoveToScreen(l.MidX(1) + 1, l.Y(At(14, 0), 6));
  std::string hint;
  while ((hint = WaitFor("hint ", 5000)).find("surgery") == std::string::npos && !hint.empty()) {
  }
  ASSERT_NE(hint, "") << "no hint";
  const int colWidth = l.Cols.at(0).Right - l.Cols.at(0).Left;
  int hintBottom = 0;
  std::istringstream(hint.substr(5)) >> hintBottom >> hintBottom >> hintBottom >> hintBottom;
  take("planner-hint", l.Cols.at(0).Left, l.Y(At(12, 0), 0), 4 * colWidth,
       hintBottom + 12 - l.Y(At(12, 0), 0));

  // Quick entry: a range of the reception's column, typed over.
  Click(l.MidX(5), l.Y(At(17, 0), 10));
  Sleep(700);
  DragScreen(l.MidX(4), l.Y(At(11, 30), 10), l.MidX(4), l.Y(At(12, 0), 10));
  Sleep(200);
  Xdo("type --delay 20 'Order glov'");
  take("planner-quick-entry", l.Cols.at(3).Left, l.Y(At(10, 0), 0), 3 * colWidth, 7 * l.RowHeight);
  Xdo("type --delay 20 'es'");
  Click(l.MidX(5), l.Y(At(17, 0), 10));
  EXPECT_NE(LastPosted(500).find("Order gloves"), std::string::npos);

  // The appointment dialog of the surgery.
  Sleep(700);
  MoveToScreen(l.MidX(1), l.Y(At(14, 0), 5));
  Xdo("click --repeat 2 --delay 80 1");
  ASSERT_TRUE(WindowAppears("Appointment")) << "no appointment dialog";
  Sleep(300);
  std::string where;
  {
    FILE* p = popen("xdotool search --name '^Appointment$' getwindowgeometry --shell", "r");
    ASSERT_NE(p, nullptr);
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) where += buf;
    pclose(p);
  }
  auto value = [&](const std::string& Key) {
    const std::size_t at = where.find(Key + "=");
    return at == std::string::npos ? 0 : std::atoi(where.c_str() + at + Key.size() + 1);
  };
  take("planner-dialog", value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
  Xdo("key Escape");

  // The week of one resource (the closed dialog left the keyboard to no window).
  Sleep(300);
  Click(l.MidX(5), l.Y(At(17, 0), 10));
  Xdo("key ctrl+2");
  EXPECT_FALSE(WaitFor("col 6 ", 3000).empty()) << "no week view";
  take("planner-week");

  // The guide and its pictures.
  const char* source = std::getenv("KORVA_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path docs = std::filesystem::path(source) / "docs";
  std::ifstream in(docs / "planner-guide.md");
  const std::string guide{std::istreambuf_iterator<char>(in), {}};
  const bool update = std::getenv("KORVA_UPDATE_SCREENSHOTS") &&
                      std::string(std::getenv("KORVA_UPDATE_SCREENSHOTS")) == "1";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::filesystem::path fresh = shots / (name + ".png"),
                                kept = docs / "images" / (name + ".png");
    TBitmap now;
    now.LoadFromFile(fresh.string());
    EXPECT_GT(Colours(now), 40) << fresh;
    if (update) {
      std::filesystem::create_directories(kept.parent_path());
      std::filesystem::copy_file(fresh, kept, std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_TRUE(std::filesystem::exists(kept)) << "run with KORVA_UPDATE_SCREENSHOTS=1";
    TBitmap old;
    old.LoadFromFile(kept.string());
    EXPECT_NEAR(old.Width(), now.Width(), now.Width() / 10);
    EXPECT_NEAR(old.Height(), now.Height(), now.Height() / 10);
    EXPECT_GT(Colours(old), 40);
    EXPECT_NE(guide.find("images/" + name + ".png"), std::string::npos) << "not in the guide";
  }
  Click(l.MidX(5), l.Y(At(17, 0), 10));
  Xdo("key ctrl+q");
  EXPECT_EQ(WaitForExit(), 0);
}

} // namespace
} // namespace korva::host::test
