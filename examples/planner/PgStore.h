// The planner's shared storage: a PostgreSQL database that many planners use at once,
// through libpq. The tables are those of the SQLite file (appointments, their resource
// links with the days they cover, the resources), migrated by the same numbered steps.
//
// Every write is one transaction that also sends a notification on the channel
// "korva_planner" (delivered when it commits): the appointment's ID, its version and the
// resources and days it covers now. Each planner listens on a connection of its own and
// reads again only the appointments and schedules its server holds; what it covered
// before needs no telling, since a schedule that shows an appointment holds it in memory.
//
// The database going away (the server stopped, the connection dropped) makes the store
// offline: writes wait in a queue (a later change of the same appointment replaces the
// waiting one, over the version the first one was read at), reads show what is in memory,
// and Reconnect, on the planner's timer, tries again with a growing delay. A waiting write
// is written once: over its version, and one that finds its own content stored (its
// commit went through but the answer was lost) counts as written.
//
// Nothing waits long on the database: connecting gives up after connect_timeout (3
// seconds unless the connection string or PGCONNECT_TIMEOUT says otherwise), and a query
// after QueryTimeoutMs. A reconnect does not wait at all: it is driven step by step from
// the event loop (ConnectSocket), so the window stays responsive while it is offline. Credentials
// come from the connection string, the PG* environment variables or the password file (libpq reads
// them); the password is never shown or kept in a message.
#pragma once

#include "PlannerStorage.h"

#include <chrono>

struct pg_conn;
struct pg_result;

namespace planner {

/// An open connection to a shared planner database.
class TPgStore : public TPlannerStorage {
public:
  /// The schema this program writes (the numbering of the SQLite file's).
  static constexpr int SchemaVersion = 3;
  /// Marks a database as a planner's (the table planner_schema holds it).
  static constexpr int ApplicationId = 0x4B6F506C;
  /// How long one query may take before the connection counts as lost; a bulk write of
  /// many rows (PutAll, an import) may take longer.
  static constexpr int QueryTimeoutMs = 5000, BulkTimeoutMs = 120000;
  /// The first and the longest wait between two tries to reconnect.
  static constexpr int FirstRetryMs = 500, LongestRetryMs = 30000;

  /// True for a postgresql:// or postgres:// connection string.
  static bool IsConnectionString(const std::string& Text);
  /// Connects to the database Conninfo names, creating or migrating the planner's tables.
  /// Raises EPlannerStore when it cannot be reached or is not a planner database of this
  /// or an older schema.
  explicit TPgStore(const std::string& Conninfo);
  ~TPgStore() override;

  /// postgresql://user@host:port/database, without the password.
  std::string Path() const override { return FShown; }
  /// Offline: none (what the server holds stays shown).
  std::vector<TApptRow> Load(const std::string& Resource, TDate Day) override;
  /// Offline: raises EPlannerOffline.
  bool Find(const std::string& ID, TApptRow& Row) override;
  /// Offline: as last read.
  std::vector<std::string> Resources() override;
  void SetResources(const std::vector<std::string>& Names) override;

  int ChangeSocket() const override;
  void ReadChanges() override;
  bool Online() const override { return FConn != nullptr; }
  int Pending() const override { return static_cast<int>(FQueue.size()); }
  void Reconnect() override;
  int ConnectSocket(bool& Write) const override;
  int RetryDelayMs() const override;
  std::string OfflineReason() const override { return FOfflineReason; }

protected:
  /// Offline (or losing the connection on the way): queued; returns Row.Version.
  int Write(const TApptRow& Row) override;
  void WriteAll(const std::vector<TApptRow>& Rows) override;
  /// Offline (or losing the connection on the way): queued.
  void Erase(const std::string& ID, int Version) override;

private:
  using TResult = std::unique_ptr<pg_result, void (*)(pg_result*)>;
  /// A change waiting for the database: Row (with the version it was read at), or the
  /// removal of Row.ID.
  struct TQueued {
    bool Removal = false;
    TApptRow Row;
  };
  /// Starts a connection (Wait false: without waiting for it, PQconnectStart) or makes
  /// one; null, with Why, when it failed.
  pg_conn* Open(std::string& Why, bool Wait = true) const;
  /// Carries on with the connection under way when its socket is ready; true once it is
  /// made, false while it is still under way (or has failed: FTrying is then null).
  bool Poll();
  /// A reconnect failed for Why: the next waits longer.
  void Failed(const std::string& Why);
  /// Runs one statement with its parameters (as text); raises EPlannerOffline when the
  /// connection is lost (and goes offline), EPlannerStore when the database refuses.
  TResult Exec(const std::string& Sql, const std::vector<std::string>& Params,
               const std::string& What, int TimeoutMs = QueryTimeoutMs);
  void Begin(const std::string& What);
  void Commit(const std::string& What);
  /// Rolls back after a failure, when the connection is still there.
  void RollBack() noexcept;
  void Initialise();
  /// Writes Row as Write does, online; the version stored, 0 when the row is not at
  /// Row.Version (nothing written).
  int Store(const TApptRow& Row);
  /// Removes ID as Erase does, online; false when the row has moved on (nothing removed).
  bool Delete(const std::string& ID, int Version);
  void Enqueue(TQueued Change);
  /// Writes what waits, in order, as long as the database answers; the refused ones are
  /// described in Refused.
  void Flush(std::string& Refused);
  void GoOffline(const std::string& Why);
  /// Text without the password.
  std::string Scrub(std::string Text) const;
  std::string FConninfo, FPassword, FShown, FOfflineReason;
  pg_conn* FConn = nullptr;   ///< queries and writes
  pg_conn* FListen = nullptr; ///< LISTEN only: its socket carries nothing else
  /// A reconnect under way: the query connection, then the listening one (FNewConn made).
  pg_conn* FTrying = nullptr;
  pg_conn* FNewConn = nullptr;
  bool FTryingWrite = true; ///< what FTrying's socket is awaited for
  std::chrono::steady_clock::time_point FTryDeadline;
  std::vector<TQueued> FQueue;
  std::vector<std::string> FResources; ///< as last read or written
  int FRetryMs = 0;
};

} // namespace planner
