// What the planner needs of its storage, whichever database holds it: one schedule (a
// resource on a day) loaded, an appointment written, removed or found, the resources, an
// undo of the last change, and the data server's events connected to all of it.
//
// Every appointment row carries a version that each write moves on. A write names the
// version it was read at and is refused (EPlannerConflict) when the row has moved on
// since: two people changing one appointment at once never overwrite each other silently.
// The data server's events track, per appointment, the version the server shows.
//
// Two implementations: TPlannerStore (an SQLite file of one planner, PlannerStore.h) and
// TPgStore (a PostgreSQL database shared by many planners, PgStore.h); OpenStorage picks
// one from what the user gave.
#pragma once

#include <korva/server/KORVAServerFwd.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace planner {

using korva::TColor;
using korva::TDate;
using korva::TDateTime;

/// A database that cannot be used: the message says which one and why.
class EPlannerStore : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// A write refused because the appointment was changed or deleted by someone else since it
/// was read. Nothing was written.
class EPlannerConflict : public EPlannerStore {
public:
  EPlannerConflict(const std::string& Message, std::string ID)
      : EPlannerStore(Message), FID(std::move(ID)) {}
  /// The appointment.
  const std::string& ID() const { return FID; }

private:
  std::string FID;
};

/// The database cannot be reached now (a shared one: the server stopped, the network down).
class EPlannerOffline : public EPlannerStore {
public:
  using EPlannerStore::EPlannerStore;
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
  /// The row's version as read; a write of a row read at a version is refused once the
  /// row has moved on. 0: not read from the database (a write inserts or replaces).
  int Version = 0;
};

/// The planner's storage.
class TPlannerStorage {
public:
  virtual ~TPlannerStorage();
  TPlannerStorage(const TPlannerStorage&) = delete;
  TPlannerStorage& operator=(const TPlannerStorage&) = delete;

  /// What the user is shown of the database: the file, or the connection without its
  /// password.
  virtual std::string Path() const = 0;
  /// True when this open created the database (its schema).
  bool Created() const { return FCreated; }

  /// The appointments of Resource (compared without regard to case) that cover Day.
  virtual std::vector<TApptRow> Load(const std::string& Resource, TDate Day) = 0;
  /// The appointment ID, or false.
  virtual bool Find(const std::string& ID, TApptRow& Row) = 0;
  /// Writes Row and its resource links in one transaction: a Row of version 0 is inserted
  /// or replaces the one of its ID; otherwise only a stored row still at Row.Version is
  /// changed, else EPlannerConflict. Returns the version stored now.
  int Put(const TApptRow& Row);
  /// Writes every row as a Put of version 0 does, all in one transaction (all or none);
  /// not undoable.
  void PutAll(const std::vector<TApptRow>& Rows);
  /// Removes the appointment ID and its links in one transaction; with a Version other
  /// than 0 only while the row is still at it, else EPlannerConflict.
  void Remove(const std::string& ID, int Version = 0);

  /// True when a Put or Remove of this session can be undone.
  bool CanUndo() const { return FUndo.Valid; }
  /// Puts back the appointment the last Put or Remove changed, as it was before (removing
  /// it when that Put added it), in one transaction; once: the undo itself is not undone.
  /// Refused (EPlannerConflict) when someone else changed it since. Returns its ID, or
  /// empty when there is nothing to undo.
  std::string UndoLastChange();

  /// The resources the planner offers, in their order.
  virtual std::vector<std::string> Resources() = 0;
  /// Replaces the list of resources (appointments are not touched).
  virtual void SetResources(const std::vector<std::string>& Names) = 0;

  /// Connects the server's OnNeedAppts, OnPostAppt, OnDeleteAppt, OnRefreshAppt and
  /// OnRefreshSched to this database. A write the database refuses as a conflict shows
  /// the appointment as stored (it is refreshed) before the EPlannerConflict passes on.
  /// The store must outlive the server's use of them.
  void Connect(korva::TKORVAServer& Server);
  /// The version of the appointment ID as the connected server shows it: 0 when unknown
  /// (never written), DeletedVersion when it was read again and found deleted by someone
  /// else (a write of it is then refused, not a resurrection).
  int KnownVersion(const std::string& ID) const;
  /// KnownVersion of an appointment found deleted by someone else.
  static constexpr int DeletedVersion = -1;
  /// From now on the server's writes of the appointment ID go over the version it shows
  /// now (the one the user saw when an edit or a gesture of it began), even when another
  /// planner's change is read meanwhile: that change makes them refused instead of
  /// overwritten. A write that goes through moves the held version to the one stored; a
  /// refused one to the one then shown. Nothing when ID is held already.
  void HoldVersion(const std::string& ID);
  /// True while ID is held.
  bool Holds(const std::string& ID) const;
  /// Lets go of every held version: writes go over what the server shows again.
  void ReleaseVersions() { FHeld.clear(); }
  /// Raised when the database refuses a post of a held appointment (the server shows it
  /// as stored by then), instead of the EPlannerConflict passing on; Mine is what was to
  /// be written, Why says what happened. Unassigned, the conflict passes on.
  std::function<void(const TApptRow& Mine, const std::string& Why)> OnHeldRefused;
  /// What would be stored for Appt (version 0: see KnownVersion).
  static TApptRow RowOf(const korva::TKORVAAppt& Appt);

  // Sharing with other planners. A database of one planner has none of it: always
  // online, nothing waits, no changes arrive.

  /// The socket on which other planners' changes arrive, to watch for reading; -1 when
  /// there is none (now).
  virtual int ChangeSocket() const { return -1; }
  /// Reads what arrived on ChangeSocket and shows each change in the connected server:
  /// only appointments and schedules it holds are read again.
  virtual void ReadChanges() {}
  /// False while the database cannot be reached; changes then wait in a queue.
  virtual bool Online() const { return true; }
  /// Why the database could not be reached last (without the password), or empty.
  virtual std::string OfflineReason() const { return {}; }
  /// The changes written but not yet confirmed by the database.
  virtual int Pending() const { return 0; }
  /// While offline: tries to reach the database again without waiting for it: starts a
  /// connection, or carries on with the one under way when its socket is ready
  /// (ConnectSocket), giving it up at its deadline. Once the database is there, writes what
  /// waits and reads again what the server holds; raises EPlannerConflict (after
  /// everything else is written) when a waiting change was refused.
  virtual void Reconnect() {}
  /// The socket a connection under way waits on, Write telling for what (else reading);
  /// -1 when none is under way. Reconnect carries on once it is ready.
  virtual int ConnectSocket(bool& Write) const {
    Write = false;
    return -1;
  }
  /// Reconnect until it is online or has given up, waiting on its socket: for the end of
  /// the program, when there is no window to keep responsive.
  void ReconnectWaiting();
  /// Milliseconds until Reconnect is due: while a connection is under way, until its
  /// deadline; else the delay before the next try, which grows with each failed one.
  virtual int RetryDelayMs() const { return 0; }
  /// Raised when Online, Pending, ChangeSocket or ConnectSocket may have changed.
  std::function<void()> OnStateChange;

protected:
  TPlannerStorage() = default;
  /// Stores Row as Put describes; returns the version stored now.
  virtual int Write(const TApptRow& Row) = 0;
  /// Stores the rows as PutAll describes.
  virtual void WriteAll(const std::vector<TApptRow>& Rows) = 0;
  /// Removes ID as Remove describes.
  virtual void Erase(const std::string& ID, int Version) = 0;
  /// The message of a conflict over the appointment ID; Current is how it is stored now
  /// (null: deleted).
  static EPlannerConflict Conflict(const std::string& ID, const TApptRow* Current);
  /// Remembers that the server shows ID at Version (0: forget it).
  void SetKnownVersion(const std::string& ID, int Version);
  /// The server's loaded schedules, read again from the database.
  void RefreshSchedules();
  /// Shows a change of the appointment ID (now at Version, 0 when deleted) in the server,
  /// if it holds the appointment (not already at Version) or a schedule of Ranges
  /// (resource keys with their first and last day).
  struct TRange {
    std::string Key;
    int First = 0, Last = 0;
  };
  void ShowChange(const std::string& ID, int Version, const std::vector<TRange>& Ranges);
  void StateChanged() const;
  bool FCreated = false;

private:
  /// The row of an appointment before the last change.
  struct TUndo {
    bool Valid = false;
    bool Existed = false;
    std::string ID;
    TApptRow Before;
    int After = 0; ///< the version the change stored (0: removed)
  };
  TUndo Snapshot(const std::string& ID);
  void Apply(const TApptRow& Row, korva::TKORVAAppt& Appt);
  /// The version a write of ID goes over: the held one, else the one shown.
  int WriteVersion(const std::string& ID) const;
  TUndo FUndo;
  std::unordered_map<std::string, int> FVersions; ///< by folded ID
  std::unordered_map<std::string, int> FHeld;     ///< by folded ID
  korva::TKORVAServer* FServer = nullptr;
};

/// Opens the database the user named: a postgresql:// (or postgres://) connection string
/// opens a shared PostgreSQL database, anything else is an SQLite file (created when
/// missing). Raises EPlannerStore when it cannot be used.
std::unique_ptr<TPlannerStorage> OpenStorage(const std::string& Database);

/// Whole days of a date-time, as the server counts the days an appointment covers.
inline int DayOf(TDateTime D) {
  return static_cast<int>(D);
}

} // namespace planner
