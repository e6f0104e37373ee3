// The random operations of a model run: what an application and its views do to the
// data server, each with what the reference model says must follow.
#include "tests/model/ModelWorld.h"

#include "host/core/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace korva::model {

namespace {

// First of the seven days OpClock moves today among, BaseDay to BaseDay + 6. A run starts at noon
// of this day.
constexpr int BaseDay = 45306;
// At this size OpCreateAppt frees an appointment instead of making one.
constexpr std::size_t MaxAppts = 45;
// At this size OpClientLifecycle frees a client instead of making one.
constexpr std::size_t MaxClients = 5;

double FracOf(double D) {
  return D - std::trunc(D);
}

/// The message of the EKORVAServerError Fn raises, "" when it raises none.
template <typename F> std::string ServerError(F&& Fn) {
  // Other exceptions pass through to the caller, among them the TAppAbort of a raising handler. An
  // error with an empty message would look like no error.
  try {
    Fn();
  } catch (const EKORVAServerError& e) {
    return e.Message();
  }
  return "";
}

} // namespace

// The seed fixes the random numbers and also shifts the starting tick by up to 999,000. Seed 7
// starts 27,000 ticks before the wrap, seed 999 starts 1,019,000 before it.
TWorld::TWorld(const TRunSettings& Settings)
    : FSettings(Settings), FRandom(Settings.Seed),
      // Start close below the tick counter's wrap so that every run crosses it.
      FClock(0xFFFFFFFFu - 20000u - (Settings.Seed % 1000u) * 1000u, BaseDay + 0.5) {
  BeginOp("build the world");
  for (int slot = 0; slot < 2; ++slot) {
    // CreateServer stores into the slot by index, so the empty slot has to exist first.
    FServers.emplace_back();
    CreateServer(slot);
  }
  // Made after the servers, because CreateClient picks one of them to attach to.
  for (int i = 0; i < 3; ++i) CreateClient();
  // Checks the freshly built world too, so that a fault in the setup is not blamed on the first
  // random operation.
  EndOp();
}

// After a complete Run there is nothing left to free here. Otherwise the clients go first, while
// the servers they are attached to still exist.
TWorld::~TWorld() {
  if (!FFailure.empty()) {
    // A failed run may have left the server inconsistent; freeing it could only add
    // confusing reports to the first one, so the run's objects are left alone.
    for (auto& m : FServers)
      if (m) m.release();
    // The records are let go along with the objects they describe, so neither is deleted.
    for (auto& c : FClients) c.release();
    return;
  }
  for (auto& c : FClients) c->Obj->Destroy();
  for (auto& m : FServers)
    if (m) {
      // Free clears the pointer it is given, so it gets a copy and the record keeps its own.
      TModelServer* obj = m->Obj;
      host::Free(obj);
    }
}

// ----- building the world ----------------------------------------------------------------

MServer& TWorld::CreateServer(int Slot) {
  auto m = std::make_unique<MServer>();
  m->Number = Slot;
  m->Obj = host::New<TModelServer>(*this, *m);
  // Attached before the settings below are changed, because a new cache type already makes the
  // server flush.
  AttachHandlers(*m);
  // Two of the four entries are 0, so about half of the servers start with no refusals at all.
  static const int refuse[] = {0, 0, 10, 40};
  m->RefusePercent = refuse[Rand(4)];
  // Taken before the pointer is moved into its slot. The move changes the owner, not the address,
  // so the reference stays good.
  MServer& M = *m;
  FServers[static_cast<std::size_t>(Slot)] = std::move(m);
  if (Chance(25)) {
    M.AlwaysPost = true;
    M.Obj->SetAlwaysPost(true);
  }
  static const TKORVAServerCacheType types[] = {ctNone, ctTimed, ctBuffer};
  TKORVAServerCacheType type = types[Rand(3)];
  // A change of type costs one flush pass. It is predicted before the setter is called, since the
  // pass happens inside that call.
  if (type != M.CacheType) {
    M.CacheType = type;
    M.TimerOn = type == ctTimed;
    ++M.ExpPasses;
    M.Obj->Cache()->SetCacheType(type);
  }
  return M;
}

void TWorld::DestroyServer(int Slot) {
  // The prediction is complete before the server is freed: releases for its clients, then the
  // order in which its objects must go. The slot is left empty for the caller to refill or not.
  MServer& M = *FServers[static_cast<std::size_t>(Slot)];
  FCtx = TCtx::Destroy;
  FDestroyOrder.clear();
  FExpDestroyOrder.clear();
  // A copy, because the model's list is cleared before the server goes, and the same clients are
  // needed again afterwards.
  std::vector<MClient*> clients = M.Clients;
  // A client is told once per schedule it holds, so one holding three of them expects three
  // releases.
  for (MClient* c : clients)
    for (auto& s : M.Scheds)
      if (std::count(s->Clients.begin(), s->Clients.end(), c)) ++c->ExpReleases;
  // The server first detaches its clients.
  M.Clients.clear();
  for (MClient* c : clients) c->Server = nullptr;
  // Taken while the lists are still full. Afterwards these pointers are compared but not followed,
  // as the objects are gone.
  for (auto& s : M.Scheds) FExpDestroyOrder.push_back(s->Obj);
  for (auto& a : M.Appts) FExpDestroyOrder.push_back(a->Obj);
  TModelServer* obj = M.Obj;
  host::Free(obj);
  // The context covers the destruction itself and ends before the results are judged.
  FCtx = TCtx::None;
  Expect(FDestroyOrder == FExpDestroyOrder,
         "destroying a server frees its schedules, then its appointments, in list order");
  for (MClient* c : clients) {
    Expect(c->Obj->Server() == nullptr && c->Obj->ScheduleCount() == 0,
           "a client of a destroyed server keeps its server or schedules");
  }
  // Nothing in this method empties the model's schedules; they have to disappear through the
  // events raised while the server goes down.
  Expect(M.Scheds.empty(), "a schedule outlived its server");
  // Last, because M refers to the record that this deletes.
  FServers[static_cast<std::size_t>(Slot)].reset();
}

MClient& TWorld::CreateClient() {
  // The record comes first because the client's constructor takes a reference to it. The vector
  // holds pointers, so later growth does not move the record.
  FClients.push_back(std::make_unique<MClient>());
  MClient& c = *FClients.back();
  // Numbers are not reused after a client is freed, which keeps the names in the report
  // unambiguous.
  c.Number = FNextClient++;
  c.Control = Chance(50);
  if (c.Control)
    c.Obj = host::New<TRecording<TKORVAControl>>(*this, c);
  else
    c.Obj = host::New<TRecording<TKORVAComponent>>(*this, c);
  // The model's list is extended before SetServer runs, so the model already agrees if the call
  // raises events. About 15 in 100 clients start without a server, which OpRequest needs for its
  // error case.
  if (MServer* m = RandomServer(); m && Chance(85)) {
    c.Server = m;
    m->Clients.push_back(&c);
    c.Obj->SetServer(m->Obj);
  }
  return c;
}

void TWorld::DestroyClient(std::size_t Index) {
  // Predicts a release per held schedule, takes the client off the model server's list and then
  // frees the real object.
  MClient& c = *FClients[Index];
  if (c.Server) {
    for (auto& s : c.Server->Scheds)
      if (std::count(s->Clients.begin(), s->Clients.end(), &c)) ++c.ExpReleases;
    auto& list = c.Server->Clients;
    // Relies on an attached client being on its server's list; erasing at the end position would
    // be undefined.
    list.erase(std::find(list.begin(), list.end(), &c));
  }
  c.Obj->Destroy();
  // Tested here because the record is gone by the time CheckCounts runs.
  Expect(c.Releases == c.ExpReleases, "a freed client did not release every schedule");
  for (auto& m : FServers)
    if (m)
      for (auto& s : m->Scheds)
        Expect(std::count(s->Clients.begin(), s->Clients.end(), &c) == 0,
               "a freed client is still listed by a schedule");
  // The reference c dies with this line, so it comes after the last use of it.
  FClients.erase(FClients.begin() + static_cast<std::ptrdiff_t>(Index));
}

// ----- running ---------------------------------------------------------------------------

void TWorld::Run() {
  // The loop counts in the member itself, so EndOp can put the number of the operation into the
  // trace. After the loop it equals Operations, which becomes the number of the closing step.
  for (FOpIndex = 0; FOpIndex < FSettings.Operations; ++FOpIndex) Step();
  BeginOp("destroy everything");
  // Servers go before clients, so this also covers clients that outlive their server and are freed
  // without one.
  for (std::size_t i = 0; i < FServers.size(); ++i)
    if (FServers[i]) DestroyServer(static_cast<int>(i));
  while (!FClients.empty()) DestroyClient(FClients.size() - 1);
  EndOp();
}

void TWorld::BeginOp(const std::string& Name) {
  // Forgets what the last operation recorded, expected and permitted. The clients' notification
  // counters and the servers' passes are left out: CheckCounts zeroes those after comparing them.
  FOpName = Name;
  FPosts.clear();
  FExpPosts.clear();
  FPostsUnordered = false;
  FDeletes.clear();
  FExpDeletes.clear();
  FRefreshed.clear();
  FCtx = TCtx::None;
  FFreeTarget = nullptr;
  FNewSched = nullptr;
  FRollback = false;
  // Exceptions from handlers are off by default; an operation that can cope with one has to switch
  // them on before its call.
  FMayAbort = false;
  FFlushMayAbort = false;
  FAborted = false;
  FViewsMayRaise = false;
  FViewRaised = false;
  FRequest.Active = false;
}

void TWorld::EndOp() {
  // Files the operation under its final name, ends its temporary marks and then runs the two
  // checks. An operation that returned early is checked as well, and must have changed nothing.
  FRecent.push_back(std::to_string(FOpIndex) + ": " + FOpName);
  // The last twelve operations are enough to show what led up to a failure without keeping a whole
  // run.
  if (FRecent.size() > 12) FRecent.pop_front();
  // Printed before the checks, so the operation is on screen even if a check crashes.
  if (FSettings.Trace) std::fprintf(stderr, "%s\n", FRecent.back().c_str());
  FDying.clear();
  for (auto& m : FServers)
    if (m)
      for (auto& s : m->Scheds) s->Pending = false;
  // Notifications are compared first; the state of the lists follows.
  CheckCounts();
  CheckAll();
}

void TWorld::Step() {
  struct TOp {
    int Weight;
    void (TWorld::*Run)();
  };
  static const TOp ops[] = {
      {10, &TWorld::OpRequest},   {4, &TWorld::OpServerRequest}, {7, &TWorld::OpRelease},
      {1, &TWorld::OpReleaseAll}, {2, &TWorld::OpSetServer},     {1, &TWorld::OpClientLifecycle},
      {9, &TWorld::OpCreateAppt}, {10, &TWorld::OpSetStartEnd},  {10, &TWorld::OpNames},
      {6, &TWorld::OpWriters},    {4, &TWorld::OpPost},          {2, &TWorld::OpDelete},
      {5, &TWorld::OpRefresh},    {2, &TWorld::OpFreeAppt},      {2, &TWorld::OpFreeSched},
      {4, &TWorld::OpFlush},      {2, &TWorld::OpCacheSettings}, {6, &TWorld::OpClock},
      {2, &TWorld::OpPersistent}, {2, &TWorld::OpAssign},        {2, &TWorld::OpQueries},
  };
  // The weights add up to 93. A pick of 12 passes OpRequest (12 is not below 10, leaving 2) and
  // lands on OpServerRequest (2 is below 4). A larger weight simply covers more picks.
  int total = 0;
  for (const TOp& op : ops) total += op.Weight;
  int pick = Rand(total);
  const TOp* chosen = &ops[0];
  for (const TOp& op : ops) {
    if (pick < op.Weight) {
      chosen = &op;
      break;
    }
    pick -= op.Weight;
  }
  // Drawn on each step and after the pick, about once in 2000. A null choice stands for
  // OpReplaceServer below.
  if (Rand(2000) == 0) chosen = nullptr; // now and then a server is replaced
  // Stays the name in the trace when an operation finds nothing to work on and returns before
  // setting one.
  BeginOp("?");
  // Operations that change one thing at a time may meet a view whose handler raises;
  // the model predicts them in full before they run, so what it predicts still holds.
  for (auto op :
       {&TWorld::OpRequest, &TWorld::OpServerRequest, &TWorld::OpSetStartEnd, &TWorld::OpNames,
        &TWorld::OpWriters, &TWorld::OpDelete, &TWorld::OpFreeAppt, &TWorld::OpFreeSched})
    if (chosen && chosen->Run == op) FViewsMayRaise = Chance(15);
  try {
    if (chosen)
      (this->*(chosen->Run))();
    else
      OpReplaceServer();
  } catch (const TModelFailure&) {
    // Passed on unchanged to RunSeed, which turns it into the report.
    throw;
  } catch (const TAppAbort&) {
    // Acceptable if a handler did raise in this operation. The step then carries on to EndOp, so
    // the state left behind by the exception is checked like any other.
    Expect(FAborted, "an application exception surfaced where none was raised");
  } catch (const host::Exception& e) {
    Fail("unexpected exception: " + e.Message());
  }
  // Catches a failure noted inside an event whose exception did not get this far, for example
  // because it was swallowed on the way.
  if (!FFailure.empty()) throw TModelFailure(FFailure);
  EndOp();
}

MServer* TWorld::RandomServer() {
  // Empty slots are left out first, so the choice is even among the servers that exist. Null when
  // there is none, and then no random number is drawn.
  std::vector<MServer*> live;
  for (auto& m : FServers)
    if (m) live.push_back(m.get());
  return live.empty() ? nullptr
                      : live[static_cast<std::size_t>(Rand(static_cast<int>(live.size())))];
}

MAppt* TWorld::RandomAppt(MServer& M) {
  // The empty list is answered before Rand is asked for a number out of none. Callers give up the
  // operation on null.
  if (M.Appts.empty()) return nullptr;
  return M.Appts[static_cast<std::size_t>(Rand(static_cast<int>(M.Appts.size())))].get();
}

MSched* TWorld::RandomSched(MServer& M) {
  if (M.Scheds.empty()) return nullptr;
  return M.Scheds[static_cast<std::size_t>(Rand(static_cast<int>(M.Scheds.size())))].get();
}

MClient* TWorld::RandomClient() {
  if (FClients.empty()) return nullptr;
  return FClients[static_cast<std::size_t>(Rand(static_cast<int>(FClients.size())))].get();
}

namespace {
std::string Describe(const char* What, const std::string& Name, int Day) {
  std::ostringstream out;
  out << What << " '" << Name << "' day " << Day;
  return out.str();
}
// Takes a null schedule as not held, so callers can pass the result of FindSched straight in.
bool Holds(const MSched* S, const MClient* C) {
  return S && std::find(S->Clients.begin(), S->Clients.end(), C) != S->Clients.end();
}
// The number of releases to expect when a client lets go of everything. It reads the client's
// current server, so it must be called before that is changed.
int HeldCount(const MClient& C) {
  if (!C.Server) return 0;
  int n = 0;
  for (auto& s : C.Server->Scheds) n += Holds(s.get(), &C);
  return n;
}
} // namespace

// ----- schedules and clients -------------------------------------------------------------

void TWorld::OpRequest() {
  MClient* c = RandomClient();
  if (!c) return;
  std::string name = RandomName();
  int day = RandomDay();
  FOpName =
      Describe("client RetrieveSchedule", name, day) + " by client " + std::to_string(c->Number);
  // First of three cases: no server raises, a schedule already held is simply returned, and the
  // rest is a real request. The time of day added to the day must make no difference.
  if (!c->Server) {
    Expect(ServerError([&] { c->Obj->RetrieveSchedule(name, day + 0.25); }) ==
               EKORVAServerError::RetrieveNoServer,
           "RetrieveSchedule without a server raises its fixed message");
    return;
  }
  MServer& M = *c->Server;
  MSched* s = M.FindSched(name, day);
  bool isNew = s == nullptr;
  // A client already on the schedule is not told anything again, so no count is raised on this
  // path.
  if (Holds(s, c)) {
    Expect(c->Obj->RetrieveSchedule(name, day + 0.25) == s->Obj,
           "RetrieveSchedule of a held schedule returns it");
    return;
  }
  // Expected whether or not the schedule is loaded yet; the lines below add what a first load
  // brings.
  ++c->ExpRequests;
  if (isNew) {
    // Names the schedule about to be loaded before the call, while the events of loading it are
    // still to come.
    FRequest = {true, name, day};
    ++c->ExpRefreshes; // once, after loading
    // With the buffer cache a newly loaded schedule triggers a flush, so one more pass is
    // expected, and that flush may raise as well.
    if (M.CacheType == ctBuffer) ++M.ExpPasses;
    FMayAbort = true;
    FFlushMayAbort = M.CacheType == ctBuffer;
  }
  TKORVASched* got = nullptr;
  try {
    got = c->Obj->RetrieveSchedule(name, day + 0.25);
  } catch (const TAppAbort&) {
    Expect(FAborted, "an exception from an event that was not raised");
    // The failed flush took the new schedule back out, so the two notifications predicted above
    // are withdrawn. Without a rollback the exception came through but the schedule stays, and the
    // checks below still apply.
    if (FRollback) {
      Expect(M.FindSched(name, day) == nullptr,
             "a request failing in its flush leaves its schedule");
      --c->ExpRequests;
      --c->ExpRefreshes;
      return;
    }
  }
  // Looked up again, since s is null for a schedule that was loaded just now.
  MSched* after = M.FindSched(name, day);
  Expect(after != nullptr, "a requested schedule is loaded afterwards");
  // Null when an exception kept the call from returning its result.
  if (got)
    Expect(got == after->Obj, "RetrieveSchedule returned another schedule than the loaded one");
  if (!isNew) Expect(after == s, "a loaded schedule was replaced by a request");
  Expect(Holds(after, c), "the requesting client is listed by the schedule (new " +
                              std::to_string(isNew) + ", aborted " + std::to_string(FAborted) +
                              ", server lists it " +
                              std::to_string(after->Obj->ConComponentCount()) + ")");
}

void TWorld::OpServerRequest() {
  MServer* m = RandomServer();
  if (!m) return;
  MServer& M = *m;
  std::string name = RandomName();
  int day = RandomDay();
  MSched* s = M.FindSched(name, day);
  MClient* c = RandomClient();
  // A client of another server is dropped, and the call is then made without a client.
  if (c && c->Server != &M) c = nullptr;
  // 0 requests for a client if one was found, 1 requests without a client, 2 retrieves, and 3
  // releases and is finished before the rest.
  int kind = Rand(4);
  if (kind == 3) {
    FOpName = Describe("server ReleaseSchedule", name, day);
    // The server passes the release on for a loaded schedule even if this client does not hold it,
    // so Holds is not asked here as it is in OpRelease.
    if (s && c) ++c->ExpReleases;
    M.Obj->ReleaseSchedule(c ? c->Obj->Client() : nullptr, name, day);
    return;
  }
  bool isNew = s == nullptr;
  if (isNew) {
    FRequest = {true, name, day};
    if (M.CacheType == ctBuffer) ++M.ExpPasses;
  }
  // Starts with the wrong answer, so a call that forgets to set it fails the check below.
  bool gotNew = !isNew;
  TKORVASched* got = nullptr;
  FFlushMayAbort = isNew && M.CacheType == ctBuffer;
  TKORVAClient* client = kind == 0 && c ? c->Obj->Client() : nullptr;
  try {
    // Retrieving involves no client, so no notification is predicted, and FMayAbort stays off:
    // apart from the flush, nothing in it is expected to raise.
    if (kind == 2) {
      FOpName = Describe("server RetrieveSchedule", name, day);
      M.Obj->RetrieveSchedule(name, day, got, gotNew);
    } else {
      FOpName = Describe(client ? "server RequestSchedule with client" : "server RequestSchedule",
                         name, day);
      // The request is announced to the client in either case, the refresh only follows a first
      // load.
      if (client) {
        ++c->ExpRequests;
        if (isNew) ++c->ExpRefreshes;
      }
      FMayAbort = isNew;
      got = M.Obj->RequestSchedule(client, name, day, gotNew);
    }
  } catch (const TAppAbort&) {
    Expect(FAborted, "an exception from an event that was not raised");
    if (FRollback) {
      Expect(M.FindSched(name, day) == nullptr,
             "a request failing in its flush leaves its schedule");
      // Takes back the notifications predicted above. A rollback can only concern a new schedule,
      // so the refresh had been counted.
      if (client) {
        --c->ExpRequests;
        --c->ExpRefreshes;
      }
    }
    // The results were not filled in when the call raised, so the checks below would test their
    // starting values.
    return;
  }
  Expect(gotNew == isNew, "IsNew must say whether the schedule was loaded before");
  MSched* after = M.FindSched(name, day);
  Expect(after && got == after->Obj, "the server returned another schedule than the loaded one");
}

void TWorld::OpRelease() {
  MClient* c = RandomClient();
  if (!c) return;
  std::string name = RandomName();
  int day = RandomDay();
  if (c->Server && Chance(70)) { // mostly one it holds, spelled in another way
    std::vector<MSched*> held;
    for (auto& s : c->Server->Scheds)
      if (Holds(s.get(), c)) held.push_back(s.get());
    if (!held.empty()) {
      // A random name and day would seldom hit a schedule this client holds. Folding half of the
      // names tests that a release ignores case.
      MSched* s = held[static_cast<std::size_t>(Rand(static_cast<int>(held.size())))];
      name = Chance(50) ? s->Name : host::FoldCase(s->Name);
      day = s->Day;
    }
  }
  FOpName =
      Describe("client ReleaseSchedule", name, day) + " by client " + std::to_string(c->Number);
  MSched* s = c->Server ? c->Server->FindSched(name, day) : nullptr;
  // A release of something not held goes unannounced. Holds also covers the null of a schedule
  // that is not loaded.
  if (Holds(s, c)) ++c->ExpReleases;
  c->Obj->ReleaseSchedule(name, day + 0.75);
  Expect(!Holds(s, c), "a released schedule is still held");
}

void TWorld::OpReleaseAll() {
  MClient* c = RandomClient();
  if (!c) return;
  FOpName = "client ReleaseSchedules by client " + std::to_string(c->Number);
  // Counted before the call, which empties what is being counted.
  c->ExpReleases += HeldCount(*c);
  c->Obj->ReleaseSchedules();
  Expect(c->Obj->ScheduleCount() == 0, "ReleaseSchedules leaves schedules held");
}

void TWorld::OpSetServer() {
  MClient* c = RandomClient();
  if (!c) return;
  MServer* target = Chance(20) ? nullptr : RandomServer();
  FOpName = "client " + std::to_string(c->Number) + " SetServer " +
            (target ? std::to_string(target->Number) : std::string("nil"));
  // Setting the same server again must do nothing: no release is predicted, so one that arrives
  // fails the count check.
  if (target == c->Server) {
    c->Obj->SetServer(target ? target->Obj : nullptr);
    return;
  }
  // HeldCount looks at the client's current server, so it has to run before the model changes it.
  c->ExpReleases += HeldCount(*c);
  if (c->Server) {
    auto& list = c->Server->Clients;
    list.erase(std::find(list.begin(), list.end(), c));
  }
  c->Server = target;
  // Joins at the end, also when it returns to a server it had left; CheckClientLists compares the
  // order.
  if (target) target->Clients.push_back(c);
  c->Obj->SetServer(target ? target->Obj : nullptr);
  Expect(c->Obj->ScheduleCount() == 0, "changing a client's server releases all its schedules");
}

void TWorld::OpClientLifecycle() {
  // With one client it creates, with five it frees, and in between either is equally likely. The
  // last client is not freed here.
  if (FClients.size() < MaxClients && (FClients.size() < 2 || Chance(50))) {
    FOpName = "create a client";
    CreateClient();
  } else if (FClients.size() > 1) {
    std::size_t i = static_cast<std::size_t>(Rand(static_cast<int>(FClients.size())));
    FOpName = "free client " + std::to_string(FClients[i]->Number);
    DestroyClient(i);
  }
}

// ----- appointments ----------------------------------------------------------------------

void TWorld::OpCreateAppt() {
  MServer* m = RandomServer();
  if (!m) return;
  MServer& M = *m;
  // Keeps the list from growing through this operation by freeing one in place of the creation.
  if (M.Appts.size() >= MaxAppts) {
    OpFreeAppt();
    return;
  }
  TKORVAAppt* a = nullptr;
  MAppt* existing = RandomAppt(M);
  // The cases that raise or find an appointment in memory return at once; the others leave the new
  // one in a for the common part below.
  switch (Rand(7)) {
  case 0:
    FOpName = "dbNewAppt with a generated ID";
    a = M.Obj->dbNewAppt("");
    break;
  case 1:
  case 2:
    FOpName = "dbNewAppt";
    a = M.Obj->dbNewAppt("a" + std::to_string(FNextID++));
    break;
  case 3:
    if (!existing) return;
    FOpName = "dbNewAppt with an ID in use";
    // The folded spelling shows that IDs are compared without regard to case.
    Expect(ServerError([&] { M.Obj->dbNewAppt(host::FoldCase(existing->ID)); }) ==
               EKORVAServerError::ApptExists,
           "dbNewAppt refuses an ID in use with its fixed message");
    return;
  case 4: {
    bool isNew = false;
    std::string id = existing && Chance(50) ? existing->ID : "q" + std::to_string(FNextID++);
    FOpName = "RequestAppt " + id;
    // Looked up before the call; afterwards the ID would be found in either case.
    MAppt* known = M.FindID(id);
    M.Obj->RequestAppt(id, a, isNew);
    Expect(isNew == (known == nullptr), "RequestAppt: IsNew says whether the ID was in memory");
    if (known) {
      Expect(a == known->Obj, "RequestAppt returns the appointment in memory");
      return;
    }
    break;
  }
  case 5:
    if (existing && Chance(20)) {
      // The constructor does not look for the ID: two appointments may share one.
      FOpName = "construct an appointment with an ID in use";
      a = host::New<TKORVAAppt>(M.Obj, existing->ID);
    } else {
      FOpName = "construct an appointment without a server";
      Expect(ServerError([&] { host::New<TKORVAAppt>(nullptr, "x"); }) ==
                 EKORVAServerError::ApptNoServer,
             "an appointment without a server raises its fixed message");
      return;
    }
    break;
  default: {
    bool isNew = false;
    FOpName = "RequestAppt with an empty ID";
    M.Obj->RequestAppt("", a, isNew);
    Expect(isNew, "RequestAppt with an empty ID always creates");
    break;
  }
  }
  // This method adds no record itself. The model has to have learnt of the appointment during the
  // call, from the events it raised.
  MAppt* ma = M.Find(a);
  Expect(ma != nullptr, "a created appointment is unknown to the model");
  if (Chance(70)) {
    int d1 = RandomDay();
    int d2 = d1 + Rand(3);
    // Starts lie between 00:00 and 11:45, ends between 12:00 and 23:45. The range is therefore
    // valid even when both days are the same.
    double t1 = Rand(48) / 96.0, t2 = (48 + Rand(48)) / 96.0;
    // The model goes first here and below, so that its predictions are in place when the real call
    // raises events.
    Expect(ModelSetStartEnd(M, *ma, d1, t1, d2, t2), "model: a valid range");
    a->SetStartEnd(d1, t1, d2, t2);
    std::string name = RandomName();
    ModelAddSchedule(M, *ma, name);
    a->AddSchedule(name);
  }
}

void TWorld::OpSetStartEnd() {
  MServer* m = RandomServer();
  if (!m) return;
  MAppt* ma = RandomAppt(*m);
  if (!ma) return;
  int d1 = RandomDay();
  // One in ten ends the day before it starts, which must be refused. Of the others one in five
  // spans 0 to 3 days, and the rest stay within the day.
  int span = Rand(10) == 0 ? -1 : Rand(5) == 0 ? Rand(4) : 0;
  double t1 = RandomTime(), t2 = RandomTime();
  if (Chance(10)) t2 = t1; // equal times of day
  // Sometimes with a time of day in it, which the appointment has to cut off: 45306.25 counts as
  // 45306.
  double sd = d1 + (Chance(30) ? FracOf(t1) : 0.0);
  double st = Chance(30) ? d1 + 3 + t1 : t1; // only the fraction of a time is read
  double ed = d1 + span;
  double et = t2;
  std::ostringstream name;
  // The default of six digits would print 45306.25 as 45306.2, too coarse to repeat the call from
  // the trace.
  name.precision(12);
  name << "SetStartEnd appt " << ma->Serial << " (" << sd << ", " << st << ", " << ed << ", " << et
       << ")";
  FOpName = name.str();
  // Kept to show that the model left the appointment alone when it judged the range invalid.
  MAppt before = *ma;
  bool valid = ModelSetStartEnd(*m, *ma, sd, st, ed, et);
  std::string err = ServerError([&] { ma->Obj->SetStartEnd(sd, st, ed, et); });
  if (valid) {
    Expect(err.empty(), "SetStartEnd of a valid range raised: " + err);
  } else {
    // Whole days are compared, and bad dates take precedence over bad times. An end of 45305.9
    // against a start of 45306.1 is a date error, though the two are less than a day apart.
    bool datesBad = std::trunc(ed) < std::trunc(sd);
    Expect(err == (datesBad ? EKORVAServerError::InvalidDates : EKORVAServerError::InvalidTimes),
           "SetStartEnd of an invalid range raises its fixed message, got '" + err + "'");
    Expect(ma->StartDate == before.StartDate && ma->EndTime == before.EndTime, "model unchanged");
  }
}

void TWorld::OpNames() {
  MServer* m = RandomServer();
  if (!m) return;
  MServer& M = *m;
  MAppt* ma = RandomAppt(M);
  if (!ma) return;
  TKORVAAppt* a = ma->Obj;
  // An empty name now and then, to see that both sides treat it alike.
  std::string name = Chance(5) ? std::string() : RandomName();
  std::string who = " appt " + std::to_string(ma->Serial);
  switch (Rand(7)) {
  case 0:
  case 1:
    FOpName = "AddSchedule '" + name + "'" + who;
    ModelAddSchedule(M, *ma, name);
    a->AddSchedule(name);
    break;
  case 2:
    FOpName = "RemoveSchedule '" + name + "'" + who;
    ModelRemoveSchedule(M, *ma, name);
    a->RemoveSchedule(name);
    break;
  case 3: {
    std::vector<std::string> names;
    // Between none and three names, and the same one may be drawn twice.
    for (int n = Rand(4); n > 0; --n) names.push_back(RandomName());
    FOpName = "AssignSchedules" + who + " (" + std::to_string(names.size()) + " names)";
    ModelAssignSchedules(M, *ma, names);
    a->AssignSchedules(names);
    break;
  }
  case 4:
    FOpName = "ClearSchedules" + who;
    // Clearing is modelled as assigning an empty list, so both must lead to the same events.
    ModelAssignSchedules(M, *ma, {});
    a->ClearSchedules();
    break;
  case 5: {
    MSched* s = RandomSched(M);
    if (!s) return;
    FOpName = "schedule AddAppt" + who;
    // The model takes the name from the schedule, as adding an appointment to a schedule comes
    // down to adding the schedule's name to the appointment.
    ModelAddSchedule(M, *ma, s->Obj->SchedName());
    s->Obj->AddAppt(a);
    // Nothing is predicted for the null call, so any effect it has shows up in the checks.
    s->Obj->AddAppt(nullptr);
    break;
  }
  default: {
    MSched* s = RandomSched(M);
    if (!s) return;
    FOpName = "schedule RemoveAppt" + who;
    ModelRemoveSchedule(M, *ma, s->Obj->SchedName());
    s->Obj->RemoveAppt(a);
    s->Obj->RemoveAppt(nullptr);
    break;
  }
  }
}

void TWorld::OpWriters() {
  MServer* m = RandomServer();
  if (!m) return;
  MServer& M = *m;
  MAppt* ma = RandomAppt(M);
  if (!ma) return;
  TKORVAAppt* a = ma->Obj;
  std::string who = " appt " + std::to_string(ma->Serial);
  // The two spellings of lunch count as different texts: going from one to the other is a change.
  static const char* const descs[] = {"", "Lunch", "lunch", "Meeting"};
  static const TColor colors[] = {clDefault, 0x000000FF, static_cast<TColor>(0x8000000Fu)};
  switch (Rand(8)) {
  case 0: {
    std::string d = descs[Rand(4)];
    FOpName = "SetDescription '" + d + "'" + who;
    // Decided before the model's value is overwritten, since afterwards the two would be equal.
    // The other setters follow the same order. Writing an equal value passes false, for no change.
    ModelWriter(M, *ma, d != ma->Desc);
    ma->Desc = d;
    a->SetDescription(d);
    break;
  }
  case 1: {
    bool v = Chance(50);
    FOpName = "SetAlarmEnabled" + who;
    ModelWriter(M, *ma, v != ma->Alarm);
    ma->Alarm = v;
    a->SetAlarmEnabled(v);
    break;
  }
  case 2: {
    // Runs from -4 to 7. Negative values are stored as 0, so -3 on an appointment that already has
    // 0 is no change.
    int v = Rand(12) - 4;
    FOpName = "SetAlarmAdvance " + std::to_string(v) + who;
    int stored = std::max(v, 0);
    ModelWriter(M, *ma, stored != ma->Advance);
    ma->Advance = stored;
    a->SetAlarmAdvance(v);
    break;
  }
  case 3: {
    TColor v = colors[Rand(3)];
    FOpName = "SetColor" + who;
    ModelWriter(M, *ma, v != ma->Color);
    ma->Color = v;
    a->SetColor(v);
    break;
  }
  case 4: {
    TColor v = colors[Rand(3)];
    FOpName = "SetBarColor" + who;
    ModelWriter(M, *ma, v != ma->BarColor);
    ma->BarColor = v;
    a->SetBarColor(v);
    break;
  }
  case 5:
    FOpName = "SetModified" + who;
    // Raises the flag and nothing more: neither a refresh nor a post is predicted.
    ma->Modified = true;
    a->SetModified();
    break;
  default:
    FOpName = "Change / RefreshControls" + who;
    // Both calls must refresh the connected schedules without marking the appointment as modified.
    for (MSched* s : Expected(M, *ma)) ExpectRefresh(*s);
    if (Chance(50))
      a->Change();
    else
      a->RefreshControls();
    break;
  }
}

void TWorld::OpPost() {
  MServer* m = RandomServer();
  if (!m) return;
  MServer& M = *m;
  switch (Rand(5)) {
  case 0:
  case 1: {
    MAppt* ma = RandomAppt(M);
    if (!ma) return;
    FOpName = "Post appt " + std::to_string(ma->Serial);
    // ExpectPost is given M and the appointment and decides whether a post is due, so it has to
    // see the state from before the call.
    ExpectPost(M, *ma);
    ma->Obj->Post();
    M.Obj->dbPostAppt(nullptr);
    break;
  }
  case 2: {
    MSched* s = RandomSched(M);
    if (!s) return;
    FOpName = "schedule PostAppts";
    FPostsUnordered = true; // in the schedule's own order
    for (auto& a : M.Appts) {
      // The schedule's appointments are found through the model rather than by asking the
      // schedule, which is what is being tested.
      std::vector<MSched*> e = Expected(M, *a);
      if (std::find(e.begin(), e.end(), s) != e.end()) ExpectPost(M, *a);
    }
    s->Obj->PostAppts();
    break;
  }
  case 3:
    FOpName = "server PostAppts";
    // The server posts in list order, so FPostsUnordered stays off and the order is compared.
    for (auto& a : M.Appts) ExpectPost(M, *a);
    M.Obj->PostAppts();
    break;
  default:
    FOpName = "toggle AlwaysPost";
    // Switching the setting is not itself a reason to post; no post is predicted for it.
    M.AlwaysPost = !M.AlwaysPost;
    M.Obj->SetAlwaysPost(M.AlwaysPost);
    break;
  }
}

void TWorld::OpDelete() {
  MServer* m = RandomServer();
  if (!m) return;
  MServer& M = *m;
  MAppt* ma = RandomAppt(M);
  if (!ma) return;
  FOpName = "Delete appt " + std::to_string(ma->Serial);
  FExpDeletes.push_back(ma->Obj);
  // Has to be taken before the names are removed. Afterwards the appointment belongs nowhere, and
  // no schedule would be expected to refresh.
  std::vector<MSched*> before = Expected(M, *ma);
  ApplyNames(*ma, {});
  for (MSched* s : before) ExpectRefresh(*s);
  // A deleted appointment is never written back: no post, and nothing left modified.
  ma->Modified = false;
  ma->Obj->Delete();
  M.Obj->dbDeleteAppt(nullptr);
}

void TWorld::OpRefresh() {
  MServer* m = RandomServer();
  if (!m) return;
  MServer& M = *m;
  switch (Rand(9)) {
  case 0: {
    MAppt* ma = RandomAppt(M);
    if (!ma) return;
    FOpName = "Refresh appt " + std::to_string(ma->Serial);
    FCtx = TCtx::RefreshOne;
    ma->Obj->Refresh();
    Expect(FRefreshed.size() == 1 && FRefreshed[0] == ma->Obj,
           "dbRefreshAppt raises OnRefreshAppt once");
    M.Obj->dbRefreshAppt(nullptr);
    break;
  }
  case 1: {
    FOpName = "RefreshAppts";
    FCtx = TCtx::RefreshAppts;
    std::vector<TKORVAAppt*> start;
    std::vector<int> serials; // a freed appointment's place may be taken by a new one
    std::vector<bool> first;  // the first of its ID (FindAppt finds no other)
    for (auto& a : M.Appts) {
      start.push_back(a->Obj);
      serials.push_back(a->Serial);
      first.push_back(M.FindID(a->ID) == a.get());
    }
    // One refresh per attached client for the whole call, however many appointments are reread.
    for (MClient* c : M.Clients) ++c->ExpRefreshes;
    M.Obj->RefreshAppts();
    // By ID: every appointment present at the start that is still the first of its ID
    // (two may share one) was refreshed, and nothing made meanwhile was.
    for (std::size_t i = 0; i < start.size(); ++i) {
      TKORVAAppt* a = start[i];
      MAppt* ma = M.Find(a);
      // Skips appointments freed meanwhile, those whose address now belongs to a newer one, and
      // those hidden behind an earlier appointment with the same ID.
      if (ma && ma->Serial == serials[i] && first[i])
        Expect(std::count(FRefreshed.begin(), FRefreshed.end(), a) != 0,
               "RefreshAppts skipped appointment " + std::to_string(ma->Serial) + " '" + ma->ID +
                   "' (" + std::to_string(FRefreshed.size()) + " refreshed of " +
                   std::to_string(start.size()) + ")");
    }
    for (TKORVAAppt* a : FRefreshed)
      Expect(std::count(start.begin(), start.end(), a) != 0,
             "RefreshAppts refreshed an appointment made meanwhile");
    break;
  }
  case 2:
    FOpName = "dbRefreshAll";
    FCtx = TCtx::RefreshAll;
    // Rereading discards unsaved changes, so the flags go down.
    for (auto& a : M.Appts) a->Modified = false;
    for (MClient* c : M.Clients) ++c->ExpRefreshes;
    M.Obj->dbRefreshAll();
    break;
  case 3: {
    FOpName = "dbRefreshOrphans";
    FCtx = TCtx::RefreshOrphans;
    // Collected before the call, because a handler may give an appointment a schedule while it is
    // refreshed.
    std::vector<TKORVAAppt*> orphans;
    for (auto& a : M.Appts)
      if (Expected(M, *a).empty()) orphans.push_back(a->Obj);
    M.Obj->dbRefreshOrphans();
    Expect(FRefreshed == orphans, "dbRefreshOrphans refreshes exactly the orphans, in order");
    break;
  }
  case 4: {
    MSched* s = RandomSched(M);
    if (!s) return;
    FOpName = "schedule Refresh " + std::to_string(s->Serial);
    FCtx = TCtx::RefreshSched;
    for (auto& a : M.Appts) {
      std::vector<MSched*> e = Expected(M, *a);
      // Appointments outside this schedule keep their unsaved changes.
      if (std::find(e.begin(), e.end(), s) != e.end()) a->Modified = false;
    }
    ExpectRefresh(*s);
    s->Obj->Refresh();
    M.Obj->dbRefreshSched(nullptr);
    break;
  }
  case 5:
    FOpName = "RefreshConnections(nil)";
    // Without a trigger the clients are told regardless of whether they hold a schedule.
    for (MClient* c : M.Clients) ++c->ExpRefreshes;
    M.Obj->RefreshConnections(nullptr);
    break;
  case 6: {
    MSched* s = RandomSched(M);
    if (!s) return;
    FOpName = "RefreshConnections(schedule)";
    ExpectRefresh(*s);
    M.Obj->RefreshConnections(s->Obj);
    break;
  }
  case 7: {
    if (M.Clients.empty()) return;
    MClient* c = M.Clients[static_cast<std::size_t>(Rand(static_cast<int>(M.Clients.size())))];
    FOpName = "RefreshConnections(client)";
    // Naming a client as the trigger reaches that client alone.
    ++c->ExpRefreshes;
    M.Obj->RefreshConnections(c->Obj->Self());
    break;
  }
  default:
    FOpName = "RefreshConnections(invalid trigger)";
    // The cache is neither a schedule nor a client, which makes it a valid object but not a valid
    // trigger.
    Expect(ServerError([&] { M.Obj->RefreshConnections(M.Obj->Cache()); }) ==
               EKORVAServerError::InvalidTrigger,
           "an invalid trigger raises its fixed message");
    break;
  }
}

void TWorld::OpFreeAppt() {
  MServer* m = RandomServer();
  if (!m) return;
  MAppt* ma = RandomAppt(*m);
  if (!ma) return;
  FOpName = "free appt " + std::to_string(ma->Serial);
  // Free clears this variable once the object is gone. After an exception it therefore tells which
  // of the two outcomes happened.
  TKORVAAppt* a = ma->Obj;
  FFreeTarget = a;
  FMayAbort = true;
  try {
    host::Free(a);
  } catch (const TAppAbort&) {
    Expect(FAborted, "an exception from an event that was not raised");
    if (a) { // OnDestroyAppt raised: nothing happened (no view was told anything yet)
      Expect(!FViewRaised, "an appointment was kept because a view raised while it was freed");
      Expect(m->Find(a) != nullptr, "an appointment whose OnDestroyAppt raised survives");
    } else { // a view raised while it was taken out of the lists: freed all the same
      Expect(FViewRaised, "an appointment was freed although its OnDestroyAppt raised");
    }
  }
}

void TWorld::OpFreeSched() {
  MServer* m = RandomServer();
  if (!m) return;
  MSched* s = RandomSched(*m);
  if (!s) return;
  FOpName = "free schedule " + std::to_string(s->Serial);
  TKORVASched* obj = s->Obj;
  FFreeTarget = obj;
  FMayAbort = FFlushMayAbort = true;
  // Predicted before the call and taken back below if the schedule turns out to have survived.
  ++m->ExpPasses; // the server flushes after a schedule left its list
  try {
    host::Free(obj);
  } catch (const TAppAbort&) {
    Expect(FAborted, "an exception from an event that was not raised");
    if (obj) { // OnDestroySchedule raised: nothing happened
      Expect(!FViewRaised, "a schedule was kept because a view raised while it was freed");
      Expect(m->Find(obj) != nullptr, "a schedule whose OnDestroySchedule raised survives");
      --m->ExpPasses;
    } // else a view or the flush after it left the list raised: it was freed all the same
  }
}

void TWorld::OpFlush() {
  MServer* m = RandomServer();
  if (!m) return;
  MServer& M = *m;
  FMayAbort = FFlushMayAbort = true;
  // Four ways to start a flush, each worth exactly one pass.
  ++M.ExpPasses;
  switch (Rand(4)) {
  case 0:
    FOpName = "Flush(true)";
    M.Obj->Flush(true);
    break;
  case 1:
    FOpName = "Flush(false)";
    M.Obj->Flush(false);
    break;
  case 2:
    FOpName = "cache timer tick";
    // Called directly, so the tick also arrives when the cache type keeps the timer off.
    M.Obj->Cache()->TimerOnTimer(nullptr);
    break;
  default:
    FOpName = "FlushServer";
    // The null object must be turned down without a pass of its own; one pass is predicted for
    // both calls together.
    Expect(!M.Obj->FlushObject(nullptr), "FlushObject(nil) is false");
    M.Obj->Cache()->FlushServer();
    break;
  }
}

void TWorld::OpCacheSettings() {
  MServer* m = RandomServer();
  if (!m) return;
  MServer& M = *m;
  TKORVAServerCache* cache = M.Obj->Cache();
  FMayAbort = FFlushMayAbort = true;
  static const TKORVAServerCacheType types[] = {ctNone, ctTimed, ctBuffer};
  // Both -5 and 0 are stored as 0, so moving from one to the other is no change and brings no
  // flush.
  static const int delays[] = {-5, 0, 1000, 5000, 30000, 120000};
  switch (Rand(4)) {
  case 0: {
    TKORVAServerCacheType t = types[Rand(3)];
    FOpName = "SetCacheType " + std::to_string(static_cast<int>(t));
    if (t != M.CacheType) {
      M.CacheType = t;
      // The timer runs for the timed type and stops for the others.
      M.TimerOn = t == ctTimed;
      ++M.ExpPasses;
    }
    cache->SetCacheType(t);
    break;
  }
  case 1: {
    int v = delays[Rand(6)];
    FOpName = "SetTimedDelay " + std::to_string(v);
    int stored = std::max(v, 0);
    if (stored != M.Delay) {
      // The delay is kept whatever the type, but a flush follows only while the timed type is in
      // use.
      M.Delay = stored;
      M.TimerOn = M.CacheType == ctTimed;
      M.TimerInterval = stored;
      if (M.CacheType == ctTimed) ++M.ExpPasses;
    }
    cache->SetTimedDelay(v);
    break;
  }
  case 2: {
    int v = Rand(12) - 2;
    FOpName = "SetBufferCount " + std::to_string(v);
    int stored = std::max(v, 0);
    if (stored != M.Buffer) {
      // As with the delay: a new count is kept in any case and leads to a flush only while the
      // buffer type is in use.
      M.Buffer = stored;
      if (M.CacheType == ctBuffer) ++M.ExpPasses;
    }
    cache->SetBufferCount(v);
    break;
  }
  default: {
    // Belongs to no server, so setting it up causes no pass. The model reads the values back from
    // it and thus gets them as stored, with -5 already turned into 0.
    TKORVAServerCache source(nullptr);
    source.SetCacheType(types[Rand(3)]);
    source.SetTimedDelay(delays[Rand(6)]);
    source.SetBufferCount(Rand(10));
    FOpName = "SetCache (Assign)";
    M.CacheType = source.CacheType();
    M.Delay = source.TimedDelay();
    M.Buffer = source.BufferCount();
    // A running timer takes the new delay and stops unless the new type is timed. A stopped one is
    // left stopped, so TimerOn is tested before it is changed.
    if (M.TimerOn) {
      M.TimerInterval = M.Delay;
      M.TimerOn = M.CacheType == ctTimed;
    }
    // Assigning flushes once even if the settings were equal.
    ++M.ExpPasses;
    M.Obj->SetCache(&source);
    break;
  }
  }
}

void TWorld::OpClock() {
  // Short steps, long ones, and two that strain the 32-bit tick arithmetic.
  std::uint32_t ms = 0;
  switch (Rand(6)) {
  case 0:
    ms = static_cast<std::uint32_t>(Rand(2000));
    break;
  case 1:
  case 2:
    ms = static_cast<std::uint32_t>(Rand(40000));
    break;
  case 3:
    ms = 30000;
    break;
  case 4:
    // More than half of the counter's range, where a difference read as a signed number would turn
    // negative.
    ms = 0x80000000u + static_cast<std::uint32_t>(Rand(1000));
    break;
  default:
    // Almost a full turn of the counter, which leaves it up to 40 seconds behind where it was.
    ms = 0xFFFFFFFFu - static_cast<std::uint32_t>(Rand(40000));
    break;
  }
  FOpName = "advance the clock by " + std::to_string(ms) + " ms";
  FClock->Advance(ms);
  // Keep "today" inside the days the run works on; now and then just before midnight.
  double t = Chance(10) ? (86400 - 30) / 86400.0 : Rand(86400) / 86400.0;
  // The date is set apart from the ticks and may jump back as well as forward. The late case above
  // is 86370 of 86400 seconds, or 23:59:30.
  FClock->SetNow(BaseDay + Rand(7) + t);
}

void TWorld::OpPersistent() {
  MServer* m = RandomServer();
  if (!m) return;
  // Toggling Persistent predicts no refresh, no post and no modified flag, neither for an
  // appointment nor for a schedule.
  if (Chance(50)) {
    MAppt* ma = RandomAppt(*m);
    if (!ma) return;
    FOpName = "toggle Persistent of appt " + std::to_string(ma->Serial);
    ma->Persistent = !ma->Persistent;
    ma->Obj->SetPersistent(ma->Persistent);
  } else {
    MSched* s = RandomSched(*m);
    if (!s) return;
    FOpName = "toggle Persistent of schedule " + std::to_string(s->Serial);
    s->Persistent = !s->Persistent;
    s->Obj->SetPersistent(s->Persistent);
  }
}

void TWorld::OpAssign() {
  MServer* m = RandomServer();
  if (!m) return;
  MServer& M = *m;
  MAppt* a = RandomAppt(M);
  MAppt* b = RandomAppt(M);
  if (!a || !b || a == b) return;
  FOpName = "Assign appt " + std::to_string(b->Serial) + " to appt " + std::to_string(a->Serial);
  // The source's names are added to those the target already has; none is removed.
  for (const std::string& n : std::vector<std::string>(b->Names)) ModelAddSchedule(M, *a, n);
  for (MSched* s : Expected(M, *a)) ExpectRefresh(*s); // the copied pictures are a change
  // Taken apart as the source appointment reports them: whole days for the dates, bare fractions
  // for the times.
  const double sd = std::trunc(b->StartDate), st = FracOf(b->StartTime);
  const double ed = std::trunc(b->EndDate), et = FracOf(b->EndTime);
  bool valid = ModelSetStartEnd(M, *a, sd, st, ed, et);
  // The range is set before the texts and alarm settings, so a refused range leaves those
  // untouched, while the names above have been added already. The colours are not part of the copy
  // and must stay as they were.
  if (valid) {
    ModelWriter(M, *a, b->Desc != a->Desc);
    a->Desc = b->Desc;
    ModelWriter(M, *a, b->Alarm != a->Alarm);
    a->Alarm = b->Alarm;
    ModelWriter(M, *a, b->Advance != a->Advance);
    a->Advance = b->Advance;
  }
  std::string err = ServerError([&] { a->Obj->Assign(b->Obj); });
  if (valid) {
    Expect(err.empty(), "Assign raised: " + err);
    Expect(a->Obj->Data() == b->Serial, "Assign copies Data");
  } else {
    // The source was made late in the evening: its end time of day precedes its start.
    Expect(err == EKORVAServerError::InvalidTimes,
           "Assign of an unsettable range raises, got '" + err + "'");
  }
  // Assign overwrote the serial number that the checker identifies objects by. Without this line
  // appointment 4 would go on under the number of its source.
  a->Obj->SetData(a->Serial);
}

void TWorld::OpQueries() {
  MServer* m = RandomServer();
  if (!m) return;
  MSched* s = RandomSched(*m);
  if (!s) return;
  FOpName = "schedule queries";
  TKORVASched* S = s->Obj;
  // Membership by walking the schedule's own list, which CheckServer compares with the model after
  // each operation.
  auto listed = [&](TKORVAAppt* a) {
    for (int i = 0; i < S->ApptCount(); ++i)
      if (S->GetAppt(i) == a) return true;
    return false;
  };
  TKORVAAppt* first = S->GetFirstAppt();
  TKORVAAppt* last = S->GetLastAppt();
  // Null is right for an empty schedule and wrong for any other.
  Expect((first == nullptr) == (S->ApptCount() == 0) && (!first || listed(first)),
         "GetFirstAppt returns one of the schedule's appointments");
  Expect((last == nullptr) == (S->ApptCount() == 0) && (!last || listed(last)),
         "GetLastAppt returns one of the schedule's appointments");
  // A quarter-hour start with a span of one hour. The latest start is 23:45, so the range can
  // reach past midnight.
  double t1 = Rand(96) / 96.0;
  for (TKORVAAppt* a : S->EnumConflicts(t1, t1 + 1 / 24.0))
    Expect(listed(a), "EnumConflicts returns only the schedule's appointments");
  Expect(S->TimeIsFree(t1, t1 + 1 / 24.0) == S->EnumConflicts(t1, t1 + 1 / 24.0).empty(),
         "TimeIsFree agrees with EnumConflicts");
  TDynTimeRangeArray free = S->GetFreeTime();
  // The whole day comes back as one range, not as an empty list.
  if (S->ApptCount() == 0) Expect(free.size() == 1, "an empty schedule is free all day");
  for (int i = 0; i < S->ApptCount(); ++i) {
    TKORVAAppt* a = S->GetAppt(i);
    // An appointment is not in conflict with itself.
    for (TKORVAAppt* c : S->EnumConflicts(a))
      Expect(c != a && listed(c), "EnumConflicts(Appt) lists other appointments of the schedule");
  }
}

void TWorld::OpReplaceServer() {
  int slot = Rand(static_cast<int>(FServers.size()));
  FOpName = "destroy and recreate server " + std::to_string(slot);
  // The old server's clients are detached, and the new one starts without any; they come back
  // through OpSetServer.
  if (FServers[static_cast<std::size_t>(slot)]) DestroyServer(slot);
  CreateServer(slot);
}

// ----- one run ---------------------------------------------------------------------------

std::string RunSeed(const TRunSettings& Settings) {
  try {
    // Created inside the try block, so the world is torn down before the report is put together.
    // Its destructor sees the recorded failure and leaves the objects alone.
    TWorld world(Settings);
    world.Run();
  } catch (const TModelFailure& e) {
    std::ostringstream out;
    // The seed together with the number of operations repeats the run up to the failure.
    out << e.what() << "\nreproduce with: KORVA_MODEL_SEED=" << Settings.Seed
        << " KORVA_MODEL_OPS=" << Settings.Operations << " build/bin/model_tests";
    return out.str();
  }
  // Empty means that the run passed.
  return "";
}

} // namespace korva::model
