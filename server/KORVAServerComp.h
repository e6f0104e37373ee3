// TKORVAServer: the data server component that owns appointments and schedules.
#pragma once

#include "host/core/ChangeLink.h"
#include "host/core/Component.h"
#include "server/KORVAIndexedList_p.h"
#include "server/KORVAKeyedList_p.h"
#include "server/KORVANameIndex_p.h"
#include "server/KORVAServerFwd.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace korva::host {
class TCustomImageList;
}

namespace korva {

/// The component an application places on a form. It owns every appointment and every
/// loaded schedule, finds them by key, creates a schedule the first time a client asks
/// for it and raises `OnNeedAppts` to fill it, and hands appointments to the
/// application's storage through its events. It keeps the lists of its clients, its cache
/// settings and its image settings.
///
/// Keys: appointment IDs and schedule IDs (name immediately followed by the day number)
/// compare without regard to letter case, non-ASCII letters included; the lists keep
/// insertion order and the first match wins. Lookups go through an index beside each list
/// and a table by schedule name and day holding both the schedules and the appointments of
/// each name and day, so they do not scan.
///
/// Choices made where the design leaves room, for consistent data:
/// * A schedule is found by its name and day themselves, not by the ID they make, so that
///   two IDs that happen to read alike (name "Room 1" on day 12345 and "Room 11" on day
///   2345) never stand for each other.
/// * Generated appointment IDs are drawn again until no appointment of this server uses
///   them.
/// * Deleting an appointment empties its schedules without posting it afterwards and
///   clears its modified flag: a deleted appointment is never written back to storage.
/// * The buffered cache frees the schedules that have been unheld longest, measured as the
///   tick difference, so the counter's wrap does not make it free the newest ones; a
///   candidate that a flush handler has taken again meanwhile is not freed.
/// * Lists hold objects, not keys: a schedule lists each appointment object once and an
///   appointment each schedule object once, so two appointments given one ID (the
///   constructor does not refuse it) are both shown, and one leaving never unlists the
///   other.
/// * A freed appointment leaves every list that holds it, also a schedule's list it was
///   entered in by a direct `ConnectAppt` (without connecting itself), so that no list keeps
///   a freed appointment.
/// * A request whose buffered flush raises frees the new schedule again, so no schedule
///   stays loaded without having been filled.
/// * Flushes walk only the unconnected schedules and the orphan appointments, in list
///   order; the result is that of a walk over the whole lists.
///
/// Destroy it with `host::Free` to let exceptions from destroy events reach the caller; a
/// plain `delete` (or its owner) frees everything too and swallows them.
///
/// Threads: the server, its appointments and schedules and its clients belong to the
/// thread that runs the event loop; call them from there only (nothing locks), and every
/// event runs there. A worker thread that loads data hands its results to that thread
/// (a queue the application guards, emptied from a timer) and the GUI thread fills the
/// schedules, for instance by calling `NeedAppts` again (see the README, Threads).
class TKORVAServer : public host::TComponent {
public:
  explicit TKORVAServer(host::TComponent* AOwner);
  ~TKORVAServer() override;
  void BeforeDestruction() override;

  /// The version of the server class's design, always 1.2.0; not the project version,
  /// which is `korva::ProjectVersion()` (server/KORVAVersion.h).
  static void Ver(int& Major, int& Minor, int& Release);
  static std::string VerStr();
  /// Name immediately followed by the decimal whole-day count of SchedDate ("Room A400").
  static std::string GetScheduleID(const std::string& SchedName, TDateTime SchedDate);
  /// The current date-time as a general 15-digit number followed by five letters A to Y.
  static std::string GenerateApptID();

  // ----- settings and events ----------------------------------------------------------
  /// Post every appointment `dbPostAppt` sees, modified or not. Default false.
  bool AlwaysPost() const { return FAlwaysPost; }
  void SetAlwaysPost(bool Value) { FAlwaysPost = Value; }
  TSchedEvent OnNeedAppts;         ///< fill a new schedule (loading is set meanwhile)
  TApptEvent OnRefreshAppt;        ///< reload one appointment (refreshing is set)
  TSchedEvent OnRefreshSched;      ///< reload one schedule (refreshing is set)
  host::TNotifyEvent OnRefreshAll; ///< reload everything (refreshing is set)
  TApptEvent OnPostAppt;           ///< write one appointment
  TApptEvent OnDeleteAppt;         ///< delete one appointment from storage
  TFlushEvent OnFlush;             ///< may refuse to free an idle object
  TApptEvent OnCreateAppt;
  TApptEvent OnDestroyAppt;
  TSchedEvent OnCreateSchedule;
  TSchedEvent OnDestroySchedule;

  /// The cache settings (owned); `SetCache` copies the given settings into them.
  TKORVAServerCache* Cache() const { return FCache.get(); }
  void SetCache(const TKORVAServerCache* Value);
  /// Which picture of `StateImages` stands for each appointment state (owned).
  TStateImageMap* StateImageMap() const { return FStateImageMap.get(); }
  /// The image lists the views draw appointment pictures from (not owned; cleared when
  /// the list is freed).
  host::TCustomImageList* StateImages() const { return FStateImages; }
  void SetStateImages(host::TCustomImageList* Value);
  host::TCustomImageList* CustomImages() const { return FCustomImages; }
  void SetCustomImages(host::TCustomImageList* Value);

  /// Guard flags: loading (inside `OnNeedAppts`), refreshing (inside refresh events),
  /// flushing, destroying. Loading and refreshing hold until the outermost of nested
  /// handlers returns (a schedule requested inside `OnNeedAppts`, an appointment refreshed
  /// inside `OnRefreshSched`); the closing refreshes of the inner operations wait for it
  /// and are sent with its own, once per schedule.
  bool Loading() const { return FLoadDepth > 0; }
  bool Refreshing() const { return FRefreshDepth > 0; }
  bool Flushing() const { return FFlushing; }
  bool Destroying() const { return FDestroying; }

  // ----- the lists ----------------------------------------------------------------------
  int ApptCount() const { return FAppts.Count(); }
  TKORVAAppt* GetAppt(int Index) const { return FAppts.Object(Index); }
  /// The first appointment with that ID (letter case ignored), or null.
  TKORVAAppt* FindAppt(const std::string& ID) const;
  int ScheduleCount() const { return FScheds.Count(); }
  TKORVASched* GetSchedule(int Index) const { return FScheds.Object(Index); }
  /// The loaded schedule of that name (letter case ignored) and day, or null.
  TKORVASched* FindSchedule(const std::string& SchedName, TDateTime SchedDate) const;
  int ConControlCount() const { return static_cast<int>(FControls.size()); }
  TKORVAControl* GetConControl(int Index) const;
  int ConComponentCount() const { return static_cast<int>(FComponents.size()); }
  TKORVAComponent* GetConComponent(int Index) const;

  // ----- schedules ----------------------------------------------------------------------
  /// Finds or creates the schedule (a new one is appended, the buffered cache flushes, and
  /// the appointments in memory that belong to it connect).
  void RetrieveSchedule(const std::string& SchedName, TDateTime SchedDate, TKORVASched*& Sched,
                        bool& IsNew);
  /// `RetrieveSchedule`, then the schedule and the client list each other, then a new
  /// schedule is filled through `OnNeedAppts`. Client may be null.
  TKORVASched* RequestSchedule(TKORVAClient* Client, const std::string& SchedName,
                               TDateTime SchedDate, bool& IsNew);
  TKORVASched* RequestSchedule(TKORVAClient* Client, const std::string& SchedName,
                               TDateTime SchedDate);
  /// The client and the loaded schedule forget each other; unknown schedules and a null
  /// client do nothing. The schedule stays loaded for the cache to free.
  void ReleaseSchedule(TKORVAClient* Client, const std::string& SchedName, TDateTime SchedDate);
  /// Raises `OnNeedAppts` under the loading flag, then refreshes Sched's clients once
  /// (also when the handler raised, whose exception follows). Called inside another
  /// loading or refreshing handler, the flag and the refresh wait for that one to end.
  virtual void NeedAppts(TKORVASched* Sched);

  // ----- appointments -------------------------------------------------------------------
  /// The appointment with a non-empty ID if it exists, else a new one (IsNew true).
  void RequestAppt(const std::string& ID, TKORVAAppt*& Appt, bool& IsNew);
  /// A new appointment; raises "Could not create new appointment. Appointment with given
  /// ID already exists" for an ID in use, creating nothing.
  TKORVAAppt* dbNewAppt(const std::string& ID);
  /// Raises `OnPostAppt` when `AlwaysPost` is set or Appt is modified, then clears it.
  void dbPostAppt(TKORVAAppt* Appt);
  /// Raises `OnDeleteAppt`, then empties Appt's schedules (it stays in memory as an orphan).
  void dbDeleteAppt(TKORVAAppt* Appt);
  /// Clears modified, raises `OnRefreshAppt` under the refreshing flag, refreshes Appt's
  /// clients.
  void dbRefreshAppt(TKORVAAppt* Appt);
  /// Raise `OnPostAppt` / `OnDeleteAppt` only.
  void PostAppt(TKORVAAppt* Appt);
  void DeleteAppt(TKORVAAppt* Appt);

  // ----- bulk posting and reloading -----------------------------------------------------
  /// `dbPostAppt` for every appointment, over the count taken at the start.
  void PostAppts();
  /// `dbRefreshAppt` for every appointment still present (IDs copied first), then one
  /// refresh of all clients.
  void RefreshAppts();
  /// One `OnRefreshAll` for everything.
  void dbRefreshAll();
  /// `dbRefreshAppt` for every appointment without connections.
  void dbRefreshOrphans();
  /// One `OnRefreshSched` for a schedule; null does nothing.
  void dbRefreshSched(TKORVASched* Sched);

  // ----- cache --------------------------------------------------------------------------
  /// Frees idle schedules and orphan appointments as the cache type says (forced: every
  /// unconnected, non-persistent schedule). Never nests; does nothing while destroying.
  virtual void Flush(bool Forced);
  /// Offers every orphan, non-persistent appointment to `FlushObject`.
  void FlushAppts();
  /// Raises `OnFlush` and frees Obj unless refused; true when freed. Null gives false.
  bool FlushObject(TObject* Obj);

  // ----- notification protocol ----------------------------------------------------------
  /// sncDestroyAppt, sncDestroySchedule, sncLoadAppt from appointments and schedules;
  /// sncConnect/DisconnectControl and sncConnect/DisconnectComponent from clients.
  virtual void Notify(TObject* Sender, TKORVAServNotifyCode Code);
  /// Asks the clients concerned to refresh: all (null), one client, the clients of a
  /// schedule, or those of each schedule an appointment is connected to. Does nothing while
  /// loading or refreshing. Any other trigger raises "Invalid Trigger for RefreshControls".
  /// A client raising from its refresh does not keep the others from theirs; the first
  /// exception follows once all are done. Every operation that changes connections
  /// likewise finishes its lists (and its post) before passing such an exception on.
  virtual void RefreshConnections(TObject* Trigger);
  /// Sends sncRefresh to the client (Sched is not passed on). The overridable fan-out step
  /// for controls and for components.
  virtual void RequestRefresh(TKORVAControl* Control, TKORVASched* Sched);
  virtual void RequestRefresh(TKORVAComponent* Component, TKORVASched* Sched);
  virtual void DoCreateApptEvent(TKORVAAppt* Appt);
  virtual void DoCreateScheduleEvent(TKORVASched* Sched);
  virtual void DoDestroyApptEvent(TKORVAAppt* Appt);
  virtual void DoDestroyScheduleEvent(TKORVASched* Sched);

  /// List maintenance run from `Notify`.
  void AddAppt(TKORVAAppt* Appt);
  void RemoveAppt(TKORVAAppt* Appt);
  void RemoveSchedule(TKORVASched* Sched);
  void ConnectControl(TKORVAClient* C);
  void DisconnectControl(TKORVAClient* C);
  void ConnectComponent(TKORVAClient* C);
  void DisconnectComponent(TKORVAClient* C);
  /// Forwarders that do nothing on a null target.
  void NotifyAppt(TKORVAAppt* Appt, TObject* Sender, TKORVAServNotifyCode Code);
  void NotifySchedule(TKORVASched* Sched, TObject* Sender, TKORVAServNotifyCode Code);
  void NotifyApptCtrl(TKORVAClient* Control, TObject* Sender, TKORVAServNotifyCode Code);
  void NotifyKORVAComp(TKORVAClient* Component, TObject* Sender, TKORVAServNotifyCode Code);

  /// Handler of the image lists' change link: refreshes every client.
  void ImageListChange(TObject* Sender);

protected:
  void Notification(host::TComponent* AComponent, host::TOperation Operation) override;

private:
  friend class TKORVAAppt;
  friend class TKORVASched;
  void Teardown(bool Raise);
  // Runs Handler one level deeper in Depth (loading or refreshing), then EndQuiet(Trigger),
  // also when Handler raised; Handler's exception follows.
  template <typename F> void RunQuiet(int& Depth, TObject* Trigger, F&& Handler);
  // Ends a loading or refreshing operation whose depth has just been lowered: refreshes
  // the clients of Trigger (a schedule, an appointment, or null for all), together with
  // those of the inner operations that ended meanwhile, or leaves it to an outer one.
  void EndQuiet(TObject* Trigger);
  void RequestRefreshClient(TKORVAClient* Client, TKORVASched* Sched);
  // The first listed schedule of a name given folded (with its TFoldedKey::HashOf) on a
  // whole day, or null.
  TKORVASched* FindScheduleFolded(std::string_view FoldedName, std::uint64_t NameHash,
                                  int Day) const;
  void FlushSchedule(TKORVASched* Sched, bool& Freed);
  // The table by schedule name and day: listed schedules enter and leave it with the list.
  void IndexSchedule(TKORVASched* Sched);
  void UnindexSchedule(TKORVASched* Sched);
  // The appointments by folded schedule name and day.
  void IndexAppt(TKORVAAppt* Appt);
  [[gnu::noinline]] void IndexApptNames(TKORVAAppt* Appt); // its names, on its indexed days
  // Adds one (folded) name to Appt's entries, its days unchanged; Appt carries no other
  // spelling of it.
  void IndexApptName(TKORVAAppt* Appt, std::string_view FoldedName, std::uint64_t NameHash);
  // For AddSchedule, one probe a day: adds the name to Appt's entries when Enter is set (as
  // IndexApptName), and puts the first listed schedule of the name on each day from First
  // to Last into Found (null where none), as far as Room goes.
  void IndexApptNameFind(TKORVAAppt* Appt, std::string_view FoldedName, std::uint64_t NameHash,
                         bool Enter, int First, int Last, TKORVASched** Found, int Room);
  void UnindexAppt(TKORVAAppt* Appt);
  // The indexed appointments of a schedule name and day, in the server list's order.
  std::vector<TKORVAAppt*> ApptsFor(const std::string& SchedName, int Day) const;
  // Keeps Appt in (or out of) the orphans after its connections changed.
  void OrphanChanged(TKORVAAppt* Appt);
  // Keeps Sched in (or out of) the unconnected schedules after its clients changed.
  void UnconnectedChanged(TKORVASched* Sched);

  bool FAlwaysPost = false;
  detail::TIndexedList<TKORVAAppt> FAppts;
  detail::TKeyedList<TKORVASched> FScheds;
  std::vector<TKORVAClient*> FControls;
  std::vector<TKORVAClient*> FComponents;
  host::TCustomImageList* FStateImages = nullptr;
  host::TCustomImageList* FCustomImages = nullptr;
  std::unique_ptr<TStateImageMap> FStateImageMap;
  std::unique_ptr<TKORVAServerCache> FCache;
  // Nesting depths of the loading and refreshing operations.
  int FLoadDepth = 0;
  int FRefreshDepth = 0;
  // The host's change link listens to one list, so each image list has its own; both
  // run ImageListChange.
  std::unique_ptr<host::TChangeLink> FStateChangeLink;
  std::unique_ptr<host::TChangeLink> FCustomChangeLink;
  bool FFlushing = false;
  bool FDestroying = false;
  bool FTornDown = false;
  unsigned long long FNextSeq = 0;

  // Appointments whose range spans more days than this are kept in one list per name.
  static constexpr int LongSpan = 62;
  // By (folded name, day): the listed schedules and the appointments of up to LongSpan days.
  detail::TNameDayTable FByNameDay;
  // By folded name: the appointments of more than LongSpan days.
  std::unordered_map<std::string, std::vector<TKORVAAppt*>> FLongByName;
  // Changes whenever a schedule enters or leaves FByNameDay, so that schedules found before
  // client code ran are known to be still there when it has not changed.
  unsigned long long FSchedStamp = 0;
  // The listed appointments without connections, by list order, so that a flush frees
  // orphans without visiting every appointment.
  std::map<unsigned long long, TKORVAAppt*> FOrphans;
  // New appointments not yet entered in FOrphans: most connect at once (loading), so they
  // are entered only when a flush looks and still finds them orphans. An entry whose
  // appointment has gone is recognised by its stamp in the list.
  std::vector<detail::TIndexedList<TKORVAAppt>::TEntry> FNewAppts;
  void EnterNewOrphans();
  // The listed schedules no client holds, by list order, for the same reason.
  std::map<unsigned long long, TKORVASched*> FUnconnected;
  // Triggers of loading and refreshing operations that ended inside an outer one, for
  // its closing refresh; objects freed meanwhile leave it.
  std::vector<TObject*> FPendingRefresh;
  // The schedules EndQuiet is refreshing (one list per nested call); freed ones become
  // null.
  std::vector<std::vector<TKORVASched*>*> FClosing;
};

/// The last day of Date's month: the first day of the next month minus one day.
TDateTime EndOfMonth(TDateTime Date);

} // namespace korva
