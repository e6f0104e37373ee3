// The planner's SQLite storage on real files in a temporary folder: what it writes and
// reads, what it refuses and leaves untouched, and that a confirmed change survives a kill.
#include "examples/planner/PlannerStore.h"
#include "examples/planner/SampleWeek.h"
#include "tests/planner/PlannerRows.h"

#include <korva/host/controls/HeadlessBackend.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/server/KORVAServer.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace planner {
namespace {

namespace fs = std::filesystem;
using namespace korva;

using test::At;
using test::Row;

// The tests place rows relative to this date, so At(Day + 1, 2, 0) is 02:00 on the Saturday. The
// weekday matters to the sample week test, which takes Day - 4 as its Monday; another date here
// needs another offset there.
const TDate Day = korva::host::EncodeDate(2025, 12, 26); // a Friday

// Binary mode keeps every byte as stored, so that two results can be compared byte for byte. A
// file that cannot be opened gives an empty string.
std::string Slurp(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// A raw connection for setting up and inspecting files behind the store's back.
struct TRaw {
  // EXPECT and not ASSERT, because a fatal assertion returns from its function, which GoogleTest
  // does not support in a constructor.
  explicit TRaw(const fs::path& P) { EXPECT_EQ(sqlite3_open(P.c_str(), &Db), SQLITE_OK); }
  ~TRaw() { sqlite3_close(Db); }
  // Takes several statements separated by semicolons and stops at the first that fails.
  void Exec(const std::string& Sql) const {
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
        << Sql << ": " << (err ? err : "");
    // SQLite allocates the message, so SQLite has to free it; on success the pointer is still
    // null, which sqlite3_free accepts.
    sqlite3_free(err);
  }
  // Gives the first column of the first row, or -1 when there is no row, so that an empty result
  // is not mistaken for a count of 0.
  int Int(const std::string& Sql) const {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Db, Sql.c_str(), -1, &s, nullptr), SQLITE_OK) << Sql;
    int v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    // An unfinalized statement would make sqlite3_close in the destructor refuse and leave the
    // connection open.
    sqlite3_finalize(s);
    return v;
  }
  sqlite3* Db = nullptr;
};

// Each test gets a folder of its own. File is only a path at first: the database appears when a
// test opens a store or a raw connection on it.
class PlannerStore : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/korva-planner-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
    File = Dir / "planner.db";
  }
  void TearDown() override {
    // The error_code overloads report instead of throwing, so a test that never made File still
    // gets its folder removed.
    std::error_code ec;
    fs::permissions(File, fs::perms::owner_all, ec);
    fs::remove_all(Dir, ec);
  }
  fs::path Dir, File;
};

TEST_F(PlannerStore, ANewFileIsAVersionedPlannerDatabaseAndReopensAsIs) {
  {
    TPlannerStore s(File);
    EXPECT_TRUE(s.Created());
    s.Put(Row("a", At(Day, 9, 0), At(Day, 10, 0), "Check-up", {"Room 1"}));
  }
  TRaw raw(File);
  EXPECT_EQ(raw.Int("PRAGMA user_version"), TPlannerStore::SchemaVersion);
  EXPECT_EQ(raw.Int("PRAGMA application_id"), TPlannerStore::ApplicationId);
  TPlannerStore again(File);
  EXPECT_FALSE(again.Created());
  EXPECT_EQ(again.Load("Room 1", Day).size(), 1u);
}

TEST_F(PlannerStore, ASharedAppointmentIsStoredOnceAndLoadsForEachResourceAndDayItCovers) {
  TPlannerStore s(File);
  // From 22:00 to 02:00 the next day, for two resources: it has to be found under four pairs of
  // resource and day.
  TApptRow shared =
      Row("op", At(Day, 22, 0), At(Day + 1, 2, 0), "Night surgery", {"Dr Berg", "Theatre Ä"});
  shared.Color = 0xD8D8FF;
  shared.AlarmEnabled = true;
  shared.AlarmAdvance = 30;
  s.Put(shared);
  s.Put(Row("x", At(Day, 9, 0), At(Day, 9, 30), "Other", {"Dr Okafor"}));
  TRaw raw(File);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM appts WHERE id = 'op'"), 1);
  // One link for each resource, not one for each day covered.
  EXPECT_EQ(raw.Int("SELECT count(*) FROM appt_resources WHERE appt_id = 'op'"), 2);
  struct Case {
    const char* Resource;
    TDate D;
    bool Found;
  } cases[] = {{"Dr Berg", Day, true},      {"theatre ä", Day, true}, // case folded, non-ASCII too
               {"DR BERG", Day + 1, true},  {"Dr Berg", Day - 1, false},
               {"Dr Berg", Day + 2, false}, {"Dr Okafor", Day + 1, false},
               {"Dr Bergman", Day, false}};
  // "Dr Bergman" begins with a stored name and must still find nothing: names match whole, apart
  // from case.
  for (const Case& c : cases) {
    std::vector<TApptRow> rows = s.Load(c.Resource, c.D);
    bool found = rows.size() == 1 && rows[0].ID == "op";
    EXPECT_EQ(found, c.Found) << c.Resource << " on day " << c.D - Day;
    if (!found) continue;
    EXPECT_EQ(rows[0].Description, "Night surgery");
    EXPECT_EQ(rows[0].Resources, (std::vector<std::string>{"Dr Berg", "Theatre Ä"}));
    EXPECT_EQ(rows[0].Color, 0xD8D8FF);
    EXPECT_TRUE(rows[0].AlarmEnabled);
    EXPECT_EQ(rows[0].AlarmAdvance, 30);
    EXPECT_DOUBLE_EQ(rows[0].End, At(Day + 1, 2, 0));
  }
}

TEST_F(PlannerStore, PuttingAgainReplacesTheLinksAndRemovingTakesThemAlong) {
  TPlannerStore s(File);
  s.Put(Row("a", At(Day, 9, 0), At(Day, 10, 0), "Review", {"Ann", "Bob"}));
  // The same ID with another day and other people: Ann is dropped, Bob stays but moves, and Cy is
  // new. The loads below check one of these each.
  s.Put(Row("a", At(Day + 1, 9, 0), At(Day + 1, 10, 0), "Review (moved)", {"Bob", "Cy"}));
  EXPECT_TRUE(s.Load("Ann", Day + 1).empty());
  EXPECT_TRUE(s.Load("Bob", Day).empty());
  ASSERT_EQ(s.Load("Cy", Day + 1).size(), 1u);
  EXPECT_EQ(s.Load("Cy", Day + 1)[0].Description, "Review (moved)");
  s.Remove("A"); // IDs compare without regard to case, as in the server
  TRaw raw(File);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM appts"), 0);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM appt_resources"), 0);
}

TEST_F(PlannerStore, TheLastChangeIsUndoneOnce) {
  TPlannerStore s(File);
  s.Put(Row("a", At(Day, 9, 0), At(Day, 10, 0), "Review", {"Ann", "Bob"}));
  // The cases run on one store, and each relies on the undo before it having put "a" back as first
  // stored.
  struct Case {
    const char* Change;
    std::function<void()> Do;
    const char* Ann; // what Ann's day holds after the undo
  } cases[] = {
      {"a change", [&] { s.Put(Row("a", At(Day, 11, 0), At(Day, 12, 0), "Moved", {"Cy"})); },
       "Review"},
      {"a removal", [&] { s.Remove("a"); }, "Review"},
      {"an addition", [&] { s.Put(Row("b", At(Day, 8, 0), At(Day, 9, 0), "Added", {"Ann"})); },
       "Review"},
  };
  for (const Case& c : cases) {
    c.Do();
    ASSERT_TRUE(s.CanUndo()) << c.Change;
    // The text returned is empty only when there was nothing to undo, as the second call below
    // expects.
    EXPECT_NE(s.UndoLastChange(), "") << c.Change;
    std::string ann;
    // Joining all descriptions exposes a row too many: if "Added" were still there, the string
    // would hold both texts and differ from "Review".
    for (const TApptRow& r : s.Load("Ann", Day)) ann += (ann.empty() ? "" : ",") + r.Description;
    EXPECT_EQ(ann, c.Ann) << c.Change;
    EXPECT_EQ(s.Load("Bob", Day).size(), 1u) << c.Change; // its links came back too
    EXPECT_TRUE(s.Load("Cy", Day).empty()) << c.Change;
    // Only one step is kept, and the undo does not count as a change that could itself be undone.
    EXPECT_FALSE(s.CanUndo()) << c.Change;
    EXPECT_EQ(s.UndoLastChange(), "") << c.Change;
  }
}

TEST_F(PlannerStore, TextThatLooksLikeSqlIsStoredAsText) {
  TPlannerStore s(File);
  // The quote would end a string literal if the text were pasted into a statement. It serves as
  // ID, description, link and list entry, so each of these ways into the database is tried.
  const std::string evil = "x'); DROP TABLE appts; --";
  s.Put(Row(evil, At(Day, 9, 0), At(Day, 10, 0), evil, {evil}));
  s.SetResources({evil});
  ASSERT_EQ(s.Load(evil, Day).size(), 1u);
  EXPECT_EQ(s.Load(evil, Day)[0].Description, evil);
  EXPECT_EQ(s.Resources(), std::vector<std::string>{evil});
}

// Each of these files is refused with a message that says why, and is left byte for byte
// as it was (no log, no schema, no version written).
TEST_F(PlannerStore, AnUnusableFileIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* Name;
    std::function<void(const fs::path&)> Make;
    const char* Says;
  } cases[] = {
      {"damaged",
       [](const fs::path& P) {
         std::ofstream(P, std::ios::binary) << std::string(4096, '\x5a') << "not a database";
       },
       "is damaged"},
      {"damaged after its header",
       [](const fs::path& P) {
         { TPlannerStore s(P); }
         std::string bytes = Slurp(P);
         // The first 100 bytes are SQLite's file header. Left intact, they let the file pass for a
         // database until its contents are read.
         for (std::size_t i = 100; i < bytes.size(); ++i) bytes[i] = '\x7f';
         std::ofstream(P, std::ios::binary | std::ios::trunc) << bytes;
         // A log left beside the file could supply good pages in place of the overwritten ones.
         fs::remove(P.string() + "-wal");
         fs::remove(P.string() + "-shm");
       },
       "is damaged"},
      {"read-only",
       [](const fs::path& P) {
         { TPlannerStore s(P); }
         fs::permissions(P, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "is read-only"},
      {"newer schema",
       [](const fs::path& P) {
         TRaw raw(P);
         // The planner's own application ID with a version one too high, so that the refusal is
         // about the schema and not about a foreign file.
         raw.Exec("PRAGMA application_id=" + std::to_string(TPlannerStore::ApplicationId) +
                  "; PRAGMA user_version=" + std::to_string(TPlannerStore::SchemaVersion + 1) +
                  "; CREATE TABLE appts (id TEXT, future TEXT)");
       },
       "newer planner"},
      {"another program's",
       [](const fs::path& P) {
         // The temporary connection closes at the end of this statement, before the file is read
         // for comparison.
         TRaw(P).Exec("CREATE TABLE invoices (n INTEGER); INSERT INTO invoices VALUES (7)");
       },
       "another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = Dir / (std::string(c.Name) + ".db");
    c.Make(file);
    const std::string before = Slurp(file);
    // Counted anew for each case, as the files of earlier cases stay in the folder. A log or
    // journal left behind by the refused opening would raise the count.
    const auto entries = std::distance(fs::directory_iterator(Dir), fs::directory_iterator());
    try {
      TPlannerStore s(file, 50);
      ADD_FAILURE() << "opened";
    } catch (const EPlannerStore& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
    EXPECT_EQ(Slurp(file), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), entries);
    std::error_code ec;
    fs::permissions(file, fs::perms::owner_all, ec);
  }
}

TEST_F(PlannerStore, ALockedDatabaseIsReportedAndTheOtherProgramsChangeIsKept) {
  { TPlannerStore s(File); }
  {
    TRaw other(File);
    // BEGIN IMMEDIATE takes the write lock at once, and the row stays uncommitted while the store
    // tries to open.
    other.Exec("BEGIN IMMEDIATE; INSERT INTO resources (position, name) VALUES (0, 'Kept')");
    try {
      TPlannerStore s(File, 50);
      ADD_FAILURE() << "opened while locked";
    } catch (const EPlannerStore& e) {
      EXPECT_NE(std::string(e.what()).find("is locked"), std::string::npos) << e.what();
    }
    other.Exec("COMMIT");
  }
  TPlannerStore s(File, 50);
  TRaw other(File);
  // This time the lock comes after the store has opened, so the writes meet it and not the
  // constructor.
  other.Exec("BEGIN IMMEDIATE");
  try {
    s.Put(Row("a", At(Day, 9, 0), At(Day, 10, 0), "Blocked", {"Ann"}));
    ADD_FAILURE() << "written while locked";
  } catch (const EPlannerStore& e) {
    EXPECT_NE(std::string(e.what()).find("is locked"), std::string::npos) << e.what();
  }
  try {
    s.PutAll({Row("b", At(Day, 9, 0), At(Day, 10, 0), "One", {"Ann"}),
              Row("c", At(Day, 11, 0), At(Day, 12, 0), "Two", {"Ann"})});
    ADD_FAILURE() << "written while locked";
  } catch (const EPlannerStore& e) {
    EXPECT_NE(std::string(e.what()).find("is locked"), std::string::npos) << e.what();
  }
  other.Exec("COMMIT");
  EXPECT_TRUE(s.Load("Ann", Day).empty()); // neither of the two
  // The same store object must work again once the lock is gone; a failed write may not leave it
  // in a broken transaction.
  s.Put(Row("a", At(Day, 9, 0), At(Day, 10, 0), "Written", {"Ann"}));
  // The resource list is separate from the links: storing a row for Ann does not add her to it.
  EXPECT_EQ(s.Resources(), std::vector<std::string>{"Kept"});
  EXPECT_EQ(s.Load("Ann", Day).size(), 1u);
}

TEST_F(PlannerStore, AnOlderSchemaIsMigratedKeepingItsRows) {
  {
    // A database as the first planner wrote it: no alarms yet.
    TRaw raw(File);
    // Version 1 lacks the alarm columns, and the application ID marks the file as the planner's.
    // std::to_string keeps six decimals, so 09:00 (.375) is exact but 10:00 becomes .416667, about
    // 0.03 seconds late; the checks below therefore leave the times alone.
    raw.Exec(
        "CREATE TABLE appts (id TEXT PRIMARY KEY COLLATE NOCASE, start_time REAL NOT NULL,"
        " end_time REAL NOT NULL, description TEXT NOT NULL DEFAULT '', color INTEGER NOT NULL);"
        "CREATE TABLE appt_resources (appt_id TEXT NOT NULL REFERENCES appts(id) ON DELETE"
        " CASCADE, position INTEGER NOT NULL, resource TEXT NOT NULL, resource_key TEXT NOT"
        " NULL, first_day INTEGER NOT NULL, last_day INTEGER NOT NULL, PRIMARY KEY (appt_id,"
        " resource_key)) WITHOUT ROWID;"
        "CREATE INDEX appt_resources_day ON appt_resources (resource_key, first_day, last_day);"
        "CREATE TABLE resources (position INTEGER PRIMARY KEY, name TEXT NOT NULL);"
        "INSERT INTO appts VALUES ('old', " +
        std::to_string(At(Day, 9, 0)) + ", " + std::to_string(At(Day, 10, 0)) +
        ", 'From before', 255);"
        "INSERT INTO appt_resources VALUES ('old', 0, 'Ann', 'ann', " +
        std::to_string(int(Day)) + ", " + std::to_string(int(Day)) +
        ");"
        "PRAGMA application_id=" +
        std::to_string(TPlannerStore::ApplicationId) + "; PRAGMA user_version=1");
  }
  TPlannerStore s(File);
  EXPECT_FALSE(s.Created());
  std::vector<TApptRow> rows = s.Load("Ann", Day);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Description, "From before");
  EXPECT_EQ(rows[0].Color, 255);
  EXPECT_FALSE(rows[0].AlarmEnabled);
  TRaw raw(File);
  EXPECT_EQ(raw.Int("PRAGMA user_version"), TPlannerStore::SchemaVersion);
}

/// The server with the store behind it, as the planner runs it.
class PlannerServed : public PlannerStore {
protected:
  void SetUp() override {
    PlannerStore::SetUp();
    // The server's components run under the host application, here without any window system.
    host::Application().SetBackend(std::make_unique<host::THeadlessBackend>());
  }
  void TearDown() override {
    host::Application().SetBackend(nullptr);
    PlannerStore::TearDown();
  }
  // The least component that can be attached to a server and ask it for schedules.
  struct TView : TKORVAComponent {
    TView() : TKORVAComponent(nullptr) {}
    void RefreshComponent() override {}
  };
};

TEST_F(PlannerServed, TheServersEventsLoadWriteAndDeleteRows) {
  {
    TPlannerStore s(File);
    s.Put(Row("op", At(Day, 9, 0), At(Day, 10, 0), "Surgery", {"Dr Berg", "Theatre"}));
    s.Put(Row("call", At(Day, 11, 0), At(Day, 11, 15), "Call", {"Dr Berg"}));
  }
  TPlannerStore s(File);
  auto* server = host::New<TKORVAServer>(nullptr);
  s.Connect(*server);
  {
    TView view;
    view.SetServer(server);
    // The server has nothing in memory yet, so this makes it raise the load event that Connect
    // hooked to the store.
    TKORVASched* berg = view.RetrieveSchedule("Dr Berg", Day);
    TKORVASched* theatre = view.RetrieveSchedule("Theatre", Day);
    ASSERT_EQ(berg->ApptCount(), 2);
    ASSERT_EQ(theatre->ApptCount(), 1);
    TKORVAAppt* op = server->FindAppt("op");
    EXPECT_EQ(theatre->GetAppt(0), op); // one object for both resources
    op->SetDescription("Surgery, Mr Haas");
    op->Post();
    op->AddSchedule("Nurse Lena"); // written at once
    server->FindAppt("call")->Delete();
    // Detached while both still exist: the view ends with this block, and the server is freed
    // after it.
    view.SetServer(nullptr);
  }
  // Freed before the store it is connected to, which lives until the end of the test.
  host::Free(server);
  // A second store reads the file itself, so the result cannot come from the server's memory.
  TPlannerStore check(File);
  TApptRow row;
  ASSERT_TRUE(check.Find("op", row));
  EXPECT_EQ(row.Description, "Surgery, Mr Haas");
  EXPECT_EQ(row.Resources, (std::vector<std::string>{"Dr Berg", "Theatre", "Nurse Lena"}));
  EXPECT_FALSE(check.Find("call", row));
}

// A change is in the file when its post returns: a child posts, tells the parent, and is
// killed before it can close anything; the parent opens the file and finds the change.
TEST_F(PlannerServed, APostedChangeSurvivesAKillRightAfterIt) {
  {
    // Closed before the fork, because an SQLite connection must not be carried into a child
    // process.
    TPlannerStore s(File);
    s.Put(Row("op", At(Day, 9, 0), At(Day, 10, 0), "Before", {"Ann"}));
  }
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    TPlannerStore s(File);
    auto* server = host::New<TKORVAServer>(nullptr);
    s.Connect(*server);
    TView view;
    view.SetServer(server);
    view.RetrieveSchedule("Ann", Day);
    TKORVAAppt* op = server->FindAppt("op");
    op->SetDescription("After");
    op->Post();
    TKORVAAppt* added = server->dbNewAppt("new");
    // Times and description are set before AddSchedule, which writes the appointment at once; no
    // Post follows for this one.
    added->SetStartEnd(Day, host::EncodeTime(14, 0, 0, 0), Day, host::EncodeTime(15, 0, 0, 0));
    added->SetDescription("Added");
    added->AddSchedule("Ann");
    char c = 'k';
    // _exit leaves without running destructors or the rest of the test program in the child.
    if (write(ready[1], &c, 1) != 1) _exit(2);
    for (;;) pause(); // killed here, with the database open
  }
  // With its own copy of the write end closed, the parent's read returns 0 if the child dies
  // early, instead of waiting forever.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  // Waiting until the child is gone ensures that its locks on the file are released before the
  // store below opens it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  TPlannerStore s(File);
  std::vector<TApptRow> rows = s.Load("Ann", Day);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Description, "After");
  EXPECT_EQ(rows[1].Description, "Added");
}

TEST_F(PlannerStore, TheSampleWeekHasPeopleRoomsAndOverlappingSharedAppointments) {
  TPlannerStore s(File);
  FillSampleWeek(s, Day); // a Friday: the week runs from Monday the 22nd
  EXPECT_EQ(s.Resources(), SampleResources());
  const TDate monday = Day - 4;
  int shared = 0, overlapping = 0;
  // Monday to Saturday. A shared appointment is met once under each of its resources, so the sums
  // only tell whether there are any.
  for (int d = 0; d < 6; ++d)
    for (const std::string& who : s.Resources()) {
      std::vector<TApptRow> rows = s.Load(who, monday + d);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        shared += rows[i].Resources.size() > 1;
        // Starting at i + 1 compares each pair once. Both comparisons are strict, so 9:00 to 10:00
        // and 10:00 to 11:00 do not overlap.
        for (std::size_t j = i + 1; j < rows.size(); ++j)
          overlapping += rows[j].Start < rows[i].End && rows[i].Start < rows[j].End;
      }
    }
  EXPECT_GT(shared, 0);
  EXPECT_GT(overlapping, 0);
  EXPECT_TRUE(s.Load(SampleResources()[0], monday - 1).empty()); // the Sunday before
  EXPECT_FALSE(s.Load(SampleResources()[0], monday).empty());
}

} // namespace
} // namespace planner
