#include "server/KORVAAppt.h"

#include "host/core/Guard.h"
#include "host/core/Text.h"
#include "host/datetime/Clock.h"
#include "server/KORVACast_p.h"
#include "server/KORVACustomImageMap.h"
#include "server/KORVADate_p.h"
#include "server/KORVAFirstError_p.h"
#include "server/KORVAKeyedList_p.h"
#include "server/KORVASched.h"
#include "server/KORVAServerComp.h"
#include "server/KORVAServerError.h"

#include <algorithm>

namespace korva {

using detail::DayOf;
using detail::FracOf;

TKORVAAppt::TKORVAAppt(host::TNewKey, TKORVAServer* Server, const std::string& ID) {
  if (!Server) throw EKORVAServerError(EKORVAServerError::ApptNoServer);
  TDateTime now = host::Clock().Now();
  FStartDate = std::trunc(now);
  FStartTime = FracOf(now);
  FEndDate = FStartDate;
  FEndTime = FStartTime + 1.0 / 1440.0;
  FServer = Server;
  if (!ID.empty()) {
    FID = ID;
  } else {
    // A generated ID is random; draw again in the rare case it is taken already.
    do FID = TKORVAServer::GenerateApptID();
    while (Server->FindAppt(FID));
  }
  const detail::TFoldedKey folded(FID);
  FFoldedID = folded.View();
  FIDHash = folded.Hash();
}

void TKORVAAppt::AfterConstruction() {
  FServer->Notify(this, sncLoadAppt);
  FListed = true;
  FServer->DoCreateApptEvent(this);
}

void TKORVAAppt::Teardown() {
  if (!FListed || FTornDown) return;
  FServer->DoDestroyApptEvent(this); // raising here leaves the appointment as it was
  // From here the server takes it out of every list, whatever a client raises meanwhile.
  host::TScopeExit done([this] { FTornDown = true; });
  FServer->Notify(this, sncDestroyAppt);
}

void TKORVAAppt::BeforeDestruction() {
  Teardown();
}

TKORVAAppt::~TKORVAAppt() {
  try {
    Teardown();
  } catch (...) {
    // A destructor must not throw. Take the appointment out of every list quietly so
    // nothing keeps a reference to it.
    try {
      if (FListed && !FTornDown) FServer->RemoveAppt(this);
    } catch (...) {
    }
  }
}

TCustomImageMap* TKORVAAppt::CustomImageMap() const {
  if (!FCustomImageMap)
    FCustomImageMap = std::make_unique<TCustomImageMap>(const_cast<TKORVAAppt*>(this));
  return FCustomImageMap.get();
}

TTime TKORVAAppt::GetStartTime() const {
  return FracOf(FStartTime);
}
TTime TKORVAAppt::GetEndTime() const {
  return FracOf(FEndTime);
}
TDateTime TKORVAAppt::GetStartDateTime() const {
  return GetStartDate() + GetStartTime();
}
TDateTime TKORVAAppt::GetEndDateTime() const {
  return GetEndDate() + GetEndTime();
}

bool TKORVAAppt::Quiet() const {
  return FServer->Loading() || FServer->Refreshing();
}

namespace {

/// The end time SetStartEnd stores (midnight is the end of that day), after checking the range.
TDateTime CheckedEndTime(TDateTime StartDate, TDateTime StartTime, TDateTime EndDate,
                         TDateTime EndTime) {
  if (FracOf(EndTime) <= 0.999 / 86400.0) EndTime = 86399.0 / 86400.0;
  if (DayOf(EndDate) < DayOf(StartDate)) throw EKORVAServerError(EKORVAServerError::InvalidDates);
  if (DayOf(EndDate) == DayOf(StartDate) && detail::MsOf(StartTime) >= detail::MsOf(EndTime))
    throw EKORVAServerError(EKORVAServerError::InvalidTimes);
  return EndTime;
}

} // namespace

void TKORVAAppt::StoreRange(TDateTime StartDate, TDateTime StartTime, TDateTime EndDate,
                            TDateTime EndTime) {
  if (StartDate == FStartDate && StartTime == FStartTime && EndDate == FEndDate &&
      EndTime == FEndTime)
    return;
  FStartDate = StartDate;
  FStartTime = StartTime;
  FEndDate = EndDate;
  FEndTime = EndTime;
  // Every list holding it, not only the connections: layouts built from a schedule
  // follow its LayoutStamp, and a schedule may list it without a connection.
  FListHooks.TouchLists();
}

void TKORVAAppt::SetStartEnd(TDateTime StartDate, TDateTime StartTime, TDateTime EndDate,
                             TDateTime EndTime) {
  EndTime = CheckedEndTime(StartDate, StartTime, EndDate, EndTime);
  StoreRange(StartDate, StartTime, EndDate, EndTime);
  if (DayOf(FStartDate) != FIndexedStart || DayOf(FEndDate) != FIndexedEnd) Reindex();
  // A client raising from a refresh must not keep the change from being marked.
  detail::TFirstError errors;
  errors.Run([&] { CheckConnections(); });
  if (!Quiet()) {
    FModified = true;
    errors.Run([&] { Change(); });
  }
  errors.Rethrow();
}

void TKORVAAppt::SetDescription(const std::string& Value) {
  if (Value == FDescription) return;
  FDescription = Value;
  if (!Quiet()) {
    FModified = true;
    Change();
  }
}

void TKORVAAppt::SetAlarmEnabled(bool Value) {
  if (Value == FAlarmEnabled) return;
  FAlarmEnabled = Value;
  if (!Quiet()) {
    FModified = true;
    Change();
  }
}

void TKORVAAppt::SetAlarmAdvance(int Value) {
  if (Value < 0) Value = 0;
  if (Value == FAlarmAdvance) return;
  FAlarmAdvance = Value;
  if (!Quiet()) {
    FModified = true;
    Change();
  }
}

void TKORVAAppt::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  if (!Quiet()) {
    FModified = true;
    Change();
  }
}

void TKORVAAppt::SetBarColor(TColor Value) {
  if (Value == FBarColor) return;
  FBarColor = Value;
  if (!Quiet()) {
    FModified = true;
    Change();
  }
}

void TKORVAAppt::AddSchedule(const std::string& Name) {
  if (Name.empty()) return;
  const detail::TFoldedKey folded(Name);
  const std::uint64_t hash = folded.Hash();
  const bool added = IndexOfSchedule(Name) < 0;
  if (added) {
    FSchedules.push_back(Name);
    if (!Quiet()) FModified = true;
  }
  // One probe a day enters the name in the server's index and finds the schedules of the
  // first days. Connecting runs client code: once a schedule has come or gone meanwhile,
  // the rest are looked up again.
  constexpr int room = 8;
  TKORVASched* found[room];
  const int first = DayOf(GetStartDate()), last = DayOf(FEndDate);
  const unsigned long long stamp = FServer->FSchedStamp;
  FServer->IndexApptNameFind(this, folded.View(), hash, added && Indexed(), first, last, found,
                             room);
  // Every day is connected and the change posted also when a client raises from its
  // refresh; the exception follows.
  detail::TFirstError errors;
  for (int d = first; d <= last; ++d)
    errors.Run([&] {
      Connect(d - first < room && FServer->FSchedStamp == stamp
                  ? found[d - first]
                  : FServer->FindScheduleFolded(folded.View(), hash, d));
    });
  if (!FDeleting && !Quiet()) errors.Run([&] { Post(); });
  errors.Rethrow();
}

void TKORVAAppt::RemoveSchedule(const std::string& Name) {
  if (Name.empty()) return;
  // A copy: the caller may pass one of this appointment's own names (GetSchedule), which
  // the removal below rebuilds.
  const std::string name = Name;
  // AssignSchedules may have listed the name more than once (in other spellings); every
  // entry goes, or the appointment would carry a name whose schedules it just left.
  if (IndexOfSchedule(name) >= 0) {
    Unindex();
    FSchedules.EraseIf([&](const std::string& n) { return host::SameText(n, name); });
    if (!Quiet()) FModified = true;
    Index();
  }
  const detail::TFoldedKey folded(name);
  const std::uint64_t hash = folded.Hash();
  int last = DayOf(FEndDate);
  detail::TFirstError errors; // as in AddSchedule
  for (double d = GetStartDate(); DayOf(d) <= last; d += 1.0)
    errors.Run([&] { Disconnect(FServer->FindScheduleFolded(folded.View(), hash, DayOf(d))); });
  if (!FDeleting && !Quiet()) errors.Run([&] { Post(); });
  errors.Rethrow();
}

void TKORVAAppt::AssignSchedules(const std::vector<std::string>& Names) {
  Unindex();
  FSchedules = Names;
  if (!Quiet()) FModified = true;
  Index();
  CheckConnections();
}

void TKORVAAppt::Reschedule(TDateTime StartDate, TDateTime StartTime, TDateTime EndDate,
                            TDateTime EndTime, const std::vector<std::string>& Names) {
  EndTime = CheckedEndTime(StartDate, StartTime, EndDate, EndTime);
  const std::vector<std::string> names = Names; // Names may be this appointment's own list
  Unindex();
  StoreRange(StartDate, StartTime, EndDate, EndTime);
  FSchedules = names;
  Index();
  // Marked first: the one post is the one that closes the reconnection.
  if (!Quiet()) FModified = true;
  detail::TFirstError errors;
  errors.Run([&] { CheckConnections(); });
  if (!Quiet()) errors.Run([&] { Change(); });
  errors.Rethrow();
}

void TKORVAAppt::ClearSchedules() {
  Unindex();
  FSchedules.clear();
  if (!Quiet()) FModified = true;
  CheckConnections();
}

void TKORVAAppt::InternalClearSchedules() {
  Unindex();
  FSchedules.clear();
  CheckConnections();
}

void TKORVAAppt::DeleteApptNotification() {
  host::TFlagGuard guard(FDeleting);
  InternalClearSchedules();
}

int TKORVAAppt::IndexOfSchedule(const std::string& Name) const {
  for (std::size_t i = 0; i < FSchedules.size(); ++i)
    if (host::SameText(FSchedules[i], Name)) return static_cast<int>(i);
  return -1;
}

const std::string& TKORVAAppt::GetSchedule(int Index) const {
  if (Index < 0 || Index >= ScheduleCount()) throw host::EListError::IndexOutOfBounds(Index);
  return FSchedules[static_cast<std::size_t>(Index)];
}

TKORVASched* TKORVAAppt::GetConnection(int Index) const {
  if (Index < 0 || Index >= ConnectionCount()) throw host::EListError::IndexOutOfBounds(Index);
  return FConnections[static_cast<std::size_t>(Index)];
}

bool TKORVAAppt::IsConnected(const TKORVASched* Sched) const {
  return std::find(FConnections.begin(), FConnections.end(), Sched) != FConnections.end();
}

void TKORVAAppt::CheckConnections() {
  if (FSchedules.empty() && FConnections.empty()) { // nothing to connect or disconnect
    if (!FDeleting && !Quiet()) Post();
    return;
  }
  // Work on copies: every connect and disconnect runs client code, which may change the
  // names or free schedules. A client raising from its refresh stops none of the steps
  // (deleting or freeing must not leave the appointment half connected); its exception
  // follows at the end.
  detail::TFirstError errors;
  const std::vector<std::string> names = FSchedules.ToVector();
  const int first = DayOf(FStartDate), last = DayOf(FEndDate);
  for (const std::string& name : names) {
    const detail::TFoldedKey folded(name);
    const std::uint64_t hash = folded.Hash();
    for (double d = GetStartDate(); DayOf(d) <= last; d += 1.0) {
      TKORVASched* s = FServer->FindScheduleFolded(folded.View(), hash, DayOf(d));
      if (s && !IsConnected(s)) errors.Run([&] { Connect(s); });
    }
  }
  const std::vector<TKORVASched*> connections = FConnections.ToVector();
  for (TKORVASched* c : connections) {
    if (!IsConnected(c)) continue; // freed or disconnected meanwhile
    int day = DayOf(c->SchedDate());
    bool keep = IndexOfSchedule(c->SchedName()) >= 0 && first <= day && day <= last;
    if (!keep) errors.Run([&] { Disconnect(c); });
  }
  if (!FDeleting && !Quiet()) errors.Run([&] { Post(); });
  errors.Rethrow();
}

void TKORVAAppt::Connect(TKORVASched* Sched) {
  if (!Sched) return;
  NotifySchedule(Sched, this, sncConnectAppt);
  if (IsConnected(Sched)) return;
  FConnections.push_back(Sched);
  if (FConnections.size() == 1) FServer->OrphanChanged(this);
  FServer->RefreshConnections(Sched);
}

void TKORVAAppt::Disconnect(TKORVASched* Sched) {
  if (!Sched) return;
  NotifySchedule(Sched, this, sncDisconnectAppt);
  auto it = std::find(FConnections.begin(), FConnections.end(), Sched);
  if (it == FConnections.end()) return;
  FConnections.erase(it);
  if (FConnections.empty()) FServer->OrphanChanged(this);
  FServer->RefreshConnections(Sched);
}

void TKORVAAppt::Change() {
  FServer->RefreshConnections(this);
}
void TKORVAAppt::RefreshControls() {
  FServer->RefreshConnections(this);
}
void TKORVAAppt::Post() {
  FServer->dbPostAppt(this);
}
void TKORVAAppt::Refresh() {
  FServer->dbRefreshAppt(this);
}
void TKORVAAppt::Delete() {
  FServer->dbDeleteAppt(this);
}

void TKORVAAppt::Notify(TObject* Sender, TKORVAServNotifyCode Code) {
  switch (Code) {
  case sncPostAppt:
  case sncRefresh:
    FModified = false;
    break;
  case sncDeleteAppt: {
    // Deleted from storage: empty the schedules without the closing post and forget
    // pending changes, so the deleted appointment is never written back (also when a
    // client raised from its refresh meanwhile).
    host::TScopeExit forget([this] { FModified = false; });
    DeleteApptNotification();
    break;
  }
  case sncConnectAppt:
    Connect(detail::SenderAs<TKORVASched>(Sender));
    break;
  case sncDisconnectAppt:
    Disconnect(detail::SenderAs<TKORVASched>(Sender));
    break;
  default:
    break;
  }
}

void TKORVAAppt::NotifyServer(TKORVAServer* Server, TObject* Sender, TKORVAServNotifyCode Code) {
  if (!Server) throw EKORVAServerError(EKORVAServerError::ServerNotifyFailed);
  Server->Notify(Sender, Code);
}

void TKORVAAppt::NotifySchedule(TKORVASched* Sched, TObject* Sender, TKORVAServNotifyCode Code) {
  if (!Sched) throw EKORVAServerError(EKORVAServerError::SchedNotifyFailed);
  Sched->Notify(Sender, Code);
}

void TKORVAAppt::Assign(const TKORVAAppt* Source) {
  if (!Source || Source == this) return;
  const std::vector<std::string> names = Source->FSchedules.ToVector();
  for (const std::string& name : names) AddSchedule(name);
  CustomImageMap()->Assign(Source->CustomImageMap());
  SetStartEnd(Source->GetStartDate(), Source->GetStartTime(), Source->GetEndDate(),
              Source->GetEndTime());
  SetDescription(Source->FDescription);
  SetAlarmEnabled(Source->FAlarmEnabled);
  SetAlarmAdvance(Source->FAlarmAdvance);
  FData = Source->FData;
}

bool TKORVAAppt::Indexed() const {
  return FListed && !FTornDown;
}
void TKORVAAppt::Unindex() {
  if (Indexed()) FServer->UnindexAppt(this);
}
void TKORVAAppt::Index() {
  if (Indexed()) FServer->IndexAppt(this);
}
void TKORVAAppt::Reindex() {
  Unindex();
  Index();
}

} // namespace korva
