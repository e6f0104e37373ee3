// TKORVASched: the appointments of one resource on one day.
#pragma once

#include "server/KORVAIndexedList_p.h"
#include "server/KORVAServerFwd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

/// One schedule: the appointments of the resource `SchedName` on the day `SchedDate`,
/// and the clients (controls and components) that hold it. The server creates it on the
/// first request for that name and day and frees it when the cache decides so.
///
/// Free it with `host::Free(sched)`: `OnDestroySchedule`, the release of its clients and
/// appointments and its removal from the server run before anything is deleted. An
/// exception from `OnDestroySchedule` leaves it intact and listed; one raised after that
/// (a client's handler, the flush that follows its removal) is passed on once the
/// schedule is released, unlisted and deleted.
///
/// Like its server, a schedule is used on the event loop's thread only.
class TKORVASched : public TObject {
public:
  /// Stores the values and raises `OnCreateSchedule` (in the construction step after the
  /// constructor; create it with `host::New<TKORVASched>`). It does not enter the server's
  /// list: the server's `RetrieveSchedule` does.
  TKORVASched(host::TNewKey, TKORVAServer* Server, const std::string& SchedName,
              TDateTime SchedDate);
  ~TKORVASched() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;
  bool Released() const override { return FTornDown; }

  const std::string& SchedName() const { return FName; }
  /// Whole days of the date given at creation.
  TDate SchedDate() const { return FDate; }
  TKORVAServer* Server() const { return FServer; }
  int Data() const { return FData; }
  void SetData(int Value) { FData = Value; }
  /// A forced flush never frees a persistent schedule.
  bool Persistent() const { return FPersistent; }
  void SetPersistent(bool Value) { FPersistent = Value; }

  /// The appointments in list order.
  int ApptCount() const { return FAppts.Count(); }
  TKORVAAppt* GetAppt(int Index) const { return FAppts.Object(Index); }
  /// The first appointment listed under ID (letter case ignored), or null.
  TKORVAAppt* ApptByID(const std::string& ID) const { return FAppts.Find(ID); }
  /// True when this very appointment is listed.
  bool HoldsAppt(const TKORVAAppt* Appt) const { return FAppts.Holds(Appt); }
  /// A mark of what a layout of this schedule is built from: it changes with every
  /// appointment listed or unlisted (also one freed while listed) and every change of the
  /// start or end of a listed appointment, and with nothing else (a description, say). No
  /// two schedules of the process, present or past, ever share a value, so an unchanged
  /// (schedule, stamp) pair means an unchanged list and unchanged times.
  std::uint64_t LayoutStamp() const { return FAppts.Version(); }

  /// The clients that requested this schedule and did not release it.
  int ConControlCount() const { return static_cast<int>(FControls.size()); }
  TKORVAControl* GetConControl(int Index) const;
  int ConComponentCount() const { return static_cast<int>(FComponents.size()); }
  TKORVAComponent* GetConComponent(int Index) const;

  /// No client holds it since the last change of the client lists (false at creation).
  bool Unconnected() const { return FUnconnected; }
  /// The tick count at which it became unconnected.
  std::uint32_t UnconnectedSince() const { return FUnconnectedSince; }

  /// sncRequestSchedule / sncReleaseSchedule (from a client) add / remove the client;
  /// sncConnectAppt / sncDisconnectAppt (from an appointment) list / unlist it.
  virtual void Notify(TObject* Sender, TKORVAServNotifyCode Code);
  /// Forward to `Server->Notify`; null raises "Server notification failed.  Server not
  /// assigned".
  void NotifyServer(TKORVAServer* Server, TObject* Sender, TKORVAServNotifyCode Code);
  /// Forward to `Appt->Notify`; null raises "Appointment notification failed.
  /// Appointment not assigned".
  void NotifyAppt(TKORVAAppt* Appt, TObject* Sender, TKORVAServNotifyCode Code);
  /// Lists / unlists the appointment (by object; an appointment is listed once).
  void ConnectAppt(TKORVAAppt* Appt);
  void DisconnectAppt(TKORVAAppt* Appt);
  /// Connects the server's appointments of this name that cover this day (run by the
  /// server right after creating the schedule), in the server's list order.
  void CheckConnections();
  /// `Appt->AddSchedule(SchedName)` / `RemoveSchedule`; null does nothing.
  void AddAppt(TKORVAAppt* Appt);
  void RemoveAppt(TKORVAAppt* Appt);
  /// `Server->dbPostAppt` for each appointment in list order.
  void PostAppts();
  /// `Server->dbRefreshSched(this)`.
  void Refresh();

  /// Free (true) or used (false) stretches of the day on whole minutes.
  virtual TDynTimeRangeArray GetFreeUsedTime(bool Free);
  virtual TDynTimeRangeArray GetFreeTime();
  virtual TDynTimeRangeArray GetUsedTime();
  /// No appointment conflicts with the range (ends are exclusive at one-second
  /// resolution; dates are ignored).
  virtual bool TimeIsFree(const TTimeRange& Range);
  virtual bool TimeIsFree(TDateTime StartTime, TDateTime EndTime);
  /// Another appointment of this schedule conflicts with Appt.
  virtual bool ApptHasConflicts(TKORVAAppt* Appt);
  /// Every conflicting appointment in list order.
  virtual TDynApptArray EnumConflicts(const TTimeRange& Range);
  virtual TDynApptArray EnumConflicts(TDateTime StartTime, TDateTime EndTime);
  virtual TDynApptArray EnumConflicts(TKORVAAppt* Appt);
  /// One continuing from an earlier day, else the earliest start (first in the list wins).
  TKORVAAppt* GetFirstAppt() const;
  /// One continuing to a later day, else the latest end (first in the list wins).
  TKORVAAppt* GetLastAppt() const;

private:
  friend class TKORVAServer;
  void ClientsChanged();
  void Teardown();

  detail::TIndexedList<TKORVAAppt> FAppts;
  std::vector<TKORVAClient*> FControls;
  std::vector<TKORVAClient*> FComponents;
  int FData = 0;
  bool FPersistent = false;
  std::string FName;
  std::string FFoldedName; // the name folded once, for the server's lookups
  TDate FDate = 0;
  TKORVAServer* FServer = nullptr;
  bool FUnconnected = false;
  std::uint32_t FUnconnectedSince = 0;
  bool FTornDown = false;
  unsigned long long FSeq = 0; // the server list's order; 0 while not listed
};

/// True when the spans (S1, E1) and (S2, E2) overlap as times of day, each end exclusive
/// at one-second resolution.
bool TimesConflict(TDateTime S1, TDateTime E1, TDateTime S2, TDateTime E2);

} // namespace korva
