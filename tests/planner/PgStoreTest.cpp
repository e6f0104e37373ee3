// The planner's shared storage on a PostgreSQL server of the tests' own (one per program,
// a database per test): what it stores (the same as the SQLite file), stale writes
// refused, changes reaching the other planners through their sockets, and the server
// stopped and started again under a planner that keeps writing.
#include "examples/planner/PgStore.h"
#include "examples/planner/PlannerStore.h"
#include "tests/planner/PgCluster.h"
#include "tests/planner/PlannerRows.h"

#include <korva/host/controls/HeadlessBackend.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/server/KORVAServer.h>

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace planner {
namespace {

namespace fs = std::filesystem;
using namespace korva;
using test::TPgCluster;

using test::At;
using test::Row;

const TDate Day = host::EncodeDate(2025, 12, 26);

/// A plain libpq connection, to look at or prepare a database behind the store's back.
struct TRaw {
  explicit TRaw(const std::string& Url) : Conn(PQconnectdb(Url.c_str())) {
    EXPECT_EQ(PQstatus(Conn), CONNECTION_OK) << PQerrorMessage(Conn);
  }
  ~TRaw() { PQfinish(Conn); }
  void Exec(const std::string& Sql) const {
    PGresult* r = PQexec(Conn, Sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << Sql << ": " << PQresultErrorMessage(r);
    PQclear(r);
  }
  std::string Text(const std::string& Sql) const {
    PGresult* r = PQexec(Conn, Sql.c_str());
    std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0
                        ? PQgetvalue(r, 0, 0)
                        : "(" + std::string(PQresultErrorMessage(r)) + ")";
    PQclear(r);
    return v;
  }
  PGconn* Conn;
};

/// A view that counts the times it is told to refresh.
struct TView : TKORVAComponent {
  TView() : TKORVAComponent(nullptr) {}
  void RefreshComponent() override { ++Refreshes; }
  int Refreshes = 0;
};

/// One planner without its window: a store, a server connected to it and a view.
struct TPlanner {
  explicit TPlanner(std::unique_ptr<TPlannerStorage> S) : Store(std::move(S)) {
    Server = host::New<TKORVAServer>(nullptr);
    Store->Connect(*Server);
    View.SetServer(Server);
  }
  ~TPlanner() {
    View.SetServer(nullptr);
    host::Free(Server);
  }
  TKORVASched* Show(const std::string& Resource, TDate D) {
    return View.RetrieveSchedule(Resource, D);
  }
  std::string Shown(const std::string& Resource, TDate D) {
    TKORVASched* s = Show(Resource, D);
    std::string text;
    for (int i = 0; i < s->ApptCount(); ++i)
      text += (text.empty() ? "" : ",") + s->GetAppt(i)->Description();
    return text;
  }
  /// Reads what arrives on the change socket until Done holds (false when nothing more
  /// comes for a long while).
  template <class F> bool ReadUntil(F Done) {
    for (int i = 0; i < 50 && !Done(); ++i) {
      pollfd p{Store->ChangeSocket(), POLLIN, 0};
      if (p.fd < 0 || ::poll(&p, 1, 10000) <= 0) return Done();
      Store->ReadChanges();
    }
    return Done();
  }
  std::unique_ptr<TPlannerStorage> Store;
  TKORVAServer* Server = nullptr;
  TView View;
};

class PgStore : public ::testing::Test {
protected:
  void SetUp() override {
    host::Application().SetBackend(std::make_unique<host::THeadlessBackend>());
    static int n = 0;
    Database = "t" + std::to_string(++n);
    Url = TPgCluster::Shared().CreateDatabase(Database);
  }
  void TearDown() override { host::Application().SetBackend(nullptr); }
  std::string Database, Url;
};

TEST_F(PgStore, ANewDatabaseBecomesAPlannerDatabaseOnceAndItsPasswordIsNeverShown) {
  const TPgCluster& c = TPgCluster::Shared();
  {
    std::unique_ptr<TPlannerStorage> s = OpenStorage(Url);
    EXPECT_TRUE(s->Created());
    EXPECT_EQ(s->Path(), c.Url(Database, false));
    EXPECT_EQ(s->Put(Row("a", At(Day, 9, 0), At(Day, 10, 0), "Check-up", {"Room 1"})), 1);
  }
  std::unique_ptr<TPlannerStorage> again = OpenStorage(Url);
  EXPECT_FALSE(again->Created());
  ASSERT_EQ(again->Load("room 1", Day).size(), 1u);
  EXPECT_EQ(again->Load("room 1", Day)[0].Version, 1);
  TRaw raw(Url);
  EXPECT_EQ(raw.Text("SELECT version FROM planner_schema"),
            std::to_string(TPgStore::SchemaVersion));

  // The password comes from the connection string, the environment or the password file,
  // and no message or path shows it, also when it is wrong.
  const std::string bare = c.Url(Database, false), passFile = c.Folder() + "/pgpass";
  {
    std::ofstream(passFile) << "127.0.0.1:" << c.Port() << ":*:" << c.User() << ":" << c.Password()
                            << "\n";
  }
  ::chmod(passFile.c_str(), 0600);
  struct Case {
    const char* Name;
    std::string Conninfo, Variable, Value;
    bool Opens;
    const char* Told = "cannot be reached";
  } cases[] = {
      {"environment", bare, "PGPASSWORD", c.Password(), true},
      {"password file", bare, "PGPASSFILE", passFile, true},
      {"wrong in the string",
       "postgresql://korva:Wr0ng%2Fsecret@127.0.0.1:" + std::to_string(c.Port()) + "/" + Database,
       "", "", false},
      {"in a string that cannot be read", bare + "?password=Wr0ng%zzsecret&sslmode=disable", "", "",
       false, "cannot be read"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    if (!k.Variable.empty()) ::setenv(k.Variable.c_str(), k.Value.c_str(), 1);
    try {
      std::unique_ptr<TPlannerStorage> s = OpenStorage(k.Conninfo);
      EXPECT_TRUE(k.Opens);
      EXPECT_EQ(s->Path(), bare);
    } catch (const EPlannerStore& e) {
      EXPECT_FALSE(k.Opens) << e.what();
      const std::string what = e.what();
      EXPECT_NE(what.find(k.Told), std::string::npos) << what;
      EXPECT_EQ(what.find("Wr0ng"), std::string::npos) << what;
      EXPECT_EQ(what.find("secret"), std::string::npos) << what;
    }
    if (!k.Variable.empty()) ::unsetenv(k.Variable.c_str());
  }
}

/// What a store holds for the resources and days these tests use, as text.
std::string Dump(TPlannerStorage& S) {
  std::ostringstream out;
  for (const char* who : {"Dr Berg", "theatre ä", "DR BERG", "Ann", "Bob", "Cy", "x'); --"})
    for (int d = -1; d <= 2; ++d)
      for (const TApptRow& r : S.Load(who, Day + d)) {
        out << who << " " << d << ": " << r.ID << " v" << r.Version << " " << r.Description << " "
            << r.Start << "-" << r.End << " c" << r.Color << " a" << r.AlarmEnabled << "/"
            << r.AlarmAdvance << " [";
        for (const std::string& n : r.Resources) out << n << ";";
        out << "]\n";
      }
  for (const std::string& n : S.Resources()) out << "resource " << n << "\n";
  return out.str();
}

// The same changes made to an SQLite file and to the shared database leave the same rows:
// shared over midnight, case folded (non-ASCII too), links replaced, removed by an ID in
// another case, text that looks like SQL, the undo.
TEST_F(PgStore, StoresWhatTheSqliteFileStores) {
  char tmpl[] = "/tmp/korva-pg-sqlite-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  std::string dumps[2];
  {
    TPlannerStore file((dir / "planner.db").string());
    std::unique_ptr<TPlannerStorage> shared = OpenStorage(Url);
    TPlannerStorage* stores[] = {&file, shared.get()};
    for (int i = 0; i < 2; ++i) {
      TPlannerStorage& s = *stores[i];
      TApptRow op =
          Row("op", At(Day, 22, 0), At(Day + 1, 2, 0), "Night surgery", {"Dr Berg", "Theatre Ä"});
      op.Color = 0xD8D8FF;
      op.AlarmEnabled = true;
      op.AlarmAdvance = 30;
      s.Put(op);
      s.Put(Row("a", At(Day, 9, 0), At(Day, 10, 0), "Review", {"Ann", "Bob"}));
      s.Put(Row("a", At(Day + 1, 9, 0), At(Day + 1, 10, 0), "Review (moved)", {"Bob", "Cy"}));
      s.Put(Row("b", At(Day, 8, 0), At(Day, 9, 0), "Gone", {"Ann"}));
      s.Remove("B");
      const std::string evil = "x'); --";
      s.Put(Row(evil, At(Day, 9, 0), At(Day, 10, 0), evil + " \"quoted\" \\ back", {evil}));
      s.SetResources({"Ann", evil, "Theatre Ä"});
      s.Put(Row("op", At(Day, 23, 0), At(Day + 1, 1, 0), "Changed", {"Dr Berg"}));
      EXPECT_EQ(s.UndoLastChange(), "op");
      s.PutAll({Row("c", At(Day, 12, 0), At(Day, 13, 0), "Bulk", {"Cy"}),
                Row("a", At(Day, 14, 0), At(Day, 15, 0), "Bulk again", {"Cy", "Ann"})});
      dumps[i] = Dump(s);
    }
  }
  fs::remove_all(dir);
  EXPECT_NE(dumps[0].find("Night surgery"), std::string::npos) << dumps[0];
  EXPECT_EQ(dumps[1], dumps[0]);
}

// Two planners change one appointment at once: the second write is refused, its planner
// shows what the first one stored, and writes over that once the user tries again. The
// same for both kinds of database.
TEST_F(PgStore, AWriteOverAStaleVersionIsRefusedAndShowsWhatIsStored) {
  char tmpl[] = "/tmp/korva-pg-sqlite-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string file = std::string(tmpl) + "/planner.db";
  for (const std::string& database : {file, Url}) {
    SCOPED_TRACE(database);
    OpenStorage(database)->Put(Row("x", At(Day, 9, 0), At(Day, 10, 0), "Before", {"Ann"}));
    OpenStorage(database)->Put(Row("y", At(Day, 11, 0), At(Day, 12, 0), "Other", {"Ann"}));
    TPlanner a(OpenStorage(database)), b(OpenStorage(database));
    EXPECT_EQ(a.Shown("Ann", Day), "Before,Other");
    EXPECT_EQ(b.Shown("Ann", Day), "Before,Other");
    TKORVAAppt* ax = a.Server->FindAppt("x");
    TKORVAAppt* bx = b.Server->FindAppt("x");
    ax->SetDescription("A's");
    ax->Post();
    bx->SetDescription("B's");
    try {
      bx->Post();
      ADD_FAILURE() << "B overwrote A's change";
    } catch (const EPlannerConflict& e) {
      EXPECT_EQ(e.ID(), "x");
      EXPECT_NE(std::string(e.what()).find("changed by someone else"), std::string::npos);
    }
    EXPECT_EQ(b.Shown("Ann", Day), "A's,Other"); // what is stored, at its version
    EXPECT_EQ(b.Store->KnownVersion("x"), 2);
    bx->SetDescription("B's, again");
    bx->Post();
    EXPECT_EQ(b.Store->KnownVersion("x"), 3);
    // A deletion over a stale version is refused too; one of a row deleted already is not.
    try {
      ax->Delete();
      ADD_FAILURE() << "A deleted B's change unseen";
    } catch (const EPlannerConflict&) {
    }
    EXPECT_EQ(a.Shown("Ann", Day), "B's, again,Other");
    b.Server->FindAppt("y")->Delete();
    a.Server->FindAppt("y")->Delete();
    TApptRow stored;
    std::unique_ptr<TPlannerStorage> check = OpenStorage(database);
    ASSERT_TRUE(check->Find("x", stored));
    EXPECT_EQ(stored.Description, "B's, again");
    EXPECT_FALSE(check->Find("y", stored));
  }
  fs::remove_all(tmpl);
}

// An edit or a gesture holds the version it began at: another planner's change read while
// it runs makes its write refused (and handed back), not a write over that change.
TEST_F(PgStore, AWriteOverAHeldVersionIsRefusedOnceAChangeWasReadMeanwhile) {
  char tmpl[] = "/tmp/korva-pg-sqlite-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  for (const std::string& database : {std::string(tmpl) + "/planner.db", Url}) {
    SCOPED_TRACE(database);
    OpenStorage(database)->Put(Row("x", At(Day, 9, 0), At(Day, 10, 0), "Before", {"Ann"}));
    TPlanner a(OpenStorage(database)), b(OpenStorage(database));
    EXPECT_EQ(a.Shown("Ann", Day), "Before");
    EXPECT_EQ(b.Shown("Ann", Day), "Before");
    std::vector<TApptRow> refused;
    a.Store->OnHeldRefused = [&](const TApptRow& Mine, const std::string&) {
      refused.push_back(Mine);
    };
    TKORVAAppt* ax = a.Server->FindAppt("x");
    a.Store->HoldVersion("x");
    TKORVAAppt* bx = b.Server->FindAppt("x");
    bx->SetDescription("Theirs");
    bx->Post();
    ax->Refresh(); // what reading B's change does
    EXPECT_EQ(a.Store->KnownVersion("x"), 2);
    ax->SetDescription("Mine");
    ax->Post();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].Description, "Mine");
    EXPECT_EQ(a.Shown("Ann", Day), "Theirs");
    // Refused, the hold moves to what the user is shown; a write then goes through, and
    // the next one over the version it stored.
    for (const char* text : {"Mine, again", "Mine, once more"}) {
      ax->SetDescription(text);
      ax->Post();
    }
    EXPECT_EQ(refused.size(), 1u);
    EXPECT_EQ(a.Store->KnownVersion("x"), 4);
    a.Store->ReleaseVersions();
    EXPECT_FALSE(a.Store->Holds("x"));
    TApptRow stored;
    ASSERT_TRUE(OpenStorage(database)->Find("x", stored));
    EXPECT_EQ(stored.Description, "Mine, once more");
  }
  fs::remove_all(tmpl);
}

TEST_F(PgStore, ADatabaseOfAnotherProgramOrOfANewerPlannerIsRefusedAndLeftAsItIs) {
  TRaw raw(Url);
  raw.Exec("CREATE TABLE appts (invoice integer); INSERT INTO appts VALUES (7)");
  try {
    OpenStorage(Url);
    ADD_FAILURE() << "opened another program's database";
  } catch (const EPlannerStore& e) {
    EXPECT_NE(std::string(e.what()).find("another program"), std::string::npos) << e.what();
  }
  EXPECT_EQ(raw.Text("SELECT invoice FROM appts"), "7");
  EXPECT_EQ(raw.Text("SELECT count(*) FROM pg_tables WHERE tablename = 'planner_schema'"), "0");
  raw.Exec("DROP TABLE appts");
  OpenStorage(Url);
  raw.Exec("UPDATE planner_schema SET version = version + 1");
  try {
    OpenStorage(Url);
    ADD_FAILURE() << "opened a newer planner's database";
  } catch (const EPlannerStore& e) {
    EXPECT_NE(std::string(e.what()).find("newer planner"), std::string::npos) << e.what();
  }
  EXPECT_EQ(raw.Text("SELECT version FROM planner_schema"),
            std::to_string(TPgStore::SchemaVersion + 1));
}

// What one planner writes reaches the other through its socket; the other reads again
// only what it holds.
TEST_F(PgStore, AChangeReachesTheOtherPlannerAndOnlyWhatItHoldsIsReadAgain) {
  OpenStorage(Url)->PutAll({Row("x", At(Day, 9, 0), At(Day, 10, 0), "Check-up", {"Ann"}),
                            Row("far", At(Day + 30, 9, 0), At(Day + 30, 10, 0), "Later", {"Ann"})});
  TPlanner a(OpenStorage(Url)), b(OpenStorage(Url));
  EXPECT_EQ(b.Shown("Ann", Day), "Check-up");
  EXPECT_EQ(b.Shown("Bob", Day), "");
  a.Show("Ann", Day);
  a.Show("Ann", Day + 30);
  TKORVAAppt* x = a.Server->FindAppt("x");
  const int before = b.View.Refreshes;
  x->SetDescription("Check-up, Mr Haas");
  x->Post();
  EXPECT_TRUE(b.ReadUntil([&] { return b.Shown("Ann", Day) == "Check-up, Mr Haas"; }));
  EXPECT_GT(b.View.Refreshes, before);
  x->RemoveSchedule("Ann");
  x->AddSchedule("Bob"); // moved to another resource: two writes
  EXPECT_TRUE(b.ReadUntil([&] { return b.Shown("Bob", Day) == "Check-up, Mr Haas"; }));
  EXPECT_EQ(b.Shown("Ann", Day), "");
  // A change of a day B does not hold is not read by B; a new appointment in one it holds
  // is.
  TKORVAAppt* far = a.Server->FindAppt("far");
  far->SetDescription("Later, moved");
  far->Post();
  TKORVAAppt* made = a.Server->dbNewAppt("new");
  made->SetStartEnd(Day, host::EncodeTime(14, 0, 0, 0), Day, host::EncodeTime(15, 0, 0, 0));
  made->SetDescription("Walk-in");
  made->AddSchedule("Ann");
  EXPECT_TRUE(b.ReadUntil([&] { return b.Shown("Ann", Day) == "Walk-in"; }));
  EXPECT_EQ(b.Server->FindAppt("far"), nullptr);
  // B's own writes are not read back; A's deletion reaches B.
  TKORVAAppt* walkIn = b.Server->FindAppt("new");
  walkIn->SetDescription("Walk-in, Ms Ito");
  walkIn->Post();
  EXPECT_TRUE(a.ReadUntil([&] { return a.Shown("Ann", Day) == "Walk-in, Ms Ito"; }));
  a.Server->FindAppt("x")->Delete();
  EXPECT_TRUE(b.ReadUntil([&] { return b.Shown("Bob", Day).empty(); }));
  EXPECT_EQ(b.Store->KnownVersion("new"), 2);
  // What B still holds of the deleted one (a drag under way, say) does not bring it back.
  try {
    b.Server->FindAppt("x")->AddSchedule("Bob");
    ADD_FAILURE() << "a deleted appointment was written again";
  } catch (const EPlannerConflict& e) {
    EXPECT_NE(std::string(e.what()).find("deleted by someone else"), std::string::npos);
  }
  TApptRow row;
  EXPECT_FALSE(a.Store->Find("x", row));
}

// The server goes away under a planner that keeps changing appointments, and comes back:
// the changes wait (a later one of the same appointment replaces the waiting one), are
// written once when it is back, and a planner that was only listening reads again what
// it holds.
TEST_F(PgStore, TheServerStoppedAndStartedAgainUnderAWriterLosesNothingAndWritesNothingTwice) {
  TPgCluster& cluster = TPgCluster::Shared();
  OpenStorage(Url)->PutAll({Row("x", At(Day, 9, 0), At(Day, 10, 0), "Zero", {"Ann"}),
                            Row("z", At(Day, 11, 0), At(Day, 12, 0), "Doomed", {"Ann"}),
                            Row("o", At(Day, 13, 0), At(Day, 14, 0), "Theirs", {"Ann"})});
  TPlanner w(OpenStorage(Url)), reader(OpenStorage(Url));
  EXPECT_EQ(w.Shown("Ann", Day), "Zero,Doomed,Theirs");
  EXPECT_EQ(reader.Shown("Ann", Day), "Zero,Doomed,Theirs");
  int changes = 0;
  w.Store->OnStateChange = [&] { ++changes; };
  TKORVAAppt* x = w.Server->FindAppt("x");
  x->SetDescription("One");
  x->Post();
  cluster.Stop();
  x->SetDescription("Two"); // the connection is found lost here: the change waits
  x->Post();
  EXPECT_FALSE(w.Store->Online());
  EXPECT_GT(changes, 0);
  x->SetDescription("Three");
  x->Post();
  TKORVAAppt* y = w.Server->dbNewAppt("y");
  y->SetStartEnd(Day, host::EncodeTime(15, 0, 0, 0), Day, host::EncodeTime(16, 0, 0, 0));
  y->SetDescription("Made offline");
  y->AddSchedule("Ann");
  w.Server->FindAppt("z")->Delete();
  TKORVAAppt* o = w.Server->FindAppt("o");
  o->SetDescription("Mine, offline");
  o->Post();
  EXPECT_EQ(w.Store->Pending(), 4);
  EXPECT_EQ(w.Shown("Ann", Day), "Three,Mine, offline,Made offline");
  // Still down: the next try waits longer.
  const int first = w.Store->RetryDelayMs();
  w.Store->ReconnectWaiting();
  EXPECT_FALSE(w.Store->Online());
  EXPECT_GT(w.Store->RetryDelayMs(), first);
  // The listening planner finds its connection gone.
  EXPECT_TRUE(reader.ReadUntil([&] { return !reader.Store->Online(); }));

  cluster.Start();
  // Someone else changes o before the writer is back: that waiting change is refused.
  OpenStorage(Url)->Put([] {
    TApptRow r = Row("o", At(Day, 13, 0), At(Day, 14, 0), "Theirs, changed", {"Ann"});
    r.Version = 1;
    return r;
  }());
  try {
    w.Store->ReconnectWaiting();
    ADD_FAILURE() << "the refused change went unmentioned";
  } catch (const EPlannerConflict& e) {
    EXPECT_NE(std::string(e.what()).find("Mine, offline"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(w.Store->Online());
  EXPECT_EQ(w.Store->Pending(), 0);
  EXPECT_EQ(w.Shown("Ann", Day), "Three,Theirs, changed,Made offline");
  w.Store->ReconnectWaiting(); // online: nothing to do, nothing written again
  reader.Store->ReconnectWaiting();
  EXPECT_TRUE(reader.Store->Online());
  EXPECT_EQ(reader.Shown("Ann", Day), "Three,Theirs, changed,Made offline");

  TRaw raw(Url);
  EXPECT_EQ(raw.Text("SELECT description || ' v' || version FROM appts WHERE id = 'x'"),
            "Three v3"); // One (v2), then Two and Three as one write
  EXPECT_EQ(raw.Text("SELECT description || ' v' || version FROM appts WHERE id = 'y'"),
            "Made offline v1");
  EXPECT_EQ(raw.Text("SELECT count(*) FROM appts WHERE id = 'z'"), "0");
  EXPECT_EQ(raw.Text("SELECT count(*) FROM appt_resources"), "3");
}

// A write whose commit went through while its answer was lost waits as if it had failed;
// found stored already when the database is back, it counts as written and is not
// written again.
TEST_F(PgStore, AWaitingChangeFoundStoredAlreadyIsNotWrittenAgain) {
  TPgCluster& cluster = TPgCluster::Shared();
  OpenStorage(Url)->Put(Row("x", At(Day, 9, 0), At(Day, 10, 0), "Before", {"Ann"}));
  TPlanner w(OpenStorage(Url));
  EXPECT_EQ(w.Shown("Ann", Day), "Before");
  cluster.Stop();
  TKORVAAppt* x = w.Server->FindAppt("x");
  x->SetDescription("Mine");
  x->Post();
  EXPECT_EQ(w.Store->Pending(), 1);
  cluster.Start();
  TApptRow committed = TPlannerStorage::RowOf(*x); // what that commit left behind
  committed.Version = 1;
  OpenStorage(Url)->Put(committed);
  w.Store->ReconnectWaiting(); // no conflict: it is this planner's own change
  EXPECT_EQ(w.Store->Pending(), 0);
  EXPECT_EQ(w.Store->KnownVersion("x"), 2);
  TRaw raw(Url);
  EXPECT_EQ(raw.Text("SELECT description || ' v' || version FROM appts WHERE id = 'x'"), "Mine v2");
}

} // namespace
} // namespace planner
