/*
 * Keeps one schedule's links to its clients, appointments and server in step, and answers time
 * questions about its day. Clients and appointments come and go through Notify, which edits the
 * lists here; NotifyAppt and NotifyServer carry codes the other way. Teardown undoes those links
 * in a fixed order and is reached from both BeforeDestruction and the destructor, with FTornDown
 * making a later call a no-op. The conflict and free-time queries only read the appointment list
 * and compare times of day, while the first and last lookups also look at dates.
 */
#include "server/KORVASched.h"

#include "host/core/Guard.h"
#include "host/datetime/Clock.h"
#include "server/KORVAAppt.h"
#include "server/KORVACast_p.h"
#include "server/KORVAClient.h"
#include "server/KORVADate_p.h"
#include "server/KORVAFirstError_p.h"
#include "server/KORVAServerComp.h"
#include "server/KORVAServerError.h"

#include <algorithm>
#include <array>

namespace korva {

using detail::DayOf;
using detail::MsOf;

// The folded view belongs to a temporary key, so FFoldedName takes its own copy of the bytes.
// Truncation drops the time of day: 45000.75 is stored as 45000.0.
TKORVASched::TKORVASched(host::TNewKey, TKORVAServer* Server, const std::string& SchedName,
                         TDateTime SchedDate)
    : FName(SchedName), FFoldedName(detail::TFoldedKey(SchedName).View()),
      FDate(std::trunc(SchedDate)), FServer(Server) {}

void TKORVASched::AfterConstruction() {
  if (FServer) FServer->DoCreateScheduleEvent(this);
}

// Order matters: the destroy event, then clients, then appointments, then the server's list. Only
// the event may stop the run, because nothing has been released yet at that point.
void TKORVASched::Teardown() {
  if (FTornDown) return;
  if (FServer) FServer->DoDestroyScheduleEvent(this); // raising here leaves it as it was
  // From here every step runs, whatever a client's handler raises meanwhile (its
  // exception follows): a schedule left half released would be destroyed a second time.
  // The server's flush after unlisting it may raise too; it is unlisted and released by
  // then, so Free still deletes it.
  detail::TFirstError errors;
  // Release the clients directly (the server's ReleaseSchedule would do the same for a
  // listed schedule; this one may not be listed any more).
  for (auto* list : {&FControls, &FComponents})
    while (!list->empty()) {
      TKORVAClient* client = list->front();
      // The client leaves this schedule's list before it is told, so the loop advances even when
      // its handler raises.
      Notify(client->AsObject(), sncReleaseSchedule);
      errors.Run([&] { client->Notify(this, sncReleaseSchedule); });
    }
  while (!FAppts.Empty()) {
    TKORVAAppt* appt = FAppts.Object(0);
    errors.Run([&] { NotifyAppt(appt, this, sncDisconnectAppt); });
    // Unlists the appointment here if notifying it did not, for instance because it raised;
    // otherwise the loop would never end. Only the address is compared, so the test holds even if
    // the handler freed the object.
    if (!FAppts.Empty() && FAppts.Object(0) == appt) DisconnectAppt(appt);
  }
  if (FServer) errors.Run([&] { FServer->Notify(this, sncDestroySchedule); });
  // Set before Rethrow, so that the destructor's own call returns at once although this one ends
  // in an exception.
  FTornDown = true;
  errors.Rethrow();
}

void TKORVASched::BeforeDestruction() {
  Teardown();
}

TKORVASched::~TKORVASched() {
  try {
    Teardown();
  } catch (...) {
    // A destructor must not throw: unlist everything quietly so nothing keeps a
    // reference to this schedule.
    try {
      // Each entry is taken off the list before the other side is called, so no pass depends on a
      // callback to shrink the list. The first exception ends this fallback as a whole.
      while (!FAppts.Empty()) {
        TKORVAAppt* appt = FAppts.Object(0);
        FAppts.Remove(appt);
        appt->Disconnect(this);
      }
      for (auto* list : {&FControls, &FComponents})
        while (!list->empty()) {
          TKORVAClient* client = list->front();
          list->erase(list->begin());
          client->Notify(this, sncReleaseSchedule);
        }
      // With FTornDown set, the server has already been sent sncDestroySchedule, so it is not
      // asked again.
      if (FServer && !FTornDown) FServer->RemoveSchedule(this);
    } catch (...) {
    }
  }
}

TKORVAControl* TKORVASched::GetConControl(int Index) const {
  if (Index < 0 || Index >= ConControlCount()) throw host::EListError::IndexOutOfBounds(Index);
  return FControls[static_cast<std::size_t>(Index)]->AsControl();
}

TKORVAComponent* TKORVASched::GetConComponent(int Index) const {
  if (Index < 0 || Index >= ConComponentCount()) throw host::EListError::IndexOutOfBounds(Index);
  return FComponents[static_cast<std::size_t>(Index)]->AsComponent();
}

// Runs only after a client was really added or removed. The tick count is therefore taken when the
// last client leaves, and a repeated release does not restart it.
void TKORVASched::ClientsChanged() {
  if (FControls.empty() && FComponents.empty()) {
    FUnconnected = true;
    FUnconnectedSince = host::Clock().TickCount();
  } else {
    FUnconnected = false;
  }
  if (FServer) FServer->UnconnectedChanged(this);
}

void TKORVASched::Notify(TObject* Sender, TKORVAServNotifyCode Code) {
  switch (Code) {
  case sncRequestSchedule:
  case sncReleaseSchedule: {
    auto* client = dynamic_cast<TKORVAClient*>(Sender);
    if (!client) return;
    // A client that answers AsControl is filed as a control even if it also answers AsComponent;
    // one that answers neither is ignored.
    std::vector<TKORVAClient*>* list = client->AsControl()     ? &FControls
                                       : client->AsComponent() ? &FComponents
                                                               : nullptr;
    if (!list) return;
    auto it = std::find(list->begin(), list->end(), client);
    // A client is listed once however often it requests, so a single release undoes any number of
    // requests.
    if (Code == sncRequestSchedule && it == list->end()) {
      list->push_back(client);
      ClientsChanged();
    } else if (Code == sncReleaseSchedule && it != list->end()) {
      list->erase(it);
      ClientsChanged();
    }
    break;
  }
  case sncConnectAppt:
    ConnectAppt(detail::SenderAs<TKORVAAppt>(Sender));
    break;
  case sncDisconnectAppt:
    DisconnectAppt(detail::SenderAs<TKORVAAppt>(Sender));
    break;
  default:
    break;
  }
}

// Uses the server passed in, not FServer; the two may differ.
void TKORVASched::NotifyServer(TKORVAServer* Server, TObject* Sender, TKORVAServNotifyCode Code) {
  if (!Server) throw EKORVAServerError(EKORVAServerError::ServerNotifyFailed);
  Server->Notify(Sender, Code);
}

void TKORVASched::NotifyAppt(TKORVAAppt* Appt, TObject* Sender, TKORVAServNotifyCode Code) {
  if (!Appt) throw EKORVAServerError(EKORVAServerError::ApptNotifyFailed);
  Appt->Notify(Sender, Code);
}

// Changes this schedule's list only and does not tell the appointment. AddAppt, by contrast, goes
// through the appointment and its names.
void TKORVASched::ConnectAppt(TKORVAAppt* Appt) {
  if (Appt) FAppts.Add(Appt);
}

void TKORVASched::DisconnectAppt(TKORVAAppt* Appt) {
  if (Appt) FAppts.Remove(Appt);
}

void TKORVASched::CheckConnections() {
  if (!FServer) return;
  int day = DayOf(FDate);
  // Each connection refreshes this schedule's clients, whose code may free appointments
  // of the list; a new schedule (the usual caller) has no clients yet.
  const bool clients = !FControls.empty() || !FComponents.empty();
  // The candidates are copied first, because connecting one can change the server's list while the
  // loop runs.
  std::vector<detail::TIndexedList<TKORVAAppt>::TEntry> entries;
  for (TKORVAAppt* a : FServer->ApptsFor(FName, day)) entries.push_back(FServer->FAppts.EntryOf(a));
  for (const auto& entry : entries) {
    if (clients && !FServer->FAppts.StillHolds(entry)) continue;
    TKORVAAppt* a = entry.Obj;
    // Tested at each entry's turn, so the effects of earlier connections count. Both end days are
    // included: an appointment from day 10 to day 12 passes for 10, 11 and 12.
    if (DayOf(a->GetStartDate()) <= day && day <= DayOf(a->GetEndDate()) &&
        a->IndexOfSchedule(FName) >= 0 && !HoldsAppt(a))
      NotifyAppt(a, this, sncConnectAppt);
  }
}

void TKORVASched::AddAppt(TKORVAAppt* Appt) {
  if (Appt) Appt->AddSchedule(FName);
}

void TKORVASched::RemoveAppt(TKORVAAppt* Appt) {
  if (Appt) Appt->RemoveSchedule(FName);
}

void TKORVASched::PostAppts() {
  if (!FServer) return;
  // Works on a snapshot and checks each entry again, since posting one appointment may unlist or
  // free a later one.
  for (const auto& entry : FAppts.Snapshot())
    if (FAppts.StillHolds(entry)) FServer->dbPostAppt(entry.Obj);
}

void TKORVASched::Refresh() {
  if (FServer) FServer->dbRefreshSched(this);
}

bool TimesConflict(TDateTime S1, TDateTime E1, TDateTime S2, TDateTime E2) {
  // Ends are exclusive at one-second resolution; an end just after midnight precedes
  // every start.
  long long e1 = MsOf(E1) - 1000, e2 = MsOf(E2) - 1000;
  // For 9:00-10:00 against 10:00-11:00, e1 is 35,999,000 ms and the second start 36,000,000, so
  // they merely touch and do not conflict.
  return e1 >= MsOf(S2) && e2 >= MsOf(S1);
}

// Marks the used minutes of the day, then scans for runs in the wanted state. With a single
// appointment at 9:00-9:30, the used time is 9:00-9:30 and the free time is 0:00-9:00 and
// 9:30-23:59.
TDynTimeRangeArray TKORVASched::GetFreeUsedTime(bool Free) {
  const TTimeRange wholeDay{0.0, 86399.0 / 86400.0};
  if (FAppts.Empty()) return Free ? TDynTimeRangeArray{wholeDay} : TDynTimeRangeArray{};
  std::array<bool, 1440> used{};
  for (TKORVAAppt* a : FAppts.Objects()) {
    long long b = std::min<long long>(MsOf(a->GetStartTime()) / 60000, 1439);
    // Taking off a second keeps an end on a whole minute out of that minute: 9:00-9:30 marks 540
    // to 569, while an end of 9:30:01 marks 570 too.
    long long endMs = MsOf(a->GetEndTime()) - 1000;
    if (endMs < 0) continue;
    long long e = std::min<long long>(endMs / 60000, 1439);
    for (long long m = b; m <= e; ++m) used[static_cast<std::size_t>(m)] = true;
  }
  TDynTimeRangeArray result;
  // Starting from the opposite state makes a wanted stretch at minute 0 register as a change and
  // open there.
  bool previousUsed = Free; // the opposite of the wanted state
  bool open = false;
  double start = 0;
  for (int m = 0; m < 1440; ++m) {
    bool isUsed = used[static_cast<std::size_t>(m)];
    if (isUsed != previousUsed) {
      if (isUsed != Free) {
        start = m / 1440.0;
        open = true;
      } else {
        result.push_back({start, m / 1440.0});
        open = false;
      }
    }
    previousUsed = isUsed;
  }
  // A stretch still open after the last minute has no closing change, so it is ended here, at
  // 23:59.
  if (open) result.push_back({start, 1439 / 1440.0});
  return result;
}

TDynTimeRangeArray TKORVASched::GetFreeTime() {
  return GetFreeUsedTime(true);
}
TDynTimeRangeArray TKORVASched::GetUsedTime() {
  return GetFreeUsedTime(false);
}

bool TKORVASched::TimeIsFree(const TTimeRange& Range) {
  for (TKORVAAppt* a : FAppts.Objects())
    if (TimesConflict(Range.StartTime, Range.EndTime, a->GetStartTime(), a->GetEndTime()))
      return false;
  return true;
}

bool TKORVASched::TimeIsFree(TDateTime StartTime, TDateTime EndTime) {
  return TimeIsFree(TTimeRange{StartTime, EndTime});
}

// Appt is skipped by identity and need not be listed here; another appointment with the same times
// still counts.
bool TKORVASched::ApptHasConflicts(TKORVAAppt* Appt) {
  if (!Appt) return false;
  for (TKORVAAppt* a : FAppts.Objects())
    if (a != Appt &&
        TimesConflict(Appt->GetStartTime(), Appt->GetEndTime(), a->GetStartTime(), a->GetEndTime()))
      return true;
  return false;
}

TDynApptArray TKORVASched::EnumConflicts(const TTimeRange& Range) {
  TDynApptArray result;
  for (TKORVAAppt* a : FAppts.Objects())
    if (TimesConflict(Range.StartTime, Range.EndTime, a->GetStartTime(), a->GetEndTime()))
      result.push_back(a);
  return result;
}

TDynApptArray TKORVASched::EnumConflicts(TDateTime StartTime, TDateTime EndTime) {
  return EnumConflicts(TTimeRange{StartTime, EndTime});
}

TDynApptArray TKORVASched::EnumConflicts(TKORVAAppt* Appt) {
  TDynApptArray result;
  if (!Appt) return result;
  for (TKORVAAppt* a : FAppts.Objects())
    if (a != Appt &&
        TimesConflict(Appt->GetStartTime(), Appt->GetEndTime(), a->GetStartTime(), a->GetEndTime()))
      result.push_back(a);
  return result;
}

TKORVAAppt* TKORVASched::GetFirstAppt() const {
  int day = DayOf(FDate);
  TKORVAAppt* best = nullptr;
  for (TKORVAAppt* a : FAppts.Objects()) {
    // One that began on an earlier day is already running when this day starts, so its time of day
    // is not compared.
    if (DayOf(a->GetStartDate()) < day) return a;
    // The strict comparison keeps the earlier listed of two equal starts; an empty list gives
    // null.
    if (!best || MsOf(a->GetStartTime()) < MsOf(best->GetStartTime())) best = a;
  }
  return best;
}

TKORVAAppt* TKORVASched::GetLastAppt() const {
  int day = DayOf(FDate);
  TKORVAAppt* best = nullptr;
  for (TKORVAAppt* a : FAppts.Objects()) {
    if (DayOf(a->GetEndDate()) > day) return a;
    if (!best || MsOf(a->GetEndTime()) > MsOf(best->GetEndTime())) best = a;
  }
  return best;
}

} // namespace korva
