// The planner's storage: appointments in an SQLite database, read and written through the
// data server's events. An appointment is one row of `appts`; the resources it belongs to
// are rows of `appt_resources` (so a shared appointment is stored once), each carrying the
// first and last day the appointment covers so that one schedule (a resource on a day) is
// found with one indexed query.
//
// Durability: every post and delete is its own transaction, committed before the event
// returns; the database runs in WAL mode with synchronous=FULL, so a committed change is on
// disk when the event returns, also if the process is killed right after it (or the
// machine loses power). A file that is damaged, marked read-only, locked by another
// program, of another program or of a newer schema is refused with a clear message and
// never written to.
#pragma once

#include <korva/server/KORVAServerFwd.h>

#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace planner {

using korva::TColor;
using korva::TDate;
using korva::TDateTime;

/// A database that cannot be used: the message says which file and why.
class EPlannerStore : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// One appointment as it is stored.
struct TApptRow {
  std::string ID;
  TDateTime Start = 0, End = 0;
  std::string Description;
  TColor Color = korva::clDefault;
  bool AlarmEnabled = false;
  /// Minutes before the start.
  int AlarmAdvance = 0;
  /// The resources it belongs to, in the appointment's order.
  std::vector<std::string> Resources;
};

/// An open planner database.
class TPlannerStore {
public:
  /// The schema this program writes; older ones are migrated when opened.
  static constexpr int SchemaVersion = 2;
  /// Marks a file as a planner database (PRAGMA application_id).
  static constexpr int ApplicationId = 0x4B6F506C;

  /// Opens Path, creating a new database when there is no such file (its folder must
  /// exist). BusyTimeoutMs is how long a write waits for another program's lock before
  /// it is refused. Raises EPlannerStore for a file that cannot be used.
  explicit TPlannerStore(const std::string& Path, int BusyTimeoutMs = 2000);
  ~TPlannerStore();
  TPlannerStore(const TPlannerStore&) = delete;
  TPlannerStore& operator=(const TPlannerStore&) = delete;

  /// The file.
  const std::string& Path() const { return FPath; }
  /// True when this open created the database.
  bool Created() const { return FCreated; }

  /// The appointments of Resource (compared without regard to case) that cover Day.
  std::vector<TApptRow> Load(const std::string& Resource, TDate Day);
  /// Writes Row (inserting or replacing the one of its ID) and its resource links in one
  /// transaction.
  void Put(const TApptRow& Row);
  /// Writes every row as Put does, all in one transaction (all or none); not undoable.
  void PutAll(const std::vector<TApptRow>& Rows);
  /// Removes the appointment ID and its links in one transaction.
  void Remove(const std::string& ID);
  /// The appointment ID, or false.
  bool Find(const std::string& ID, TApptRow& Row);

  /// True when a Put or Remove of this session can be undone.
  bool CanUndo() const { return FUndo.Valid; }
  /// Puts back the appointment the last Put or Remove changed, as it was before (removing
  /// it when that Put added it), in one transaction; once: the undo itself is not undone.
  /// Returns its ID, or empty when there is nothing to undo.
  std::string UndoLastChange();

  /// The resources the planner offers, in their order.
  std::vector<std::string> Resources();
  /// Replaces the list of resources (appointments are not touched).
  void SetResources(const std::vector<std::string>& Names);

  /// Connects the server's OnNeedAppts, OnPostAppt, OnDeleteAppt, OnRefreshAppt and
  /// OnRefreshSched to this database.
  /// The store must outlive the server's use of them.
  void Connect(korva::TKORVAServer& Server);
  /// What would be stored for Appt.
  static TApptRow RowOf(const korva::TKORVAAppt& Appt);

private:
  /// The row of an appointment before the last change.
  struct TUndo {
    bool Valid = false;
    bool Existed = false;
    std::string ID;
    TApptRow Before;
  };
  void Write(const std::vector<TApptRow>& Rows);
  void Erase(const std::string& ID);
  /// Remembers how ID is stored now, for UndoLastChange.
  TUndo Snapshot(const std::string& ID);
  void Initialise(bool Fresh);
  void Migrate(int From);
  [[noreturn]] void Fail(const std::string& What) const;
  std::string FPath;
  sqlite3* FDb = nullptr;
  bool FCreated = false;
  TUndo FUndo;
};

} // namespace planner
