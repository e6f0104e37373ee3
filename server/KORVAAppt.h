// TKORVAAppt: one appointment of a data server.
#pragma once

#include "server/KORVAIndexedList_p.h"
#include "server/KORVANameList_p.h"
#include "server/KORVAServerFwd.h"
#include "server/KORVASmallList_p.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korva {

/// One appointment: a time range that may span days, a description, alarm settings,
/// colours, an application value and the names of the schedules (resources) it belongs
/// to. It is shown in every loaded schedule whose name it carries and whose day lies in
/// its range, and keeps that set of connections right whenever its range or names change.
///
/// Create one with `host::New<TKORVAAppt>(Server, ID)` (or the server's `RequestAppt` /
/// `dbNewAppt`): the construction step after the constructor enters it in the server and
/// raises `OnCreateAppt`, so handlers and overrides see the complete object. Free it with
/// `host::Free(appt)`: `OnDestroyAppt` and the removal from the server run before anything
/// is deleted. An exception from `OnDestroyAppt` leaves the appointment intact and listed;
/// one from a client's handler during the removal (a view refreshing the schedules it
/// leaves) is passed on after the appointment is removed and deleted.
///
/// Like its server, an appointment is used on the event loop's thread only.
class TKORVAAppt : public TObject {
public:
  /// Raises EKORVAServerError "Could not create Appointment object.  Server not assigned"
  /// for a null server. An empty ID is replaced by a generated one that no appointment of
  /// the server uses yet.
  TKORVAAppt(host::TNewKey, TKORVAServer* Server, const std::string& ID);
  ~TKORVAAppt() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;
  /// True once the server has let it go (its removal runs to the end also when a client
  /// raises from a handler meanwhile), so `host::Free` deletes it and passes the exception.
  bool Released() const override { return FTornDown; }

  /// The key under which the server and the schedules find this appointment.
  const std::string& ID() const { return FID; }
  TKORVAServer* Server() const { return FServer; }

  /// Whole days of the stored start / end date.
  TDate GetStartDate() const { return std::trunc(FStartDate); }
  TDate GetEndDate() const { return std::trunc(FEndDate); }
  /// Fraction of a day of the stored start / end time.
  TTime GetStartTime() const;
  TTime GetEndTime() const;
  /// Whole days of the date plus the fraction of the time.
  TDateTime GetStartDateTime() const;
  TDateTime GetEndDateTime() const;
  TDate StartDate() const { return GetStartDate(); }
  TDate EndDate() const { return GetEndDate(); }
  TTime StartTime() const { return GetStartTime(); }
  TTime EndTime() const { return GetEndTime(); }
  TDateTime StartDateTime() const { return GetStartDateTime(); }
  TDateTime EndDateTime() const { return GetEndDateTime(); }

  /// The only way to change the range. An end less than one second after midnight means
  /// the end of that day (23:59:59). Raises "Invalid start and end dates" when the end day
  /// precedes the start day and "Invalid start and end times" when on one day the start is
  /// not before the end; nothing changes then. Reconnects, then marks modified and asks for
  /// a refresh unless the server is loading or refreshing. Does not post.
  void SetStartEnd(TDateTime StartDate, TDateTime StartTime, TDateTime EndDate, TDateTime EndTime);

  /// Free text; writers mark the appointment modified (outside loading and refreshing) and
  /// ask the clients to refresh; they neither connect nor post.
  const std::string& GetDescription() const { return FDescription; }
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& Value);
  bool AlarmEnabled() const { return FAlarmEnabled; }
  void SetAlarmEnabled(bool Value);
  /// Stored and passed on, never interpreted; a negative value becomes 0.
  int AlarmAdvance() const { return FAlarmAdvance; }
  void SetAlarmAdvance(int Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TColor BarColor() const { return FBarColor; }
  void SetBarColor(TColor Value);
  /// Free for the application; the system never reads it.
  int Data() const { return FData; }
  void SetData(int Value) { FData = Value; }
  /// The cache never frees a persistent appointment.
  bool Persistent() const { return FPersistent; }
  void SetPersistent(bool Value) { FPersistent = Value; }
  /// The named pictures of the server's `CustomImages` attached to this appointment.
  /// Made on first use: most appointments never carry a picture.
  TCustomImageMap* CustomImageMap() const;

  /// Adds a schedule name (none twice, letter case ignored), connects the loaded schedules
  /// of that name on the days of the range and posts. An empty name does nothing; the
  /// connection and the post run also when the name was present.
  void AddSchedule(const std::string& Name);
  /// The mirror image of `AddSchedule`.
  void RemoveSchedule(const std::string& Name);
  /// Replaces the names by Names in their order, then reconnects (and posts).
  void AssignSchedules(const std::vector<std::string>& Names);
  /// `SetStartEnd` and `AssignSchedules` as one change: the range is checked first (the
  /// same errors; nothing changes then), then range and names are stored together,
  /// reconnected once and posted once, so storage never sees the half-moved appointment.
  void Reschedule(TDateTime StartDate, TDateTime StartTime, TDateTime EndDate, TDateTime EndTime,
                  const std::vector<std::string>& Names);
  /// Empties the names, marks modified (outside loading/refreshing), reconnects.
  void ClearSchedules();
  /// Empties the names and reconnects without marking modified.
  void InternalClearSchedules();
  /// `InternalClearSchedules` with the deleting guard set, so that nothing is posted.
  void DeleteApptNotification();
  /// Position of Name in the names (letter case ignored), -1 when absent.
  int IndexOfSchedule(const std::string& Name) const;
  int ScheduleCount() const { return static_cast<int>(FSchedules.size()); }
  /// The Index-th schedule name; raises EListError outside the list.
  const std::string& GetSchedule(int Index) const;
  /// The loaded schedules the appointment is shown in, in the order connected.
  int ConnectionCount() const { return static_cast<int>(FConnections.size()); }
  TKORVASched* GetConnection(int Index) const;
  /// True with more than one schedule name.
  bool Shared() const { return FSchedules.size() > 1; }

  /// Connects every loaded matching schedule, disconnects every other one, then posts
  /// (unless deleting, loading or refreshing).
  void CheckConnections();
  /// Adds one connection (the schedule lists the appointment first, the refresh comes
  /// last). Null does nothing.
  void Connect(TKORVASched* Sched);
  /// Removes one connection likewise. Null does nothing.
  void Disconnect(TKORVASched* Sched);

  /// The modified flag: set by changes, cleared by posting and refreshing.
  virtual bool Modified() const { return FModified; }
  /// Sets the modified flag and nothing else.
  void SetModified() { FModified = true; }
  /// Both ask the server to refresh the clients that show this appointment.
  void Change();
  void RefreshControls();
  /// `Server.dbPostAppt(this)`, `dbRefreshAppt`, `dbDeleteAppt`.
  void Post();
  void Refresh();
  void Delete();

  /// Receiver of the notification protocol: sncPostAppt and sncRefresh clear modified;
  /// sncDeleteAppt empties the names without posting; sncConnectAppt and
  /// sncDisconnectAppt (from a schedule) connect and disconnect.
  virtual void Notify(TObject* Sender, TKORVAServNotifyCode Code);
  /// Forward to `Server->Notify`; a null server raises
  /// "Server notification failed.  Server not assigned".
  void NotifyServer(TKORVAServer* Server, TObject* Sender, TKORVAServNotifyCode Code);
  /// Forward to `Sched->Notify`; a null schedule raises
  /// "Schedule notification failed.  Schedule not assigned".
  void NotifySchedule(TKORVASched* Sched, TObject* Sender, TKORVAServNotifyCode Code);

  /// Copies Source: adds its names, its pictures, its range, description and alarm
  /// settings, and `Data`. ID, colours, `Persistent` and the server stay.
  virtual void Assign(const TKORVAAppt* Source);

private:
  friend class TKORVAServer;
  friend class TKORVASched;
  template <typename> friend class detail::TIndexedList;
  template <typename> friend class detail::TKeyTable;
  bool Quiet() const; // server loading or refreshing
  /// Stores a checked range; when it differs, every list holding the appointment changes
  /// its version, so layouts built from those schedules are rebuilt.
  void StoreRange(TDateTime StartDate, TDateTime StartTime, TDateTime EndDate,
                  TDateTime EndTime);
  bool IsConnected(const TKORVASched* Sched) const;
  void Teardown();
  // The server's index by name and day follows the names and the days: the entries go
  // (Unindex) before either changes and come back (Index) after.
  bool Indexed() const;
  void Unindex();
  void Index();
  void Reindex();

  TDateTime FStartDate = 0;
  TDateTime FEndDate = 0;
  TDateTime FStartTime = 0;
  TDateTime FEndTime = 0;
  std::string FDescription;
  mutable std::unique_ptr<TCustomImageMap> FCustomImageMap;
  int FAlarmAdvance = 0;
  int FData = 0;
  TColor FColor = clDefault;
  TColor FBarColor = clDefault;
  bool FAlarmEnabled = false;
  bool FPersistent = false;
  bool FModified = false;
  bool FDeleting = false;
  // Bookkeeping of the server's list and its index by schedule name and day.
  bool FListed = false;   // entered in the server (construction step done)
  bool FTornDown = false; // removed from the server (destruction step done)
  int FIndexedStart = 0;
  int FIndexedEnd = -1;
  unsigned long long FSeq = 0; // the server list's order
  std::string FID;
  // The ID folded and hashed once, for the lists that key appointments by ID.
  std::string FFoldedID;
  std::uint64_t FIDHash = 0;
  TKORVAServer* FServer = nullptr;
  // The loaded schedules showing this appointment, in the order connected. Membership is
  // by object (two schedules may share an ID, see TKORVAServer), so no keys are kept.
  detail::TSmallList<TKORVASched, 4> FConnections;
  detail::TNameList FSchedules;
  // The lists holding this appointment (the server's, the schedules'). Last, so that it is
  // destroyed first and leaves them while the key is still there.
  detail::TListHooks FListHooks;
};

} // namespace korva
