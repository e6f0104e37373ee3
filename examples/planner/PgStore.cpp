#include "PgStore.h"

#include <korva/host/core/Text.h>
#include <korva/host/datetime/DateTime.h>

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace planner {

namespace h = korva::host;

namespace {

const char* const Channel = "korva_planner";
/// NOTIFY refuses payloads of 8000 bytes and more.
constexpr std::size_t LongestPayload = 7900;

// Each step brings a database from the version before it to its own, as the SQLite
// file's steps do; one statement each.
struct TStep {
  int Version;
  std::vector<const char*> Sql;
};
const TStep Steps[] = {
    {1,
     {"CREATE TABLE appts ("
      "  id_key text PRIMARY KEY,"
      "  id text NOT NULL,"
      "  start_time double precision NOT NULL,"
      "  end_time double precision NOT NULL,"
      "  description text NOT NULL DEFAULT '',"
      "  color integer NOT NULL)",
      "CREATE TABLE appt_resources ("
      "  appt_key text NOT NULL REFERENCES appts(id_key) ON DELETE CASCADE,"
      "  position integer NOT NULL,"
      "  resource text NOT NULL,"
      "  resource_key text NOT NULL,"
      "  first_day integer NOT NULL,"
      "  last_day integer NOT NULL,"
      "  PRIMARY KEY (appt_key, resource_key))",
      "CREATE INDEX appt_resources_day ON appt_resources (resource_key, first_day, last_day)",
      "CREATE TABLE resources ("
      "  position integer PRIMARY KEY,"
      "  name text NOT NULL)"}},
    {2,
     {"ALTER TABLE appts ADD COLUMN alarm_enabled integer NOT NULL DEFAULT 0",
      "ALTER TABLE appts ADD COLUMN alarm_advance integer NOT NULL DEFAULT 0"}},
    {3, {"ALTER TABLE appts ADD COLUMN version integer NOT NULL DEFAULT 1"}},
};
static_assert(sizeof(Steps) / sizeof(Steps[0]) == TPgStore::SchemaVersion);

/// An appointment's columns as the reading queries select them, its resources last.
const char* const RowColumns =
    "a.id, a.start_time, a.end_time, a.description, a.color, a.alarm_enabled, a.alarm_advance,"
    " a.version, (SELECT string_agg(o.resource, chr(10) ORDER BY o.position)"
    " FROM appt_resources o WHERE o.appt_key = a.id_key)";

std::string Key(const std::string& Text) {
  return h::FoldCase(Text);
}

/// A double as text that reads back to the same value, whatever the locale.
std::string Num(double V) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, V);
  return std::string(buf, end);
}

double ToDouble(const char* Text) {
  double v = 0;
  std::from_chars(Text, Text + std::strlen(Text), v);
  return v;
}

int ToInt(const char* Text) {
  int v = 0;
  std::from_chars(Text, Text + std::strlen(Text), v);
  return v;
}

/// A text[] parameter: every element quoted, its quotes and backslashes escaped.
std::string ArrayOf(const std::vector<std::string>& Items) {
  std::string out = "{";
  for (const std::string& item : Items) {
    if (out.size() > 1) out += ',';
    out += '"';
    for (char c : item) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "}";
}

// A notification's fields are lines; a line break or a backslash inside a field is
// escaped.
std::string Escape(const std::string& Text) {
  std::string out;
  for (char c : Text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& Text) {
  std::string out;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\\' && i + 1 < Text.size()) {
      ++i;
      out += Text[i] == 'n' ? '\n' : Text[i];
    } else {
      out += Text[i];
    }
  }
  return out;
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at <= Text.size()) {
    std::size_t nl = Text.find('\n', at);
    if (nl == std::string::npos) nl = Text.size();
    lines.push_back(Text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

/// What other planners are told of a write: the version stored (0: deleted), the ID,
/// then one line per resource with the days covered. Too long a list becomes "*": read
/// everything held again.
std::string Payload(const std::string& ID, int Version, const TApptRow* Row) {
  std::string p = std::to_string(Version) + "\n" + Escape(ID);
  if (Row)
    for (const std::string& r : Row->Resources)
      p += "\n" + std::to_string(DayOf(Row->Start)) + " " + std::to_string(DayOf(Row->End)) + " " +
           Escape(Key(r));
  return p.size() > LongestPayload ? "*" : p;
}

TApptRow RowFrom(const PGresult* R, int I) {
  TApptRow row;
  row.ID = PQgetvalue(R, I, 0);
  row.Start = ToDouble(PQgetvalue(R, I, 1));
  row.End = ToDouble(PQgetvalue(R, I, 2));
  row.Description = PQgetvalue(R, I, 3);
  row.Color = static_cast<TColor>(ToInt(PQgetvalue(R, I, 4)));
  row.AlarmEnabled = ToInt(PQgetvalue(R, I, 5)) != 0;
  row.AlarmAdvance = ToInt(PQgetvalue(R, I, 6));
  row.Version = ToInt(PQgetvalue(R, I, 7));
  if (!PQgetisnull(R, I, 8)) row.Resources = Lines(PQgetvalue(R, I, 8));
  return row;
}

bool SameContent(const TApptRow& A, const TApptRow& B) {
  return A.Start == B.Start && A.End == B.End && A.Description == B.Description &&
         A.Color == B.Color && A.AlarmEnabled == B.AlarmEnabled &&
         A.AlarmAdvance == B.AlarmAdvance && A.Resources == B.Resources;
}

/// libpq's messages end with a line break.
std::string Trimmed(const char* Text) {
  std::string s = Text ? Text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

using TClock = std::chrono::steady_clock;

/// Waits until Conn's socket can be read (or written, with Write); false at the deadline.
bool WaitSocket(PGconn* Conn, bool Write, TClock::time_point Deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
  if (left <= 0) return false;
  pollfd p{PQsocket(Conn), static_cast<short>(POLLIN | (Write ? POLLOUT : 0)), 0};
  int rc = 0;
  do rc = ::poll(&p, 1, static_cast<int>(left));
  while (rc < 0 && errno == EINTR);
  return rc > 0;
}

/// Starts listening on Conn to the planners' channel (a constant name: LISTEN takes no
/// parameter), waiting no longer than a query may.
bool Listen(PGconn* Conn, int TimeoutMs) {
  const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
  bool ok = PQsendQuery(Conn, (std::string("LISTEN ") + Channel).c_str()) != 0;
  for (int f; ok && (f = PQflush(Conn)) != 0;)
    ok = f > 0 && WaitSocket(Conn, true, deadline) && PQconsumeInput(Conn);
  bool listening = ok;
  while (ok) {
    while (ok && PQisBusy(Conn)) ok = WaitSocket(Conn, false, deadline) && PQconsumeInput(Conn);
    PGresult* r = ok ? PQgetResult(Conn) : nullptr;
    if (!r) break;
    listening = listening && PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
  }
  return ok && listening;
}

/// The passwords of a postgresql://user:password@host/db?password=... URI as written
/// (libpq's messages about a URI it cannot read quote it as written).
std::vector<std::string> UriPasswords(const std::string& Text) {
  std::vector<std::string> found;
  const std::size_t scheme = Text.find("://");
  if (scheme == std::string::npos) return found;
  const std::size_t start = scheme + 3;
  const std::size_t at = Text.find('@', start);
  const std::size_t slash = Text.find('/', start);
  const std::size_t colon = Text.find(':', start);
  if (at != std::string::npos && (slash == std::string::npos || at < slash) &&
      colon != std::string::npos && colon < at)
    found.push_back(Text.substr(colon + 1, at - colon - 1));
  const std::size_t query = Text.find('?', start);
  for (std::size_t p = query; p != std::string::npos; p = Text.find('&', p + 1)) {
    if (Text.compare(p + 1, 9, "password=") != 0) continue;
    const std::size_t from = p + 10, to = Text.find('&', from);
    found.push_back(Text.substr(from, to == std::string::npos ? to : to - from));
  }
  return found;
}

} // namespace

bool TPgStore::IsConnectionString(const std::string& Text) {
  return Text.rfind("postgresql://", 0) == 0 || Text.rfind("postgres://", 0) == 0;
}

std::string TPgStore::Scrub(std::string Text) const {
  std::vector<std::string> secrets = UriPasswords(FConninfo);
  secrets.push_back(FPassword);
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (std::size_t at; (at = Text.find(secret)) != std::string::npos;)
      Text.replace(at, secret.size(), "***");
  }
  return Text;
}

TPgStore::TPgStore(const std::string& Conninfo) : FConninfo(Conninfo) {
  // Until connected, the user sees what was given, without its password.
  FShown = Scrub(Conninfo);
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(Conninfo.c_str(), &error);
  if (!options) {
    const std::string why = error ? Scrub(Trimmed(error)) : "out of memory";
    PQfreemem(error);
    throw EPlannerStore("The connection string " + FShown + " cannot be read: " + why + ".");
  }
  for (PQconninfoOption* o = options; o->keyword; ++o)
    if (std::string(o->keyword) == "password" && o->val) FPassword = o->val;
  PQconninfoFree(options);
  FShown = Scrub(FShown);

  std::string why;
  FConn = Open(why);
  if (!FConn) throw EPlannerStore("The database " + FShown + " cannot be reached: " + why + ".");
  FShown = std::string("postgresql://") + PQuser(FConn) + "@" + PQhost(FConn) + ":" +
           PQport(FConn) + "/" + PQdb(FConn);
  try {
    Initialise();
    FResources = Resources();
    FListen = Open(why);
    if (!FListen)
      throw EPlannerStore("The database " + FShown + " cannot be reached: " + why + ".");
    if (!Listen(FListen, QueryTimeoutMs))
      throw EPlannerStore("The database " + FShown + " cannot be listened to: " +
                          Scrub(Trimmed(PQerrorMessage(FListen))) + ".");
  } catch (...) {
    PQfinish(FListen);
    PQfinish(FConn);
    FListen = FConn = nullptr;
    throw;
  }
}

TPgStore::~TPgStore() {
  PQfinish(FTrying);
  PQfinish(FNewConn);
  PQfinish(FListen);
  PQfinish(FConn);
}

namespace {

/// Queries are sent and awaited with a deadline (Exec): nothing may block the window.
void Ready(PGconn* C) {
  PQsetnonblocking(C, 1);
  // The server's notices (a shutdown announced, for one) are not the user's output: what
  // matters reaches the planner as a lost connection.
  PQsetNoticeProcessor(
      C, [](void*, const char*) {}, nullptr);
}

/// How long a connection may take to be made: its connect_timeout as libpq reads it (at
/// least 2 seconds); one that asks to wait for ever waits as long as a query may.
std::chrono::milliseconds ConnectTimeout(PGconn* C) {
  int seconds = 0;
  if (PQconninfoOption* options = PQconninfo(C)) {
    for (PQconninfoOption* o = options; o->keyword; ++o)
      if (std::string(o->keyword) == "connect_timeout" && o->val) seconds = ToInt(o->val);
    PQconninfoFree(options);
  }
  return std::chrono::milliseconds(seconds <= 0 ? TPgStore::QueryTimeoutMs
                                                : std::max(seconds, 2) * 1000);
}

} // namespace

PGconn* TPgStore::Open(std::string& Why, bool Wait) const {
  // Defaults first: what the connection string says comes after them and wins.
  std::vector<const char*> keys, values;
  if (!std::getenv("PGCONNECT_TIMEOUT")) {
    keys.push_back("connect_timeout");
    values.push_back("3");
  }
  if (!std::getenv("PGAPPNAME")) {
    keys.push_back("application_name");
    values.push_back("korva-planner");
  }
  keys.push_back("dbname");
  values.push_back(FConninfo.c_str());
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* c = Wait ? PQconnectdbParams(keys.data(), values.data(), 1)
                   : PQconnectStartParams(keys.data(), values.data(), 1);
  if (!c) {
    Why = "out of memory";
    return nullptr;
  }
  if (PQstatus(c) == CONNECTION_BAD) {
    Why = Scrub(Trimmed(PQerrorMessage(c)));
    PQfinish(c);
    return nullptr;
  }
  if (Wait) Ready(c);
  return c;
}

void TPgStore::GoOffline(const std::string& Why) {
  PQfinish(FListen);
  PQfinish(FConn);
  FListen = FConn = nullptr;
  FOfflineReason = Why;
  FRetryMs = FirstRetryMs;
  StateChanged();
}

TPgStore::TResult TPgStore::Exec(const std::string& Sql, const std::vector<std::string>& Params,
                                 const std::string& What, int TimeoutMs) {
  if (!FConn)
    throw EPlannerOffline("The database " + FShown + " cannot be reached now; " + What +
                          " has to wait.");
  auto lost = [&](const std::string& Why) {
    GoOffline(Why);
    return EPlannerOffline("The database " + FShown + " cannot be reached (" + Why + "); " + What +
                           " has to wait.");
  };
  std::vector<const char*> values;
  for (const std::string& p : Params) values.push_back(p.c_str());
  const auto deadline = TClock::now() + std::chrono::milliseconds(TimeoutMs);
  if (!PQsendQueryParams(FConn, Sql.c_str(), static_cast<int>(values.size()), nullptr,
                         values.data(), nullptr, nullptr, 0)) {
    const std::string why = Scrub(Trimmed(PQerrorMessage(FConn)));
    if (PQstatus(FConn) == CONNECTION_BAD) throw lost(why);
    throw EPlannerStore("The database " + FShown + ": " + What + " failed: " + why + ".");
  }
  for (int f; (f = PQflush(FConn)) != 0;) {
    if (f < 0) throw lost(Scrub(Trimmed(PQerrorMessage(FConn))));
    if (!WaitSocket(FConn, true, deadline)) throw lost("no answer in time");
    if (!PQconsumeInput(FConn)) throw lost(Scrub(Trimmed(PQerrorMessage(FConn))));
  }
  TResult result(nullptr, PQclear);
  for (;;) {
    while (PQisBusy(FConn)) {
      if (!WaitSocket(FConn, false, deadline)) throw lost("no answer in time");
      if (!PQconsumeInput(FConn)) throw lost(Scrub(Trimmed(PQerrorMessage(FConn))));
    }
    PGresult* r = PQgetResult(FConn);
    if (!r) break;
    // One statement, one result; an error is kept over what may follow it.
    if (!result || PQresultStatus(result.get()) != PGRES_FATAL_ERROR)
      result.reset(r);
    else
      PQclear(r);
  }
  if (!result) throw lost(Scrub(Trimmed(PQerrorMessage(FConn))));
  const ExecStatusType status = PQresultStatus(result.get());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  const std::string why = Scrub(Trimmed(PQresultErrorMessage(result.get())));
  const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
  const std::string code = state ? state : "";
  // Class 08: the connection; 57P: the server shutting down or restarting.
  if (PQstatus(FConn) == CONNECTION_BAD || code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0)
    throw lost(why);
  throw EPlannerStore("The database " + FShown + ": " + What + " failed: " + why + ".");
}

void TPgStore::Begin(const std::string& What) {
  Exec("BEGIN", {}, What);
}

void TPgStore::Commit(const std::string& What) {
  Exec("COMMIT", {}, What);
}

void TPgStore::RollBack() noexcept {
  try {
    if (FConn && PQtransactionStatus(FConn) != PQTRANS_IDLE) Exec("ROLLBACK", {}, "rolling back");
  } catch (...) {
    // Lost meanwhile: the server has rolled it back itself.
  }
}

void TPgStore::Initialise() {
  const std::string what = "opening";
  Begin(what);
  try {
    // Two planners starting on a new database at once: one creates, the other waits.
    Exec("SELECT pg_advisory_xact_lock($1)", {std::to_string(ApplicationId)}, what);
    TResult tables = Exec("SELECT to_regclass('planner_schema') IS NOT NULL,"
                          " to_regclass('appts') IS NOT NULL",
                          {}, what);
    const bool marked = *PQgetvalue(tables.get(), 0, 0) == 't';
    const bool other = *PQgetvalue(tables.get(), 0, 1) == 't';
    int version = 0;
    const std::string foreign = "The database " + FShown +
                                " belongs to another program, it is not a planner database; the "
                                "planner leaves it as it is.";
    if (marked) {
      TResult m = Exec("SELECT application, version FROM planner_schema", {}, what);
      if (PQntuples(m.get()) != 1 || ToInt(PQgetvalue(m.get(), 0, 0)) != ApplicationId)
        throw EPlannerStore(foreign);
      version = ToInt(PQgetvalue(m.get(), 0, 1));
      if (version > SchemaVersion)
        throw EPlannerStore("The database " + FShown + " was written by a newer planner (schema " +
                            std::to_string(version) + "; this one reads up to " +
                            std::to_string(SchemaVersion) +
                            "). The planner leaves it as it is: use the newer planner.");
    } else if (other) {
      throw EPlannerStore(foreign);
    } else {
      Exec("CREATE TABLE planner_schema (application integer NOT NULL, version integer NOT NULL)",
           {}, what);
      Exec("INSERT INTO planner_schema VALUES ($1, 0)", {std::to_string(ApplicationId)}, what);
      FCreated = true;
    }
    for (const TStep& step : Steps) {
      if (step.Version <= version) continue;
      for (const char* sql : step.Sql)
        Exec(sql, {}, "updating the schema to version " + std::to_string(step.Version));
    }
    if (version != SchemaVersion)
      Exec("UPDATE planner_schema SET version = $1", {std::to_string(SchemaVersion)}, what);
    Commit(what);
  } catch (...) {
    RollBack();
    throw;
  }
}

std::vector<TApptRow> TPgStore::Load(const std::string& Resource, TDate Day) {
  TResult r(nullptr, PQclear);
  try {
    // The appointments linked to the resource that cover the day, each with every resource
    // it belongs to: one indexed query.
    r = Exec(std::string("SELECT ") + RowColumns +
                 " FROM appt_resources r JOIN appts a ON a.id_key = r.appt_key"
                 " WHERE r.resource_key = $1 AND r.first_day <= $2 AND r.last_day >= $2"
                 " ORDER BY a.start_time, a.id",
             {Key(Resource), std::to_string(DayOf(Day))}, "loading " + Resource);
  } catch (const EPlannerOffline&) {
    return {}; // read again once the database is back
  }
  std::vector<TApptRow> rows;
  rows.reserve(static_cast<std::size_t>(PQntuples(r.get())));
  for (int i = 0; i < PQntuples(r.get()); ++i) rows.push_back(RowFrom(r.get(), i));
  return rows;
}

bool TPgStore::Find(const std::string& ID, TApptRow& Row) {
  TResult r = Exec(std::string("SELECT ") + RowColumns + " FROM appts a WHERE a.id_key = $1",
                   {Key(ID)}, "reading " + ID);
  if (PQntuples(r.get()) == 0) return false;
  Row = RowFrom(r.get(), 0);
  return true;
}

int TPgStore::Store(const TApptRow& Row) {
  const std::string what = "storing the appointment " + Row.ID;
  const std::string key = Key(Row.ID), start = Num(Row.Start), end = Num(Row.End),
                    color = std::to_string(static_cast<int>(Row.Color)),
                    alarm = Row.AlarmEnabled ? "1" : "0",
                    advance = std::to_string(Row.AlarmAdvance),
                    version = std::to_string(Row.Version);
  TResult a =
      Row.Version == 0
          ? Exec("INSERT INTO appts (id_key, id, start_time, end_time, description, color,"
                 " alarm_enabled, alarm_advance) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)"
                 " ON CONFLICT (id_key) DO UPDATE SET id = excluded.id,"
                 " start_time = excluded.start_time, end_time = excluded.end_time,"
                 " description = excluded.description, color = excluded.color,"
                 " alarm_enabled = excluded.alarm_enabled, alarm_advance = excluded.alarm_advance,"
                 " version = appts.version + 1 RETURNING version",
                 {key, Row.ID, start, end, Row.Description, color, alarm, advance}, what)
          : Exec("UPDATE appts SET id = $2, start_time = $3, end_time = $4, description = $5,"
                 " color = $6, alarm_enabled = $7, alarm_advance = $8, version = version + 1"
                 " WHERE id_key = $1 AND version = $9 RETURNING version",
                 {key, Row.ID, start, end, Row.Description, color, alarm, advance, version}, what);
  if (PQntuples(a.get()) == 0) return 0;
  const int stored = ToInt(PQgetvalue(a.get(), 0, 0));
  std::vector<std::string> keys;
  for (const std::string& r : Row.Resources) keys.push_back(Key(r));
  Exec("DELETE FROM appt_resources WHERE appt_key = $1", {key}, what);
  Exec("INSERT INTO appt_resources (appt_key, position, resource, resource_key, first_day,"
       " last_day) SELECT $1, t.o - 1, t.r, t.k, $4, $5"
       " FROM unnest($2::text[], $3::text[]) WITH ORDINALITY AS t(r, k, o) ON CONFLICT DO NOTHING",
       {key, ArrayOf(Row.Resources), ArrayOf(keys), std::to_string(DayOf(Row.Start)),
        std::to_string(DayOf(Row.End))},
       what);
  Exec("SELECT pg_notify($1, $2)", {Channel, Payload(Row.ID, stored, &Row)}, what);
  return stored;
}

bool TPgStore::Delete(const std::string& ID, int Version) {
  const std::string what = "deleting the appointment " + ID;
  // The links go with the row (ON DELETE CASCADE).
  TResult d =
      Exec("DELETE FROM appts WHERE id_key = $1 AND ($2::integer = 0 OR version = $2::integer)"
           " RETURNING id",
           {Key(ID), std::to_string(Version)}, what);
  if (PQntuples(d.get()) > 0) {
    Exec("SELECT pg_notify($1, $2)", {Channel, Payload(ID, 0, nullptr)}, what);
    return true;
  }
  // Not deleted: gone already (as wanted), or changed by someone else since.
  TResult e = Exec("SELECT 1 FROM appts WHERE id_key = $1", {Key(ID)}, what);
  return PQntuples(e.get()) == 0;
}

int TPgStore::Write(const TApptRow& Row) {
  const std::string what = "storing the appointment " + Row.ID;
  if (!FConn) {
    Enqueue({false, Row});
    return Row.Version;
  }
  try {
    Begin(what);
    const int version = Store(Row);
    if (version == 0) {
      TApptRow current;
      const bool exists = Find(Row.ID, current);
      RollBack();
      throw Conflict(Row.ID, exists ? &current : nullptr);
    }
    Commit(what);
    return version;
  } catch (const EPlannerOffline&) {
    // Not known to be written: it waits, and is written once (see Flush).
    Enqueue({false, Row});
    return Row.Version;
  } catch (const EPlannerConflict&) {
    throw;
  } catch (...) {
    RollBack();
    throw;
  }
}

void TPgStore::WriteAll(const std::vector<TApptRow>& Rows) {
  const std::string what = "storing the appointments";
  std::vector<std::string> ids, keys, starts, ends, texts, colors, alarms, advances;
  std::vector<std::string> linkKeys, linkPos, linkNames, linkRes, firsts, lasts;
  for (const TApptRow& row : Rows) {
    ids.push_back(row.ID);
    keys.push_back(Key(row.ID));
    starts.push_back(Num(row.Start));
    ends.push_back(Num(row.End));
    texts.push_back(row.Description);
    colors.push_back(std::to_string(static_cast<int>(row.Color)));
    alarms.push_back(row.AlarmEnabled ? "1" : "0");
    advances.push_back(std::to_string(row.AlarmAdvance));
    for (std::size_t i = 0; i < row.Resources.size(); ++i) {
      linkKeys.push_back(keys.back());
      linkPos.push_back(std::to_string(i));
      linkNames.push_back(row.Resources[i]);
      linkRes.push_back(Key(row.Resources[i]));
      firsts.push_back(std::to_string(DayOf(row.Start)));
      lasts.push_back(std::to_string(DayOf(row.End)));
    }
  }
  Begin(what);
  try {
    // All rows in three statements: their values as arrays.
    Exec("INSERT INTO appts (id_key, id, start_time, end_time, description, color,"
         " alarm_enabled, alarm_advance)"
         " SELECT DISTINCT ON (k) k, i, s, e, d, c, a, v FROM unnest($1::text[], $2::text[],"
         " $3::float8[], $4::float8[], $5::text[], $6::integer[], $7::integer[], $8::integer[])"
         " WITH ORDINALITY AS t(k, i, s, e, d, c, a, v, o) ORDER BY k, o DESC"
         " ON CONFLICT (id_key) DO UPDATE SET id = excluded.id,"
         " start_time = excluded.start_time, end_time = excluded.end_time,"
         " description = excluded.description, color = excluded.color,"
         " alarm_enabled = excluded.alarm_enabled, alarm_advance = excluded.alarm_advance,"
         " version = appts.version + 1",
         {ArrayOf(keys), ArrayOf(ids), ArrayOf(starts), ArrayOf(ends), ArrayOf(texts),
          ArrayOf(colors), ArrayOf(alarms), ArrayOf(advances)},
         what, BulkTimeoutMs);
    Exec("DELETE FROM appt_resources WHERE appt_key = ANY($1::text[])", {ArrayOf(keys)}, what,
         BulkTimeoutMs);
    Exec("INSERT INTO appt_resources (appt_key, position, resource, resource_key, first_day,"
         " last_day) SELECT * FROM unnest($1::text[], $2::integer[], $3::text[], $4::text[],"
         " $5::integer[], $6::integer[]) ON CONFLICT DO NOTHING",
         {ArrayOf(linkKeys), ArrayOf(linkPos), ArrayOf(linkNames), ArrayOf(linkRes),
          ArrayOf(firsts), ArrayOf(lasts)},
         what, BulkTimeoutMs);
    Exec("SELECT pg_notify($1, '*')", {Channel}, what);
    Exec("COMMIT", {}, what, BulkTimeoutMs);
  } catch (...) {
    RollBack();
    throw;
  }
}

void TPgStore::Erase(const std::string& ID, int Version) {
  const std::string what = "deleting the appointment " + ID;
  TQueued removal{true, {}};
  removal.Row.ID = ID;
  removal.Row.Version = Version;
  if (!FConn) {
    Enqueue(std::move(removal));
    return;
  }
  try {
    Begin(what);
    if (!Delete(ID, Version)) {
      TApptRow current;
      const bool exists = Find(ID, current);
      RollBack();
      throw Conflict(ID, exists ? &current : nullptr);
    }
    Commit(what);
  } catch (const EPlannerOffline&) {
    Enqueue(std::move(removal));
  } catch (const EPlannerConflict&) {
    throw;
  } catch (...) {
    RollBack();
    throw;
  }
}

void TPgStore::Enqueue(TQueued Change) {
  // A later change of a waiting appointment replaces it, over the version the waiting
  // one was read at: the database sees one change, checked against what the user saw.
  auto same = std::find_if(FQueue.begin(), FQueue.end(),
                           [&](const TQueued& q) { return h::SameText(q.Row.ID, Change.Row.ID); });
  if (same != FQueue.end()) {
    Change.Row.Version = same->Row.Version;
    *same = std::move(Change);
  } else {
    FQueue.push_back(std::move(Change));
  }
  StateChanged();
}

void TPgStore::Flush(std::string& Refused) {
  while (!FQueue.empty() && FConn) {
    const TQueued change = FQueue.front();
    const std::string what = "writing the changes that waited";
    int version = 0;
    try {
      Begin(what);
      bool done = false;
      if (change.Removal) {
        done = Delete(change.Row.ID, change.Row.Version);
      } else {
        version = Store(change.Row);
        done = version != 0;
      }
      if (done) {
        Commit(what);
      } else {
        TApptRow current;
        const bool exists = Find(change.Row.ID, current);
        RollBack();
        if (!change.Removal && exists && SameContent(current, change.Row)) {
          version = current.Version; // its commit went through; only the answer was lost
        } else {
          const TApptRow& mine = change.Row;
          Refused += (change.Removal ? "Your deletion of an appointment"
                                     : "Your change to \"" + mine.Description + "\" (" +
                                           h::FormatDateTime("ddddd t", mine.Start) + " - " +
                                           h::FormatDateTime("ddddd t", mine.End) + ")") +
                     ", made while the database could not be reached, was not written: " +
                     (exists ? "someone else changed it meanwhile." : "someone else deleted it.") +
                     "\n";
        }
      }
    } catch (const EPlannerOffline&) {
      return; // lost again: it stays first in the queue
    } catch (const EPlannerStore& e) {
      RollBack();
      Refused += std::string(e.what()) + "\n";
    }
    FQueue.erase(FQueue.begin());
    SetKnownVersion(change.Row.ID, change.Removal ? 0 : version);
  }
}

void TPgStore::Failed(const std::string& Why) {
  PQfinish(FTrying);
  PQfinish(FNewConn);
  FTrying = FNewConn = nullptr;
  FOfflineReason = Why;
  FRetryMs = std::min(std::max(FRetryMs * 2, FirstRetryMs), LongestRetryMs);
  StateChanged();
}

bool TPgStore::Poll() {
  if (TClock::now() >= FTryDeadline) {
    Failed("no answer in time");
    return false;
  }
  pollfd p{PQsocket(FTrying), static_cast<short>(FTryingWrite ? POLLOUT : POLLIN), 0};
  if (p.fd >= 0 && ::poll(&p, 1, 0) == 0) return false; // not ready yet
  switch (PQconnectPoll(FTrying)) {
  case PGRES_POLLING_OK:
    Ready(FTrying);
    return true;
  case PGRES_POLLING_FAILED:
    Failed(Scrub(Trimmed(PQerrorMessage(FTrying))));
    return false;
  case PGRES_POLLING_WRITING:
    FTryingWrite = true;
    break;
  default:
    FTryingWrite = false;
    break;
  }
  StateChanged(); // the socket may be another one now (the next address tried)
  return false;
}

void TPgStore::Reconnect() {
  if (FConn) return;
  // Two connections, one after the other: the one for queries, then the listening one.
  if (FTrying && !Poll()) return;
  if (!FTrying || !FNewConn) {
    if (FTrying) FNewConn = FTrying;
    std::string why;
    FTrying = Open(why, false);
    if (!FTrying) {
      Failed(why);
      return;
    }
    FTryingWrite = true; // a connection starts by waiting to write
    FTryDeadline = TClock::now() + ConnectTimeout(FTrying);
    StateChanged();
    return;
  }
  PGconn* listen = FTrying;
  FTrying = nullptr;
  if (!Listen(listen, QueryTimeoutMs)) {
    const std::string why = Scrub(Trimmed(PQerrorMessage(listen)));
    PQfinish(listen);
    Failed(why);
    return;
  }
  FConn = FNewConn;
  FNewConn = nullptr;
  FListen = listen;
  FRetryMs = 0;
  FOfflineReason.clear();
  std::string refused;
  Flush(refused);
  // What changed while nobody could tell this planner: everything it holds is read again.
  try {
    if (FConn) FResources = Resources();
    if (FConn) RefreshSchedules();
  } catch (const EPlannerOffline&) {
  }
  StateChanged();
  if (!refused.empty()) {
    refused.pop_back();
    throw EPlannerConflict(refused, {});
  }
}

int TPgStore::ConnectSocket(bool& Write) const {
  Write = FTryingWrite;
  return FTrying ? PQsocket(FTrying) : -1;
}

int TPgStore::RetryDelayMs() const {
  if (!FTrying) return FRetryMs;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(FTryDeadline - TClock::now()).count();
  return static_cast<int>(std::max<long long>(left, 1));
}

int TPgStore::ChangeSocket() const {
  return FListen ? PQsocket(FListen) : -1;
}

void TPgStore::ReadChanges() {
  if (!FListen) return;
  const bool read = PQconsumeInput(FListen) != 0;
  std::vector<std::string> changes;
  const int own = FConn ? PQbackendPID(FConn) : 0;
  while (PGnotify* n = PQnotifies(FListen)) {
    if (n->be_pid != own) changes.emplace_back(n->extra); // this planner shows its own already
    PQfreemem(n);
  }
  const bool lost = !read || PQstatus(FListen) == CONNECTION_BAD;
  const std::string why = lost ? Scrub(Trimmed(PQerrorMessage(FListen))) : std::string();
  try {
    for (const std::string& payload : changes) {
      if (payload == "*") {
        RefreshSchedules();
        continue;
      }
      const std::vector<std::string> lines = Lines(payload);
      if (lines.size() < 2) continue;
      std::vector<TRange> ranges;
      for (std::size_t i = 2; i < lines.size(); ++i) {
        TRange r;
        const std::string& l = lines[i];
        const std::size_t a = l.find(' '), b = a == std::string::npos ? a : l.find(' ', a + 1);
        if (b == std::string::npos) continue;
        r.First = ToInt(l.substr(0, a).c_str());
        r.Last = ToInt(l.substr(a + 1, b - a - 1).c_str());
        r.Key = Unescape(l.substr(b + 1));
        ranges.push_back(std::move(r));
      }
      ShowChange(Unescape(lines[1]), ToInt(lines[0].c_str()), ranges);
    }
  } catch (const EPlannerOffline&) {
    return; // offline now; everything held is read again on reconnecting
  }
  if (lost && FConn) GoOffline(why);
}

std::vector<std::string> TPgStore::Resources() {
  try {
    TResult r = Exec("SELECT name FROM resources ORDER BY position", {}, "reading the resources");
    std::vector<std::string> names;
    for (int i = 0; i < PQntuples(r.get()); ++i) names.emplace_back(PQgetvalue(r.get(), i, 0));
    FResources = names;
  } catch (const EPlannerOffline&) {
  }
  return FResources;
}

void TPgStore::SetResources(const std::vector<std::string>& Names) {
  const std::string what = "storing the resources";
  Begin(what);
  try {
    Exec("DELETE FROM resources", {}, what);
    Exec("INSERT INTO resources (position, name) SELECT t.o - 1, t.n"
         " FROM unnest($1::text[]) WITH ORDINALITY AS t(n, o)",
         {ArrayOf(Names)}, what);
    Commit(what);
  } catch (...) {
    RollBack();
    throw;
  }
  FResources = Names;
}

} // namespace planner
