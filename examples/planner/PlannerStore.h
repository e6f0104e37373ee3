// The planner's own storage: appointments in an SQLite database, read and written through
// the data server's events. An appointment is one row of `appts`; the resources it belongs
// to are rows of `appt_resources` (so a shared appointment is stored once), each carrying
// the first and last day the appointment covers so that one schedule (a resource on a day)
// is found with one indexed query.
//
// Durability: every post and delete is its own transaction, committed before the event
// returns; the database runs in WAL mode with synchronous=FULL, so a committed change is on
// disk when the event returns, also if the process is killed right after it (or the
// machine loses power). A file that is damaged, marked read-only, locked by another
// program, of another program or of a newer schema is refused with a clear message and
// never written to.
#pragma once

#include "PlannerStorage.h"

struct sqlite3;

namespace planner {

/// An open planner database file.
class TPlannerStore : public TPlannerStorage {
public:
  /// The schema this program writes; older ones are migrated when opened.
  static constexpr int SchemaVersion = 3;
  /// Marks a file as a planner database (PRAGMA application_id).
  static constexpr int ApplicationId = 0x4B6F506C;

  /// Opens Path, creating a new database when there is no such file (its folder must
  /// exist). BusyTimeoutMs is how long a write waits for another program's lock before
  /// it is refused. Raises EPlannerStore for a file that cannot be used.
  explicit TPlannerStore(const std::string& Path, int BusyTimeoutMs = 2000);
  ~TPlannerStore() override;

  /// The file.
  std::string Path() const override { return FPath; }
  std::vector<TApptRow> Load(const std::string& Resource, TDate Day) override;
  bool Find(const std::string& ID, TApptRow& Row) override;
  std::vector<std::string> Resources() override;
  void SetResources(const std::vector<std::string>& Names) override;

protected:
  int Write(const TApptRow& Row) override;
  void WriteAll(const std::vector<TApptRow>& Rows) override;
  void Erase(const std::string& ID, int Version) override;

private:
  void Initialise(bool Fresh);
  void Migrate(int From);
  [[noreturn]] void Fail(const std::string& What) const;
  std::string FPath;
  sqlite3* FDb = nullptr;
};

} // namespace planner
