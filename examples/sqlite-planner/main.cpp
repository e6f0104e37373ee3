// An application that keeps its appointments in SQLite through the data server's events:
// it loads two rooms' day, moves one appointment to another room and deletes one, prints a
// summary of the day to a PDF file and saves the server's settings to a form file.
//
//   korva-sqlite-planner FOLDER    writes FOLDER/appointments.db, day.pdf and server.kfm
//
// Every value reaches SQLite as a bound parameter, never as part of the SQL text.
#include <korva/host/controls/Forms.h>
#include <korva/host/controls/HeadlessBackend.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/host/datetime/FormatSettings.h>
#include <korva/host/printing/Printer.h>
#include <korva/host/stream/FormFile.h>
#include <korva/print/KORVAUniversalPrinter.h>
#include <korva/server/KORVAServer.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace korva;

namespace {

/// One open database; raises std::runtime_error with SQLite's message on any failure.
class TDatabase {
public:
  explicit TDatabase(const std::string& FileName) {
    if (sqlite3_open_v2(FileName.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
      Fail("open " + FileName);
    Exec("CREATE TABLE IF NOT EXISTS appt (id TEXT PRIMARY KEY, start REAL, finish REAL, "
         "text TEXT);"
         "CREATE TABLE IF NOT EXISTS appt_resource (id TEXT, resource TEXT COLLATE NOCASE);");
  }
  ~TDatabase() { sqlite3_close(FDb); }

  void Exec(const std::string& Sql) {
    if (sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(Sql);
  }

  /// Runs Work in a transaction: all of it is stored, or (when it raises) none of it.
  template <typename F> void Transaction(F&& Work) {
    Exec("BEGIN");
    try {
      Work();
    } catch (...) {
      sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    Exec("COMMIT");
  }

  /// A prepared statement with its parameters bound in order; Step() walks its rows.
  class TQuery {
  public:
    TQuery(TDatabase& Db, const std::string& Sql) : FDb(Db) {
      if (sqlite3_prepare_v2(Db.FDb, Sql.c_str(), -1, &FStmt, nullptr) != SQLITE_OK) Db.Fail(Sql);
    }
    ~TQuery() { sqlite3_finalize(FStmt); }
    TQuery& Bind(const std::string& Value) {
      sqlite3_bind_text(FStmt, ++FParam, Value.c_str(), -1, SQLITE_TRANSIENT);
      return *this;
    }
    TQuery& Bind(double Value) {
      sqlite3_bind_double(FStmt, ++FParam, Value);
      return *this;
    }
    bool Step() {
      const int rc = sqlite3_step(FStmt);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) FDb.Fail(sqlite3_sql(FStmt));
      return rc == SQLITE_ROW;
    }
    std::string Text(int Column) const {
      const unsigned char* s = sqlite3_column_text(FStmt, Column);
      return s ? reinterpret_cast<const char*>(s) : "";
    }
    double Real(int Column) const { return sqlite3_column_double(FStmt, Column); }

  private:
    TDatabase& FDb;
    sqlite3_stmt* FStmt = nullptr;
    int FParam = 0;
  };

private:
  [[noreturn]] void Fail(const std::string& What) {
    throw std::runtime_error("SQLite: " + What + ": " + sqlite3_errmsg(FDb));
  }
  sqlite3* FDb = nullptr;
};

std::vector<std::string> ResourcesOf(TDatabase& Db, const std::string& ID) {
  std::vector<std::string> names;
  TDatabase::TQuery q(Db, "SELECT resource FROM appt_resource WHERE id = ? ORDER BY rowid");
  q.Bind(ID);
  while (q.Step()) names.push_back(q.Text(0));
  return names;
}

/// The server's storage events, answered from the database.
void Connect(TKORVAServer& Server, TDatabase& Db) {
  Server.OnNeedAppts = [&Server, &Db](host::TObject*, TKORVASched* Sched) {
    TDatabase::TQuery q(Db, "SELECT a.id, a.start, a.finish, a.text FROM appt a "
                            "JOIN appt_resource r ON r.id = a.id WHERE r.resource = ? "
                            "AND CAST(a.start AS INTEGER) <= ? AND CAST(a.finish AS INTEGER) >= ?");
    q.Bind(Sched->SchedName()).Bind(Sched->SchedDate()).Bind(Sched->SchedDate());
    while (q.Step()) {
      TKORVAAppt* appt = nullptr;
      bool isNew = false;
      Server.RequestAppt(q.Text(0), appt, isNew);
      if (!isNew) continue;
      appt->SetStartEnd(q.Real(1), q.Real(1), q.Real(2), q.Real(2));
      appt->SetDescription(q.Text(3));
      appt->AssignSchedules(ResourcesOf(Db, appt->ID()));
    }
  };
  Server.OnPostAppt = [&Db](host::TObject*, TKORVAAppt* Appt) {
    Db.Transaction([&] {
      TDatabase::TQuery(Db, "INSERT OR REPLACE INTO appt VALUES (?, ?, ?, ?)")
          .Bind(Appt->ID())
          .Bind(Appt->GetStartDateTime())
          .Bind(Appt->GetEndDateTime())
          .Bind(Appt->Description())
          .Step();
      TDatabase::TQuery(Db, "DELETE FROM appt_resource WHERE id = ?").Bind(Appt->ID()).Step();
      for (int i = 0; i < Appt->ScheduleCount(); ++i)
        TDatabase::TQuery(Db, "INSERT INTO appt_resource VALUES (?, ?)")
            .Bind(Appt->ID())
            .Bind(Appt->GetSchedule(i))
            .Step();
    });
  };
  Server.OnDeleteAppt = [&Db](host::TObject*, TKORVAAppt* Appt) {
    Db.Transaction([&] {
      TDatabase::TQuery(Db, "DELETE FROM appt WHERE id = ?").Bind(Appt->ID()).Step();
      TDatabase::TQuery(Db, "DELETE FROM appt_resource WHERE id = ?").Bind(Appt->ID()).Step();
    });
  };
}

/// A first run fills the database through the server, as a user entering appointments.
void Seed(TKORVAServer& Server, TDatabase& Db, TDateTime Day) {
  TDatabase::TQuery count(Db, "SELECT COUNT(*) FROM appt");
  count.Step();
  if (count.Real(0) > 0) return;
  struct TSeed {
    const char* ID;
    double From, To;
    const char* Text;
    std::vector<std::string> Rooms;
  };
  for (const TSeed& s : {TSeed{"standup", 9, 9.25, "Standup", {"Room A"}},
                         TSeed{"review", 14, 15, "Design review", {"Room B"}},
                         TSeed{"lunch", 12, 13, "Team lunch", {"Room A", "Room B"}}}) {
    TKORVAAppt* appt = Server.dbNewAppt(s.ID);
    appt->SetStartEnd(Day, s.From / 24, Day, s.To / 24);
    appt->SetDescription(s.Text);
    appt->AssignSchedules(s.Rooms); // posts: written to the database now
  }
  // Appointments entered here stay in memory until the cache frees them; forget them so
  // that the day below is read back from the database.
  Server.Flush(true);
  while (Server.ApptCount() > 0) {
    TKORVAAppt* appt = Server.GetAppt(0);
    host::Free(appt);
  }
}

/// The day's appointments of each room, for the terminal and for the printed page.
std::vector<std::string> Summary(TKORVAServer& Server, TDateTime Day,
                                 const std::vector<std::string>& Rooms) {
  std::vector<std::string> lines{"Appointments of " + host::FormatDateTime("ddddd", Day)};
  for (const std::string& room : Rooms) {
    TKORVASched* sched = Server.RequestSchedule(nullptr, room, Day);
    lines.push_back(room + ":");
    for (int i = 0; i < sched->ApptCount(); ++i) {
      TKORVAAppt* a = sched->GetAppt(i);
      lines.push_back("  " + host::FormatDateTime("hh:nn", a->StartTime()) + "-" +
                      host::FormatDateTime("hh:nn", a->EndTime()) + " " + a->Description());
    }
  }
  return lines;
}

void PrintToPdf(const std::vector<std::string>& Lines, const std::string& FileName) {
  auto printer = std::make_unique<host::TPrinter>();
  // A4 at 300 dpi; the last argument is the border the page keeps free, in 0.01 mm.
  printer->AddPdfPrinter("Summary", FileName,
                         host::TPageSetup::Make(host::PaperA4(), 300, {1500, 1500, 1500, 1500}));
  host::SetPrinter(std::move(printer));
  std::unique_ptr<TKORVAUniversalPrinter> doc(host::New<TKORVAUniversalPrinter>(nullptr));
  doc->OnDrawBody = [&Lines](host::TObject*, host::TCanvas& C, host::TRect R, int) {
    int y = R.Top;
    for (const std::string& line : Lines) {
      C.TextOut(R.Left, y, line);
      y += C.TextHeight(line) * 3 / 2;
    }
  };
  doc->SetTitle("Day summary");
  doc->CreateDoc();
  doc->NewPage();
  doc->FinishDoc();
  doc->Print();
  host::SetPrinter(nullptr);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  try {
    std::filesystem::create_directories(folder);
    // A tool without windows; a program with windows leaves this out and calls Run().
    host::Application().SetBackend(std::make_unique<host::THeadlessBackend>());
    host::FormatSettings().ShortDateFormat = "yyyy-mm-dd"; // the date format of "ddddd"
    TDatabase db((folder / "appointments.db").string());
    TKORVAServer* server = host::New<TKORVAServer>(nullptr);
    server->SetName("Server1");
    Connect(*server, db);
    const TDateTime day = host::EncodeDate(2027, 3, 1);
    Seed(*server, db, day);

    // Load both rooms, then move the review and cancel lunch.
    const std::vector<std::string> rooms{"Room A", "Room B", "Room C"};
    Summary(*server, day, rooms);
    server->FindAppt("review")->AssignSchedules({"Room C"}); // one post: the row moves
    if (TKORVAAppt* lunch = server->FindAppt("lunch")) lunch->Delete();

    const std::vector<std::string> lines = Summary(*server, day, rooms);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    PrintToPdf(lines, (folder / "day.pdf").string());
    server->Cache()->SetTimedDelay(5000);
    host::SaveComponentToFile(*server, (folder / "server.kfm").string());
    std::printf("wrote day.pdf and server.kfm\n");
    host::Free(server);
    host::Application().SetBackend(nullptr);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korva-sqlite-planner: %s\n", e.what());
    return 1;
  }
}
