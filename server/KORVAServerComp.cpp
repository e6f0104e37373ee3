#include "server/KORVAServerComp.h"

#include "host/core/Guard.h"
#include "host/datetime/Clock.h"
#include "host/datetime/DateTime.h"
#include "host/graphics/ImageList.h"
#include "server/KORVAAppt.h"
#include "server/KORVACast_p.h"
#include "server/KORVAClient.h"
#include "server/KORVAComponent.h"
#include "server/KORVAControl.h"
#include "server/KORVADate_p.h"
#include "server/KORVAFirstError_p.h"
#include "server/KORVASched.h"
#include "server/KORVAServerCache.h"
#include "server/KORVAServerError.h"
#include "server/KORVAStateImageMap.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>

namespace korva {

// Out of line: one counter for every list of the process, whichever library adds to one.
// Atomic only so that servers on different threads stay correct; each is single-threaded.
std::uint64_t detail::TIndexedListBase::NextVersion() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

using detail::DayOf;

namespace {

// Seeded once from the clock, as the ID generator's letters need no more than that.
std::mt19937& IdRandom() {
  static std::mt19937 gen(static_cast<std::mt19937::result_type>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  return gen;
}

// Frees an object whose destroy events may raise; used where nothing may escape: the
// object's destructor then takes it out of every list quietly.
template <typename T> void FreeQuietly(T* Obj) {
  T* p = Obj;
  try {
    host::Free(p);
  } catch (...) {
    delete p; // null when Free deleted it before passing the exception on
  }
}

// Calls F for each client of List in order. A handler may free another client, which
// leaves the list: such a client is skipped, not called. One that raises does not keep
// the others from hearing: its exception is kept in Errors for the caller.
template <typename F>
void ForEachListedClient(const std::vector<TKORVAClient*>& List, detail::TFirstError& Errors, F f) {
  const std::vector<TKORVAClient*> clients = List;
  for (TKORVAClient* c : clients)
    if (std::find(List.begin(), List.end(), c) != List.end()) Errors.Run([&] { f(c); });
}

// Counts one level of a nested loading or refreshing operation for the length of a
// scope, also when an exception passes.
class TDepth {
public:
  explicit TDepth(int& Depth) : FDepth(Depth) { ++FDepth; }
  ~TDepth() { --FDepth; }
  TDepth(const TDepth&) = delete;
  TDepth& operator=(const TDepth&) = delete;

private:
  int& FDepth;
};

} // namespace

TKORVAServer::TKORVAServer(host::TComponent* AOwner) : host::TComponent(AOwner) {
  FStateImageMap = std::make_unique<TStateImageMap>(this);
  FStateChangeLink = std::make_unique<host::TChangeLink>();
  FStateChangeLink->OnChange = [this](TObject* Sender) { ImageListChange(Sender); };
  FCustomChangeLink = std::make_unique<host::TChangeLink>();
  FCustomChangeLink->OnChange = [this](TObject* Sender) { ImageListChange(Sender); };
  FCache = std::make_unique<TKORVAServerCache>(this);
}

void TKORVAServer::Teardown(bool Raise) {
  FDestroying = true;
  // Each client releases its schedules and leaves the list when its server is cleared.
  for (auto* list : {&FControls, &FComponents})
    while (!list->empty()) {
      TKORVAClient* first = list->front();
      first->DetachServer();
      if (!list->empty() && list->front() == first) list->erase(list->begin());
    }
  while (!FScheds.Empty()) {
    TKORVASched* s = FScheds.Object(0);
    if (Raise)
      host::Free(s);
    else
      FreeQuietly(s);
  }
  while (!FAppts.Empty()) {
    TKORVAAppt* a = FAppts.Object(0);
    if (Raise)
      host::Free(a);
    else
      FreeQuietly(a);
  }
  SetStateImages(nullptr);
  SetCustomImages(nullptr);
  FTornDown = true;
}

void TKORVAServer::BeforeDestruction() {
  if (!FTornDown) Teardown(true);
  host::TComponent::BeforeDestruction();
}

TKORVAServer::~TKORVAServer() {
  if (!FTornDown) Teardown(false);
  FStateChangeLink.reset();
  FCustomChangeLink.reset();
  FCache.reset();
  FStateImageMap.reset();
}

void TKORVAServer::Ver(int& Major, int& Minor, int& Release) {
  Major = 1;
  Minor = 2;
  Release = 0;
}

std::string TKORVAServer::VerStr() {
  int major, minor, release;
  Ver(major, minor, release);
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(release);
}

std::string TKORVAServer::GetScheduleID(const std::string& SchedName, TDateTime SchedDate) {
  return SchedName + std::to_string(static_cast<long long>(std::trunc(SchedDate)));
}

std::string TKORVAServer::GenerateApptID() {
  std::string id = host::FloatToStr(host::Now());
  std::uniform_int_distribution<int> letter(0, 24); // A to Y
  for (int i = 0; i < 5; ++i) id += static_cast<char>('A' + letter(IdRandom()));
  return id;
}

void TKORVAServer::SetCache(const TKORVAServerCache* Value) {
  FCache->Assign(Value);
}

void TKORVAServer::SetStateImages(host::TCustomImageList* Value) {
  // Through the link: a list being freed has already let its links go.
  if (host::TChangeLinkSource* old = FStateChangeLink->Sender())
    old->UnRegisterChanges(FStateChangeLink.get());
  FStateImages = Value;
  if (Value) {
    Value->RegisterChanges(FStateChangeLink.get());
    Value->FreeNotification(this);
  }
}

void TKORVAServer::SetCustomImages(host::TCustomImageList* Value) {
  if (host::TChangeLinkSource* old = FCustomChangeLink->Sender())
    old->UnRegisterChanges(FCustomChangeLink.get());
  FCustomImages = Value;
  if (Value) {
    Value->RegisterChanges(FCustomChangeLink.get());
    Value->FreeNotification(this);
  }
}

void TKORVAServer::ImageListChange(TObject*) {
  if (!FDestroying) RefreshConnections(nullptr);
}

void TKORVAServer::Notification(host::TComponent* AComponent, host::TOperation Operation) {
  host::TComponent::Notification(AComponent, Operation);
  if (Operation != host::opRemove || !AComponent) return;
  if (FStateImages && AComponent == static_cast<host::TComponent*>(FStateImages)) {
    SetStateImages(nullptr);
    if (!FDestroying) RefreshConnections(nullptr);
  }
  if (FCustomImages && AComponent == static_cast<host::TComponent*>(FCustomImages)) {
    SetCustomImages(nullptr);
    if (!FDestroying) RefreshConnections(nullptr);
  }
}

// ----- lookups ---------------------------------------------------------------------------

TKORVAAppt* TKORVAServer::FindAppt(const std::string& ID) const {
  return FAppts.Find(ID);
}

TKORVASched* TKORVAServer::FindScheduleFolded(std::string_view FoldedName, std::uint64_t NameHash,
                                              int Day) const {
  const detail::TNameDay* e = FByNameDay.Find(FoldedName, NameHash, Day);
  return e && !e->Scheds.empty() ? e->Scheds.front() : nullptr;
}

TKORVASched* TKORVAServer::FindSchedule(const std::string& SchedName, TDateTime SchedDate) const {
  const detail::TFoldedKey folded(SchedName);
  return FindScheduleFolded(folded.View(), folded.Hash(), DayOf(SchedDate));
}

TKORVAControl* TKORVAServer::GetConControl(int Index) const {
  if (Index < 0 || Index >= ConControlCount()) throw host::EListError::IndexOutOfBounds(Index);
  return FControls[static_cast<std::size_t>(Index)]->AsControl();
}

TKORVAComponent* TKORVAServer::GetConComponent(int Index) const {
  if (Index < 0 || Index >= ConComponentCount()) throw host::EListError::IndexOutOfBounds(Index);
  return FComponents[static_cast<std::size_t>(Index)]->AsComponent();
}

// ----- schedules -------------------------------------------------------------------------

void TKORVAServer::RetrieveSchedule(const std::string& SchedName, TDateTime SchedDate,
                                    TKORVASched*& Sched, bool& IsNew) {
  Sched = FindSchedule(SchedName, SchedDate);
  if (Sched) {
    IsNew = false;
    return;
  }
  Sched = host::New<TKORVASched>(this, SchedName, SchedDate);
  FScheds.Add(GetScheduleID(SchedName, SchedDate), Sched);
  Sched->FSeq = ++FNextSeq;
  IndexSchedule(Sched);
  IsNew = true;
  if (FCache->CacheType() == ctBuffer) {
    try {
      Flush(false);
    } catch (...) {
      // The application raised from a flush event: the request fails as a whole. The new
      // schedule goes again (without a nested flush), or it would stay loaded, never
      // connected to its appointments nor filled through OnNeedAppts.
      host::TFlagGuard noFlush(FFlushing);
      FreeQuietly(Sched);
      Sched = nullptr;
      throw;
    }
  }
  Sched->CheckConnections();
}

TKORVASched* TKORVAServer::RequestSchedule(TKORVAClient* Client, const std::string& SchedName,
                                           TDateTime SchedDate, bool& IsNew) {
  TKORVASched* sched = nullptr;
  RetrieveSchedule(SchedName, SchedDate, sched, IsNew);
  if (Client) {
    sched->Notify(Client->AsObject(), sncRequestSchedule);
    Client->Notify(sched, sncRequestSchedule);
  }
  if (IsNew) NeedAppts(sched);
  return sched;
}

TKORVASched* TKORVAServer::RequestSchedule(TKORVAClient* Client, const std::string& SchedName,
                                           TDateTime SchedDate) {
  bool isNew = false;
  return RequestSchedule(Client, SchedName, SchedDate, isNew);
}

void TKORVAServer::ReleaseSchedule(TKORVAClient* Client, const std::string& SchedName,
                                   TDateTime SchedDate) {
  TKORVASched* sched = FindSchedule(SchedName, SchedDate);
  if (!sched || !Client) return;
  sched->Notify(Client->AsObject(), sncReleaseSchedule);
  Client->Notify(sched, sncReleaseSchedule);
}

template <typename F> void TKORVAServer::RunQuiet(int& Depth, TObject* Trigger, F&& Handler) {
  detail::TFirstError errors;
  {
    TDepth depth(Depth);
    errors.Run(std::forward<F>(Handler));
  }
  errors.Run([&] { EndQuiet(Trigger); });
  errors.Rethrow();
}

void TKORVAServer::NeedAppts(TKORVASched* Sched) {
  RunQuiet(FLoadDepth, Sched, [&] {
    if (OnNeedAppts) OnNeedAppts(this, Sched);
  });
}

void TKORVAServer::EndQuiet(TObject* Trigger) {
  if (Loading() || Refreshing()) {
    if (std::find(FPendingRefresh.begin(), FPendingRefresh.end(), Trigger) == FPendingRefresh.end())
      FPendingRefresh.push_back(Trigger);
    return;
  }
  if (FPendingRefresh.empty()) {
    RefreshConnections(Trigger);
    return;
  }
  std::vector<TObject*> triggers;
  triggers.swap(FPendingRefresh);
  triggers.push_back(Trigger);
  if (std::find(triggers.begin(), triggers.end(), nullptr) != triggers.end()) {
    RefreshConnections(nullptr); // every client: the others are included
    return;
  }
  // Each schedule concerned once, in the order the operations ended.
  std::vector<TKORVASched*> scheds;
  auto add = [&](TKORVASched* s) {
    if (std::find(scheds.begin(), scheds.end(), s) == scheds.end()) scheds.push_back(s);
  };
  for (TObject* t : triggers) {
    if (auto* s = detail::SenderAs<TKORVASched>(t))
      add(s);
    else if (auto* a = detail::SenderAs<TKORVAAppt>(t))
      for (TKORVASched* s : a->FConnections) add(s);
  }
  FClosing.push_back(&scheds);
  host::TScopeExit done([this] { FClosing.pop_back(); });
  detail::TFirstError errors;
  for (TKORVASched* s : scheds)
    if (s) errors.Run([&] { RefreshConnections(s); });
  errors.Rethrow();
}

// ----- appointments ----------------------------------------------------------------------

void TKORVAServer::RequestAppt(const std::string& ID, TKORVAAppt*& Appt, bool& IsNew) {
  if (!ID.empty()) {
    if (TKORVAAppt* a = FindAppt(ID)) {
      Appt = a;
      IsNew = false;
      return;
    }
  }
  Appt = host::New<TKORVAAppt>(this, ID);
  IsNew = true;
}

TKORVAAppt* TKORVAServer::dbNewAppt(const std::string& ID) {
  if (!ID.empty() && FindAppt(ID)) throw EKORVAServerError(EKORVAServerError::ApptExists);
  TKORVAAppt* appt = nullptr;
  bool isNew = false;
  RequestAppt(ID, appt, isNew);
  return appt;
}

void TKORVAServer::dbPostAppt(TKORVAAppt* Appt) {
  if (!Appt) return;
  if (FAlwaysPost || Appt->Modified()) {
    PostAppt(Appt);
    Appt->Notify(this, sncPostAppt);
  }
}

void TKORVAServer::dbDeleteAppt(TKORVAAppt* Appt) {
  if (!Appt) return;
  DeleteAppt(Appt);
  Appt->Notify(this, sncDeleteAppt);
}

void TKORVAServer::dbRefreshAppt(TKORVAAppt* Appt) {
  if (!Appt) return;
  RunQuiet(FRefreshDepth, Appt, [&] {
    Appt->Notify(this, sncRefresh);
    if (OnRefreshAppt) OnRefreshAppt(this, Appt);
  });
}

void TKORVAServer::PostAppt(TKORVAAppt* Appt) {
  if (OnPostAppt) OnPostAppt(this, Appt);
}

void TKORVAServer::DeleteAppt(TKORVAAppt* Appt) {
  if (OnDeleteAppt) OnDeleteAppt(this, Appt);
}

// ----- bulk posting and reloading --------------------------------------------------------

void TKORVAServer::PostAppts() {
  // Over the appointments present at the start; one freed by a handler is skipped.
  for (const auto& entry : FAppts.Snapshot())
    if (FAppts.StillHolds(entry)) dbPostAppt(entry.Obj);
}

void TKORVAServer::RefreshAppts() {
  std::vector<std::string> ids;
  ids.reserve(static_cast<std::size_t>(FAppts.Count()));
  FAppts.ForEach([&](TKORVAAppt* a) { ids.push_back(a->ID()); });
  for (const std::string& id : ids)
    if (TKORVAAppt* a = FindAppt(id)) dbRefreshAppt(a);
  RefreshConnections(nullptr);
}

void TKORVAServer::dbRefreshAll() {
  RunQuiet(FRefreshDepth, nullptr, [&] {
    FAppts.ForEach([this](TKORVAAppt* a) { a->Notify(this, sncRefresh); });
    if (OnRefreshAll) OnRefreshAll(this);
  });
}

void TKORVAServer::dbRefreshOrphans() {
  for (const auto& entry : FAppts.Snapshot())
    if (FAppts.StillHolds(entry) && entry.Obj->ConnectionCount() == 0) dbRefreshAppt(entry.Obj);
}

void TKORVAServer::dbRefreshSched(TKORVASched* Sched) {
  if (!Sched) return;
  RunQuiet(FRefreshDepth, Sched, [&] {
    for (TKORVAAppt* a : Sched->FAppts.Objects()) a->Notify(this, sncRefresh);
    if (OnRefreshSched) OnRefreshSched(this, Sched);
  });
}

// ----- cache -----------------------------------------------------------------------------

void TKORVAServer::Flush(bool Forced) {
  if (FFlushing || FDestroying) return;
  host::TFlagGuard flushing(FFlushing);
  if (!Forced && FCache->CacheType() == ctNone) return;
  const std::uint32_t now = host::Clock().TickCount();
  if (Forced || FCache->CacheType() == ctTimed) {
    // The unconnected schedules in list order, as a walk over the whole list would meet
    // them (a handler may release or free schedules meanwhile).
    const auto delay = static_cast<std::uint32_t>(FCache->TimedDelay());
    for (auto it = FUnconnected.begin(); it != FUnconnected.end();) {
      const unsigned long long seq = it->first;
      TKORVASched* s = it->second;
      if (Forced ? !s->Persistent()
                 : static_cast<std::uint32_t>(now - s->UnconnectedSince()) >= delay)
        FlushObject(s);
      it = FUnconnected.upper_bound(seq);
    }
  } else { // ctBuffer
    struct TCandidate {
      TKORVASched* Sched;
      std::uint32_t Age;
      unsigned long long Pos;
    };
    std::vector<TCandidate> idle;
    for (const auto& [seq, s] : FUnconnected)
      idle.push_back({s, static_cast<std::uint32_t>(now - s->UnconnectedSince()), seq});
    // Oldest first by the time unheld (wrap-safe); on a tie the later one goes first.
    std::sort(idle.begin(), idle.end(), [](const TCandidate& a, const TCandidate& b) {
      return a.Age != b.Age ? a.Age > b.Age : a.Pos > b.Pos;
    });
    const auto keep = static_cast<std::size_t>(FCache->BufferCount());
    if (idle.size() > keep)
      for (std::size_t i = 0; i < idle.size() - keep; ++i)
        if (FUnconnected.count(idle[i].Pos)) FlushObject(idle[i].Sched);
  }
  FlushAppts();
}

void TKORVAServer::UnconnectedChanged(TKORVASched* Sched) {
  if (!Sched->FSeq) return; // not (or no longer) in the list
  if (Sched->Unconnected())
    FUnconnected.emplace(Sched->FSeq, Sched);
  else
    FUnconnected.erase(Sched->FSeq);
}

void TKORVAServer::FlushAppts() {
  // The orphans in list order, as a walk over the whole list would meet them; orphans a
  // handler makes or creates further on are met too.
  EnterNewOrphans();
  for (auto it = FOrphans.begin(); it != FOrphans.end();) {
    const unsigned long long seq = it->first;
    TKORVAAppt* a = it->second;
    if (!a->Persistent()) FlushObject(a);
    if (!FNewAppts.empty()) EnterNewOrphans(); // made by a handler: further on in the list
    it = FOrphans.upper_bound(seq);
  }
}

void TKORVAServer::OrphanChanged(TKORVAAppt* Appt) {
  if (!Appt->FListed || Appt->FTornDown) return;
  if (Appt->ConnectionCount() == 0)
    FOrphans.emplace(Appt->FSeq, Appt);
  else
    FOrphans.erase(Appt->FSeq);
}

bool TKORVAServer::FlushObject(TObject* Obj) {
  if (!Obj) return false;
  bool flushIt = true;
  if (OnFlush) OnFlush(this, Obj, flushIt);
  if (!flushIt) return false;
  if (auto* s = dynamic_cast<TKORVASched*>(Obj))
    host::Free(s);
  else if (auto* a = dynamic_cast<TKORVAAppt*>(Obj))
    host::Free(a);
  else
    return false;
  return true;
}

// ----- notification protocol -------------------------------------------------------------

void TKORVAServer::Notify(TObject* Sender, TKORVAServNotifyCode Code) {
  switch (Code) {
  case sncDestroyAppt:
    RemoveAppt(detail::SenderAs<TKORVAAppt>(Sender));
    break;
  case sncDestroySchedule:
    RemoveSchedule(detail::SenderAs<TKORVASched>(Sender));
    break;
  case sncLoadAppt:
    AddAppt(detail::SenderAs<TKORVAAppt>(Sender));
    break;
  case sncConnectComponent:
    ConnectComponent(dynamic_cast<TKORVAClient*>(Sender));
    break;
  case sncDisconnectComponent:
    DisconnectComponent(dynamic_cast<TKORVAClient*>(Sender));
    break;
  case sncConnectControl:
    ConnectControl(dynamic_cast<TKORVAClient*>(Sender));
    break;
  case sncDisconnectControl:
    DisconnectControl(dynamic_cast<TKORVAClient*>(Sender));
    break;
  default:
    break;
  }
}

void TKORVAServer::AddAppt(TKORVAAppt* Appt) {
  if (!Appt) return;
  const std::uint64_t stamp = FAppts.Add(Appt);
  if (!stamp) return; // listed once
  Appt->FSeq = ++FNextSeq;
  IndexAppt(Appt);
  FNewAppts.push_back({Appt, stamp});
  // Bounded by the live appointments, also when no flush ever runs.
  if (FNewAppts.size() > 2 * static_cast<std::size_t>(FAppts.Count()) + 64) EnterNewOrphans();
}

void TKORVAServer::EnterNewOrphans() {
  for (const auto& entry : FNewAppts)
    if (FAppts.StillHolds(entry) && entry.Obj->ConnectionCount() == 0)
      FOrphans.emplace(entry.Obj->FSeq, entry.Obj);
  FNewAppts.clear();
}

void TKORVAServer::RemoveAppt(TKORVAAppt* Appt) {
  if (!Appt) return;
  // The appointment leaves every list whatever the clients' handlers raise meanwhile:
  // left half removed, it would be listed and destroyed a second time later.
  detail::TFirstError errors;
  for (auto* list : {&FControls, &FComponents}) {
    ForEachListedClient(*list, errors, [&](TKORVAClient* c) { c->Notify(Appt, sncDestroyAppt); });
  }
  // A handler may connect it again meanwhile: until no connection is left.
  while (Appt->ConnectionCount() > 0) {
    TKORVASched* s = Appt->GetConnection(0);
    errors.Run([&] { Appt->Notify(s, sncDisconnectAppt); });
    if (Appt->ConnectionCount() > 0 && Appt->GetConnection(0) == s) { // never left: no loop
      s->DisconnectAppt(Appt);
      Appt->FConnections.erase(Appt->FConnections.begin());
    }
  }
  UnindexAppt(Appt);
  FOrphans.erase(Appt->FSeq);
  std::erase(FPendingRefresh, static_cast<TObject*>(Appt));
  FAppts.Remove(Appt);
  errors.Rethrow();
}

void TKORVAServer::RemoveSchedule(TKORVASched* Sched) {
  if (!Sched) return;
  // As RemoveAppt: the schedule leaves the lists whatever the clients raise.
  detail::TFirstError errors;
  for (auto* list : {&FControls, &FComponents}) {
    ForEachListedClient(*list, errors,
                        [&](TKORVAClient* c) { c->Notify(Sched, sncDestroySchedule); });
  }
  FUnconnected.erase(Sched->FSeq);
  Sched->FSeq = 0;
  if (FScheds.Remove(Sched)) UnindexSchedule(Sched);
  std::erase(FPendingRefresh, static_cast<TObject*>(Sched));
  for (std::vector<TKORVASched*>* closing : FClosing)
    std::replace(closing->begin(), closing->end(), Sched, static_cast<TKORVASched*>(nullptr));
  errors.Run([&] { Flush(false); });
  errors.Rethrow();
}

void TKORVAServer::ConnectControl(TKORVAClient* C) {
  if (!C || std::find(FControls.begin(), FControls.end(), C) != FControls.end()) return;
  FControls.push_back(C);
}

void TKORVAServer::DisconnectControl(TKORVAClient* C) {
  if (!C || std::find(FControls.begin(), FControls.end(), C) == FControls.end()) return;
  C->ReleaseSchedules();
  FControls.erase(std::find(FControls.begin(), FControls.end(), C));
}

void TKORVAServer::ConnectComponent(TKORVAClient* C) {
  if (!C || std::find(FComponents.begin(), FComponents.end(), C) != FComponents.end()) return;
  FComponents.push_back(C);
}

void TKORVAServer::DisconnectComponent(TKORVAClient* C) {
  if (!C || std::find(FComponents.begin(), FComponents.end(), C) == FComponents.end()) return;
  C->ReleaseSchedules();
  FComponents.erase(std::find(FComponents.begin(), FComponents.end(), C));
}

void TKORVAServer::RequestRefreshClient(TKORVAClient* Client, TKORVASched* Sched) {
  if (TKORVAComponent* k = Client->AsComponent())
    RequestRefresh(k, Sched);
  else if (TKORVAControl* c = Client->AsControl())
    RequestRefresh(c, Sched);
}

void TKORVAServer::RefreshConnections(TObject* Trigger) {
  if (Loading() || Refreshing()) return;
  // Every client concerned is asked, also after one raised; the first exception follows.
  detail::TFirstError errors;
  if (!Trigger) {
    for (auto* list : {&FControls, &FComponents}) {
      ForEachListedClient(*list, errors,
                          [&](TKORVAClient* c) { RequestRefreshClient(c, nullptr); });
    }
    errors.Rethrow();
    return;
  }
  // Schedules and appointments of the exact classes are settled without the cross-cast.
  const bool exact =
      typeid(*Trigger) == typeid(TKORVASched) || typeid(*Trigger) == typeid(TKORVAAppt);
  if (auto* client = exact ? nullptr : dynamic_cast<TKORVAClient*>(Trigger)) {
    RequestRefreshClient(client, nullptr);
    return;
  }
  if (auto* sched = detail::SenderAs<TKORVASched>(Trigger)) {
    for (auto* list : {&sched->FControls, &sched->FComponents}) {
      ForEachListedClient(*list, errors, [&](TKORVAClient* c) { RequestRefreshClient(c, sched); });
    }
    errors.Rethrow();
    return;
  }
  if (auto* appt = detail::SenderAs<TKORVAAppt>(Trigger)) {
    const std::vector<TKORVASched*> scheds = appt->FConnections.ToVector();
    for (TKORVASched* s : scheds)
      if (appt->IsConnected(s)) errors.Run([&] { RefreshConnections(s); });
    errors.Rethrow();
    return;
  }
  throw EKORVAServerError(EKORVAServerError::InvalidTrigger);
}

void TKORVAServer::RequestRefresh(TKORVAControl* Control, TKORVASched*) {
  NotifyApptCtrl(Control, this, sncRefresh);
}

void TKORVAServer::RequestRefresh(TKORVAComponent* Component, TKORVASched*) {
  NotifyKORVAComp(Component, this, sncRefresh);
}

void TKORVAServer::DoCreateApptEvent(TKORVAAppt* Appt) {
  if (OnCreateAppt) OnCreateAppt(this, Appt);
}
void TKORVAServer::DoCreateScheduleEvent(TKORVASched* Sched) {
  if (OnCreateSchedule) OnCreateSchedule(this, Sched);
}
void TKORVAServer::DoDestroyApptEvent(TKORVAAppt* Appt) {
  if (OnDestroyAppt) OnDestroyAppt(this, Appt);
}
void TKORVAServer::DoDestroyScheduleEvent(TKORVASched* Sched) {
  if (OnDestroySchedule) OnDestroySchedule(this, Sched);
}

void TKORVAServer::NotifyAppt(TKORVAAppt* Appt, TObject* Sender, TKORVAServNotifyCode Code) {
  if (Appt) Appt->Notify(Sender, Code);
}
void TKORVAServer::NotifySchedule(TKORVASched* Sched, TObject* Sender, TKORVAServNotifyCode Code) {
  if (Sched) Sched->Notify(Sender, Code);
}
void TKORVAServer::NotifyApptCtrl(TKORVAClient* Control, TObject* Sender,
                                  TKORVAServNotifyCode Code) {
  if (Control) Control->Notify(Sender, Code);
}
void TKORVAServer::NotifyKORVAComp(TKORVAClient* Component, TObject* Sender,
                                   TKORVAServNotifyCode Code) {
  if (Component) Component->Notify(Sender, Code);
}

// ----- index by schedule name and day ----------------------------------------------------

namespace {
// The index lists an appointment once per name: under the first of its spellings.
bool FirstSpelling(const detail::TNameList& Names, std::size_t Index) {
  for (std::size_t j = 0; j < Index; ++j)
    if (host::SameText(Names[j], Names[Index])) return false;
  return true;
}
} // namespace

void TKORVAServer::IndexSchedule(TKORVASched* Sched) {
  const std::string& folded = Sched->FFoldedName;
  std::vector<TKORVASched*>& scheds =
      FByNameDay.Get(folded, detail::TFoldedKey::HashOf(folded), DayOf(Sched->SchedDate())).Scheds;
  // In list order: the first one is the one found.
  scheds.insert(std::upper_bound(
                    scheds.begin(), scheds.end(), Sched,
                    [](const TKORVASched* a, const TKORVASched* b) { return a->FSeq < b->FSeq; }),
                Sched);
  ++FSchedStamp;
}

void TKORVAServer::UnindexSchedule(TKORVASched* Sched) {
  const std::string& folded = Sched->FFoldedName;
  detail::TNameDay* e =
      FByNameDay.Find(folded, detail::TFoldedKey::HashOf(folded), DayOf(Sched->SchedDate()));
  if (!e) return;
  auto it = std::find(e->Scheds.begin(), e->Scheds.end(), Sched);
  if (it != e->Scheds.end()) e->Scheds.erase(it);
  FByNameDay.DropIfEmpty(*e);
  ++FSchedStamp;
}

void TKORVAServer::IndexAppt(TKORVAAppt* Appt) {
  // The whole days of the start and end dates, as GetStartDate and GetEndDate give them.
  Appt->FIndexedStart = DayOf(Appt->FStartDate);
  Appt->FIndexedEnd = DayOf(Appt->FEndDate);
  // Most calls come before the first name (a new appointment, its first dates).
  if (!Appt->FSchedules.empty()) IndexApptNames(Appt);
}

void TKORVAServer::IndexApptNames(TKORVAAppt* Appt) {
  for (std::size_t i = 0; i < Appt->FSchedules.size(); ++i)
    if (FirstSpelling(Appt->FSchedules, i)) {
      const detail::TFoldedKey folded(Appt->FSchedules[i]);
      IndexApptName(Appt, folded.View(), folded.Hash());
    }
}

void TKORVAServer::IndexApptName(TKORVAAppt* Appt, std::string_view FoldedName,
                                 std::uint64_t NameHash) {
  if (Appt->FIndexedEnd - Appt->FIndexedStart > LongSpan)
    FLongByName[std::string(FoldedName)].push_back(Appt);
  else
    for (int d = Appt->FIndexedStart; d <= Appt->FIndexedEnd; ++d)
      FByNameDay.Get(FoldedName, NameHash, d).Appts.push_back(Appt);
}

void TKORVAServer::IndexApptNameFind(TKORVAAppt* Appt, std::string_view FoldedName,
                                     std::uint64_t NameHash, bool Enter, int First, int Last,
                                     TKORVASched** Found, int Room) {
  const bool perDay = Enter && First == Appt->FIndexedStart && Last == Appt->FIndexedEnd &&
                      Last - First <= LongSpan;
  if (Enter && !perDay) IndexApptName(Appt, FoldedName, NameHash);
  for (int d = First; d <= Last; ++d) {
    const bool wanted = d - First < Room;
    if (!wanted && !perDay) break;
    detail::TNameDay* e = nullptr;
    if (perDay) {
      e = &FByNameDay.Get(FoldedName, NameHash, d);
      e->Appts.push_back(Appt);
    } else {
      e = FByNameDay.Find(FoldedName, NameHash, d);
    }
    if (wanted) Found[d - First] = e && !e->Scheds.empty() ? e->Scheds.front() : nullptr;
  }
}

void TKORVAServer::UnindexAppt(TKORVAAppt* Appt) {
  auto drop = [Appt](std::vector<TKORVAAppt*>& v) {
    auto it = std::find(v.begin(), v.end(), Appt);
    if (it == v.end()) return;
    *it = v.back(); // the order is restored where it matters (ApptsFor)
    v.pop_back();
  };
  const bool isLong = Appt->FIndexedEnd - Appt->FIndexedStart > LongSpan;
  for (std::size_t i = 0; i < Appt->FSchedules.size(); ++i) {
    if (!FirstSpelling(Appt->FSchedules, i)) continue;
    const detail::TFoldedKey folded(Appt->FSchedules[i]);
    if (isLong) {
      auto n = FLongByName.find(std::string(folded.View()));
      if (n == FLongByName.end()) continue;
      drop(n->second);
      if (n->second.empty()) FLongByName.erase(n);
      continue;
    }
    const std::uint64_t hash = folded.Hash();
    for (int d = Appt->FIndexedStart; d <= Appt->FIndexedEnd; ++d)
      if (detail::TNameDay* e = FByNameDay.Find(folded.View(), hash, d)) {
        drop(e->Appts);
        FByNameDay.DropIfEmpty(*e);
      }
  }
}

std::vector<TKORVAAppt*> TKORVAServer::ApptsFor(const std::string& SchedName, int Day) const {
  std::vector<TKORVAAppt*> result;
  const detail::TFoldedKey folded(SchedName);
  if (const detail::TNameDay* e = FByNameDay.Find(folded.View(), folded.Hash(), Day))
    result = e->Appts;
  if (!FLongByName.empty()) {
    auto n = FLongByName.find(std::string(folded.View()));
    if (n != FLongByName.end())
      for (TKORVAAppt* a : n->second)
        if (a->FIndexedStart <= Day && Day <= a->FIndexedEnd) result.push_back(a);
  }
  // Back into the server list's order (usually kept: appointments mostly enter in it).
  const auto bySeq = [](const TKORVAAppt* a, const TKORVAAppt* b) { return a->FSeq < b->FSeq; };
  if (!std::is_sorted(result.begin(), result.end(), bySeq))
    std::sort(result.begin(), result.end(), bySeq);
  return result;
}

TDateTime EndOfMonth(TDateTime Date) {
  int year, month, day;
  host::DecodeDate(Date, year, month, day);
  // December ends on the 31st; the first of the next month would not exist after 9999.
  if (month == 12) return host::EncodeDate(year, 12, 31);
  return host::EncodeDate(year, month + 1, 1) - 1;
}

} // namespace korva
