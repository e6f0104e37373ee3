/*
 * Keeps the appointments, their links to resources and the list of resources in one SQLite file.
 * Opening it checks the file from outside, then Initialise finds out whose database it is before
 * anything is written, and brings the schema up to date. Loads and finds are plain queries, while
 * every later change runs inside InTransaction, which takes the write lock first so that a version
 * check and the write it guards cannot be separated. Errors of the database end in Fail, which
 * turns the connection's last error into an EPlannerStore; a version that no longer matches ends
 * in an EPlannerConflict instead.
 */
#include "PlannerStore.h"

#include <korva/host/core/Text.h>
#include <korva/server/KORVAServer.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

namespace planner {

namespace {

/// One prepared statement, finalised with the scope. Every value is bound, never spliced
/// into the text.
class TStatement {
public:
  TStatement(sqlite3* Db, const char* Sql) {
    // A statement that cannot be prepared stays null, so callers test Ok() before binding and call
    // Fail at once, while the connection still holds the reason.
    if (sqlite3_prepare_v2(Db, Sql, -1, &FStmt, nullptr) != SQLITE_OK) FStmt = nullptr;
  }
  ~TStatement() { sqlite3_finalize(FStmt); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  bool Ok() const { return FStmt != nullptr; }
  TStatement& Bind(int I, const std::string& V) {
    // Parameters count from 1, as in ?1. SQLITE_TRANSIENT makes SQLite copy the text, which lets
    // callers pass temporaries such as the result of Key().
    sqlite3_bind_text(FStmt, I, V.data(), static_cast<int>(V.size()), SQLITE_TRANSIENT);
    return *this;
  }
  TStatement& Bind(int I, double V) {
    sqlite3_bind_double(FStmt, I, V);
    return *this;
  }
  TStatement& Bind(int I, int V) {
    sqlite3_bind_int(FStmt, I, V);
    return *this;
  }
  /// SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return sqlite3_step(FStmt); }
  void Reset() {
    // A statement must be reset before it runs again. Resetting keeps the bound values, so they
    // are cleared separately and none leaks into the next row.
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
  }
  std::string Text(int Col) const {
    // Columns count from 0, unlike parameters. The text is fetched before its length because
    // fetching may convert the value; NULL comes back as an empty string.
    const unsigned char* t = sqlite3_column_text(FStmt, Col);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<std::size_t>(sqlite3_column_bytes(FStmt, Col)))
             : std::string();
  }
  double Real(int Col) const { return sqlite3_column_double(FStmt, Col); }
  int Int(int Col) const { return sqlite3_column_int(FStmt, Col); }

private:
  sqlite3_stmt* FStmt = nullptr;
};

// Each step brings a database from the version before it to its own. A new database runs
// them all. Steps only add: an older planner's data is always kept.
struct TStep {
  int Version;
  const char* Sql;
};
// The order matters, since Migrate runs the steps from first to last. A link repeats the
// appointment's first and last day, so one index answers which appointments a resource has on a
// day. Its primary key allows an appointment one link per resource_key.
const TStep Steps[] = {
    {1, "CREATE TABLE appts ("
        "  id TEXT PRIMARY KEY COLLATE NOCASE,"
        "  start_time REAL NOT NULL,"
        "  end_time REAL NOT NULL,"
        "  description TEXT NOT NULL DEFAULT '',"
        "  color INTEGER NOT NULL);"
        "CREATE TABLE appt_resources ("
        "  appt_id TEXT NOT NULL REFERENCES appts(id) ON DELETE CASCADE,"
        "  position INTEGER NOT NULL,"
        "  resource TEXT NOT NULL,"
        "  resource_key TEXT NOT NULL,"
        "  first_day INTEGER NOT NULL,"
        "  last_day INTEGER NOT NULL,"
        "  PRIMARY KEY (appt_id, resource_key)) WITHOUT ROWID;"
        "CREATE INDEX appt_resources_day ON appt_resources (resource_key, first_day, last_day);"
        "CREATE TABLE resources ("
        "  position INTEGER PRIMARY KEY,"
        "  name TEXT NOT NULL);"},
    // Alarms: on or off, and how many minutes before the start.
    {2, "ALTER TABLE appts ADD COLUMN alarm_enabled INTEGER NOT NULL DEFAULT 0;"
        "ALTER TABLE appts ADD COLUMN alarm_advance INTEGER NOT NULL DEFAULT 0;"},
    // Each write moves the version on; a write over a version that moved on is refused.
    {3, "ALTER TABLE appts ADD COLUMN version INTEGER NOT NULL DEFAULT 1;"},
};
// Adding a step without raising SchemaVersion does not compile. Migrate relies on the two agreeing
// when it records SchemaVersion as the version reached.
static_assert(sizeof(Steps) / sizeof(Steps[0]) == TPlannerStore::SchemaVersion);

/// An appointment's columns, in the order both reading queries select them: id,
/// start_time, end_time, description, color, alarm_enabled, alarm_advance, version.
TApptRow RowFrom(const TStatement& S) {
  TApptRow row;
  row.ID = S.Text(0);
  row.Start = S.Real(1);
  row.End = S.Real(2);
  row.Description = S.Text(3);
  row.Color = S.Int(4);
  row.AlarmEnabled = S.Int(5) != 0;
  row.AlarmAdvance = S.Int(6);
  // Resources is still empty here: each caller fills it in its own way.
  row.Version = S.Int(7);
  return row;
}

// Links are stored under this folded name and Load searches by it, so both sides must fold alike
// or a resource would lose its appointments.
std::string Key(const std::string& Resource) {
  return korva::host::FoldCase(Resource);
}

} // namespace

TPlannerStore::TPlannerStore(const std::string& Path, int BusyTimeoutMs) : FPath(Path) {
  struct stat st {};
  const bool exists = ::stat(Path.c_str(), &st) == 0;
  // ENOENT only means that the file is still to be created; another error, such as a directory
  // that may not be searched, is reported.
  if (!exists && errno != ENOENT)
    throw EPlannerStore("The database " + Path + " cannot be opened: " + std::strerror(errno) +
                        ".");
  if (exists && !S_ISREG(st.st_mode))
    throw EPlannerStore("The database " + Path + " is not a file.");
  // Marked read-only is respected even where the user could write it anyway (root).
  if (exists && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
    throw EPlannerStore("The database " + Path +
                        " is read-only; the planner leaves it as it is. Make it writable, or "
                        "start the planner with --database FILE for another one.");
  // SQLITE_OPEN_CREATE is given only when the file was absent, so one that vanishes after the
  // check is an error, not silently a new database. With NOMUTEX the connection must not be used
  // by two threads at once.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (exists ? 0 : SQLITE_OPEN_CREATE);
  if (sqlite3_open_v2(Path.c_str(), &FDb, flags, nullptr) != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails. It carries the message and still
    // has to be closed; it is null only when there was no memory for it.
    std::string why = FDb ? sqlite3_errmsg(FDb) : "out of memory";
    sqlite3_close(FDb);
    FDb = nullptr;
    throw EPlannerStore("The database " + Path + " cannot be opened: " + why + ".");
  }
  try {
    // SQLite falls back to reading when the system denies writing, so a file with write permission
    // for somebody else gets this far.
    if (sqlite3_db_readonly(FDb, "main") == 1)
      throw EPlannerStore("The database " + Path +
                          " is read-only; the planner leaves it as it is. Make it writable, or "
                          "start the planner with --database FILE for another one.");
    // Set before Initialise, which already needs the write lock: another planner's short write is
    // then waited for, up to BusyTimeoutMs, instead of failing at once.
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    sqlite3_extended_result_codes(FDb, 1);
    Initialise(!exists || st.st_size == 0);
  } catch (...) {
    // The destructor does not run for an object whose constructor raised, so the connection is
    // closed here.
    sqlite3_close(FDb);
    FDb = nullptr;
    throw;
  }
}

TPlannerStore::~TPlannerStore() {
  sqlite3_close(FDb);
}

void TPlannerStore::Fail(const std::string& What) const {
  // Extended codes keep the primary code in their low byte: 517 (SQLITE_BUSY_SNAPSHOT) & 0xFF is
  // 5, SQLITE_BUSY. Code and message are those of the latest call on FDb, so nothing else may use
  // the connection between the failure and this.
  const int code = sqlite3_errcode(FDb) & 0xFF;
  std::string why = sqlite3_errmsg(FDb);
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
    throw EPlannerStore("The database " + FPath +
                        " is locked by another program (another planner?); " + What +
                        " failed. Close the other program and try again.");
  if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
    throw EPlannerStore("The database " + FPath + " is damaged (" + why + "); " + What +
                        " failed. The planner does not change it: restore it from a copy, or "
                        "start the planner with --database FILE for another one.");
  if (code == SQLITE_READONLY)
    throw EPlannerStore("The database " + FPath + " is read-only; " + What + " failed.");
  throw EPlannerStore("The database " + FPath + ": " + What + " failed: " + why + ".");
}

void TPlannerStore::Initialise(bool Fresh) {
  // Read what the file is before anything is written to it.
  int appId = 0, version = 0, tables = 0;
  {
    // Opening does not read the file, so one that is no database shows itself here. The statement
    // is finalised at the end of the block, because the journal mode cannot change to WAL while a
    // read is open.
    TStatement s(FDb, "SELECT (SELECT application_id FROM pragma_application_id),"
                      " (SELECT user_version FROM pragma_user_version),"
                      " (SELECT count(*) FROM sqlite_schema)");
    if (!s.Ok() || s.Step() != SQLITE_ROW) Fail("reading the file");
    appId = s.Int(0);
    version = s.Int(1);
    tables = s.Int(2);
  }
  // All three must be 0. A file with both numbers 0 but four tables is not empty, so it has to
  // carry ApplicationId or it is refused.
  const bool empty = appId == 0 && version == 0 && tables == 0;
  if (!empty && appId != ApplicationId)
    throw EPlannerStore("The file " + FPath +
                        " is a database of another program, not a planner database; the "
                        "planner leaves it as it is.");
  if (version > SchemaVersion)
    throw EPlannerStore("The database " + FPath + " was written by a newer planner (schema " +
                        std::to_string(version) + "; this one reads up to " +
                        std::to_string(SchemaVersion) +
                        "). The planner leaves it as it is: use the newer planner.");
  FCreated = Fresh || empty;
  // WAL: a commit appends to the log and readers never block the writer; FULL: the log is
  // synced at every commit, so a confirmed change survives a kill or a power loss.
  if (sqlite3_exec(FDb, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
    Fail("opening");
  // Both settings belong to the connection, not the file, so each open makes them. Foreign keys
  // cannot be switched on inside a transaction, hence before BEGIN; Erase needs them to remove the
  // links.
  if (sqlite3_exec(FDb, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", nullptr, nullptr,
                   nullptr) != SQLITE_OK)
    Fail("opening");
  // Taking the write lock at once tells at the start when another program holds it.
  if (sqlite3_exec(FDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) Fail("opening");
  try {
    // Read again under the lock: if two planners open a version 2 file together, the second waits,
    // then finds version 3 and has no step left to run.
    TStatement s(FDb, "SELECT user_version FROM pragma_user_version");
    if (!s.Ok() || s.Step() != SQLITE_ROW) Fail("reading the schema version");
    Migrate(s.Int(0)); // another planner may have migrated it meanwhile
    if (sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) Fail("opening");
  } catch (...) {
    // Schema changes roll back too, so a failed step leaves the file at its former version. The
    // result is ignored because the first error is the one to report.
    sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Runs inside the caller's transaction. From version 1, step 1 is skipped, steps 2 and 3 run, and
// the file is then marked as version 3.
void TPlannerStore::Migrate(int From) {
  for (const TStep& step : Steps) {
    if (step.Version <= From) continue;
    if (sqlite3_exec(FDb, step.Sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      Fail("updating the schema to version " + std::to_string(step.Version));
  }
  if (From == SchemaVersion) return;
  // PRAGMA takes no parameters; the value is this program's own constant.
  const std::string set = "PRAGMA application_id=" + std::to_string(ApplicationId) +
                          "; PRAGMA user_version=" + std::to_string(SchemaVersion);
  if (sqlite3_exec(FDb, set.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    Fail("updating the schema version");
}

namespace {

/// Runs Body in a write transaction: committed when it returns, rolled back when it raises.
template <class F> void InTransaction(sqlite3* Db, F&& Body, const std::function<void()>& Fail) {
  // IMMEDIATE takes the write lock before Body reads anything, so waiting happens here and what
  // Body checks stays true until the commit. Fail must raise, or Body would run without a
  // transaction. SQLite does not nest transactions, so Body must not call a method that starts
  // one.
  if (sqlite3_exec(Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
  try {
    Body();
    if (sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
  } catch (...) {
    sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

} // namespace

std::vector<TApptRow> TPlannerStore::Load(const std::string& Resource, TDate Day) {
  // One query: the appointments linked to the resource that cover the day, each with every
  // resource it belongs to (a shared one shows in each of them).
  TStatement s(FDb,
               "SELECT a.id, a.start_time, a.end_time, a.description, a.color, a.alarm_enabled,"
               " a.alarm_advance, a.version,"
               " (SELECT group_concat(resource, char(10)) FROM"
               "   (SELECT resource FROM appt_resources o WHERE o.appt_id = a.id"
               "    ORDER BY o.position))"
               " FROM appt_resources r JOIN appts a ON a.id = r.appt_id"
               " WHERE r.resource_key = ?1 AND r.first_day <= ?2 AND r.last_day >= ?2"
               " ORDER BY a.start_time, a.id");
  if (!s.Ok()) Fail("loading " + Resource);
  // ?2 appears twice in the query but is bound once. DayOf drops the time, so an appointment
  // linked from day 10 to day 12 is found for any moment of day 11.
  s.Bind(1, Key(Resource)).Bind(2, DayOf(Day));
  std::vector<TApptRow> rows;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    TApptRow row = RowFrom(s);
    const std::string names = s.Text(8);
    // Splits the joined names: in "Room 1\nRoom 2" the first break is at 6, the next name starts
    // at 7 and ends at 13, and at = 14 ends the loop. The <= keeps an empty last name.
    for (std::size_t at = 0; at <= names.size() && !names.empty();) {
      std::size_t nl = names.find('\n', at);
      if (nl == std::string::npos) nl = names.size();
      row.Resources.push_back(names.substr(at, nl - at));
      at = nl + 1;
    }
    rows.push_back(std::move(row));
  }
  // The loop also ends on an error; without this check a partly read list would pass for the whole
  // schedule.
  if (rc != SQLITE_DONE) Fail("loading " + Resource);
  return rows;
}

bool TPlannerStore::Find(const std::string& ID, TApptRow& Row) {
  TStatement s(FDb, "SELECT id, start_time, end_time, description, color, alarm_enabled,"
                    " alarm_advance, version FROM appts WHERE id = ?1");
  if (!s.Ok()) Fail("reading " + ID);
  s.Bind(1, ID);
  int rc = s.Step();
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) Fail("reading " + ID);
  // Replaces Row entirely, so resources from an earlier use are gone before the new ones are
  // appended. When the appointment is not found, Row is left untouched.
  Row = RowFrom(s);
  // The first statement still stands on its row and keeps its read transaction open, so the links
  // are read from the same state of the database as the appointment.
  TStatement r(FDb, "SELECT resource FROM appt_resources WHERE appt_id = ?1 ORDER BY position");
  if (!r.Ok()) Fail("reading " + ID);
  r.Bind(1, ID);
  while ((rc = r.Step()) == SQLITE_ROW) Row.Resources.push_back(r.Text(0));
  if (rc != SQLITE_DONE) Fail("reading " + ID);
  return true;
}

namespace {

/// The statements that store rows, prepared once for all of them.
struct TRowWriter {
  explicit TRowWriter(sqlite3* Db)
      : Upsert(Db, "INSERT INTO appts (id, start_time, end_time, description, color,"
                   " alarm_enabled, alarm_advance) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                   " ON CONFLICT (id) DO UPDATE SET start_time = excluded.start_time,"
                   " end_time = excluded.end_time, description = excluded.description,"
                   " color = excluded.color, alarm_enabled = excluded.alarm_enabled,"
                   " alarm_advance = excluded.alarm_advance, version = version + 1"
                   " RETURNING version"),
        Update(Db, "UPDATE appts SET start_time = ?2, end_time = ?3, description = ?4,"
                   " color = ?5, alarm_enabled = ?6, alarm_advance = ?7, version = version + 1"
                   " WHERE id = ?1 AND version = ?8 RETURNING version"),
        Unlink(Db, "DELETE FROM appt_resources WHERE appt_id = ?1"),
        Link(Db, "INSERT OR IGNORE INTO appt_resources (appt_id, position, resource,"
                 " resource_key, first_day, last_day) VALUES (?1, ?2, ?3, ?4, ?5, ?6)") {}
  bool Ok() const { return Upsert.Ok() && Update.Ok() && Unlink.Ok() && Link.Ok(); }
  /// Stores Row (over its version unless that is 0); the version stored, 0 when the row
  /// is not at Row.Version, -1 on an error of the database.
  int Store(const TApptRow& Row) {
    // Version 0 inserts at version 1 or replaces whatever is stored. Any other version must match:
    // a row read at 4 becomes 5, but if it is already at 5, nothing is updated and no version
    // comes back. DeletedVersion (-1) matches no row, so such a write is refused too.
    TStatement& a = Row.Version == 0 ? Upsert : Update;
    a.Bind(1, Row.ID).Bind(2, Row.Start).Bind(3, Row.End).Bind(4, Row.Description);
    a.Bind(5, static_cast<int>(Row.Color)).Bind(6, Row.AlarmEnabled ? 1 : 0);
    a.Bind(7, Row.AlarmAdvance);
    if (Row.Version != 0) a.Bind(8, Row.Version);
    int rc = a.Step();
    // Stored versions start at 1, which leaves 0 free to mean that no row matched. The value is
    // taken now because Reset discards the row.
    const int version = rc == SQLITE_ROW ? a.Int(0) : 0;
    // RETURNING yields the row first; a second step brings the statement to SQLITE_DONE or reveals
    // an error.
    if (rc == SQLITE_ROW) rc = a.Step();
    a.Reset();
    if (rc != SQLITE_DONE) return -1;
    if (version == 0) return 0;
    // The links are replaced as a whole, so resources taken off the appointment disappear and the
    // days follow a new start or end.
    Unlink.Bind(1, Row.ID);
    rc = Unlink.Step();
    Unlink.Reset();
    if (rc != SQLITE_DONE) return -1;
    for (std::size_t i = 0; i < Row.Resources.size(); ++i) {
      // The index becomes the position, which keeps the appointment's order. A resource named
      // twice in different case has one key, and INSERT OR IGNORE keeps the first.
      Link.Bind(1, Row.ID).Bind(2, static_cast<int>(i)).Bind(3, Row.Resources[i]);
      Link.Bind(4, Key(Row.Resources[i])).Bind(5, DayOf(Row.Start)).Bind(6, DayOf(Row.End));
      rc = Link.Step();
      Link.Reset();
      if (rc != SQLITE_DONE) return -1;
    }
    return version;
  }
  TStatement Upsert, Update, Unlink, Link;
};

} // namespace

int TPlannerStore::Write(const TApptRow& Row) {
  const std::string what = "storing the appointment " + Row.ID;
  int version = 0;
  InTransaction(
      FDb,
      [&] {
        // The writer lives only in this body, so its statements are finalised before InTransaction
        // commits.
        TRowWriter w(FDb);
        if (!w.Ok()) Fail(what);
        version = w.Store(Row);
        if (version < 0) Fail(what);
        if (version == 0) {
          TApptRow current;
          // Read in the same transaction, so the message describes the very row that refused the
          // write, or its absence.
          const bool exists = Find(Row.ID, current);
          throw Conflict(Row.ID, exists ? &current : nullptr);
        }
      },
      [&] { Fail(what); });
  return version;
}

void TPlannerStore::WriteAll(const std::vector<TApptRow>& Rows) {
  const std::string what = "storing the appointments";
  InTransaction(
      FDb,
      [&] {
        TRowWriter w(FDb);
        if (!w.Ok()) Fail(what);
        for (TApptRow row : Rows) {
          // Works on a copy so that the version can be cleared: these rows replace what is stored,
          // whatever version they were read at.
          row.Version = 0;
          // An upsert returns at least 1, so 0 counts as a failure here. Raising rolls back the
          // rows already stored.
          if (w.Store(row) <= 0) Fail(what);
        }
      },
      [&] { Fail(what); });
}

void TPlannerStore::Erase(const std::string& ID, int Version) {
  const std::string what = "deleting the appointment " + ID;
  InTransaction(
      FDb,
      [&] {
        // The links go with the row (ON DELETE CASCADE).
        TStatement d(FDb, "DELETE FROM appts WHERE id = ?1 AND (?2 = 0 OR version = ?2)");
        if (!d.Ok()) Fail(what);
        // Version 0 makes the first half of the condition true and deletes the row at any version.
        d.Bind(1, ID).Bind(2, Version);
        if (d.Step() != SQLITE_DONE) Fail(what);
        // Not deleted: gone already (as wanted), or changed by someone else since.
        TApptRow current;
        // With version 6 stored and 5 asked for, no row is deleted, Find still sees it and the
        // conflict is raised; if Find sees nothing, the call ends quietly. The count leaves out
        // links removed by the cascade.
        if (sqlite3_changes(FDb) == 0 && Find(ID, current)) throw Conflict(ID, &current);
      },
      [&] { Fail(what); });
}

std::vector<std::string> TPlannerStore::Resources() {
  TStatement s(FDb, "SELECT name FROM resources ORDER BY position");
  if (!s.Ok()) Fail("reading the resources");
  std::vector<std::string> names;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) names.push_back(s.Text(0));
  if (rc != SQLITE_DONE) Fail("reading the resources");
  return names;
}

void TPlannerStore::SetResources(const std::vector<std::string>& Names) {
  const std::string what = "storing the resources";
  InTransaction(
      FDb,
      [&] {
        // The old list goes first because positions are the primary key and start again at 0.
        // Other connections see the old list until the commit, and a failure brings it back.
        if (sqlite3_exec(FDb, "DELETE FROM resources", nullptr, nullptr, nullptr) != SQLITE_OK)
          Fail(what);
        TStatement s(FDb, "INSERT INTO resources (position, name) VALUES (?1, ?2)");
        if (!s.Ok()) Fail(what);
        for (std::size_t i = 0; i < Names.size(); ++i) {
          s.Bind(1, static_cast<int>(i)).Bind(2, Names[i]);
          if (s.Step() != SQLITE_DONE) Fail(what);
          // Makes the statement ready for the next name.
          s.Reset();
        }
      },
      [&] { Fail(what); });
}

} // namespace planner
