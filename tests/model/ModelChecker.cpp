// The checker of a model run: after every operation the server's lists, every
// appointment, schedule and client, and what each was told, must agree with the model.
#include "tests/model/ModelWorld.h"

#include "host/core/Text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

// Builds the message only when the check fails: the checker runs after every operation.
#define KORVA_MODEL_CHECK(Cond, Message)                                                           \
  do {                                                                                             \
    if (!(Cond)) Fail(Message);                                                                    \
  } while (0)

namespace korva::model {

namespace {

// Times of day are fractions of a day, so the margin of 1e-9 is about 0.09 milliseconds. It
// absorbs the rounding left when a time is split off a large day number, yet still tells two
// neighbouring minutes apart.
bool Near(double A, double B) {
  return std::fabs(A - B) < 1e-9;
}
// The part of a day after midnight: 45306.25 gives 0.25. The result keeps the sign of D, because
// trunc rounds towards zero.
double FracOf(double D) {
  return D - std::trunc(D);
}

std::string Counted(const char* What, int Got, int Want) {
  return std::string(What) + ": received " + std::to_string(Got) + ", expected " +
         std::to_string(Want);
}

} // namespace

// Compares what was received during one operation with what the operation predicted. EndOp runs it
// before CheckAll, so a wrong notification is reported ahead of a wrong state.
void TWorld::CheckCounts() {
  for (auto& c : FClients) {
    auto who = [&] { return " (client " + std::to_string(c->Number) + ")"; };
    KORVA_MODEL_CHECK(c->Refreshes == c->ExpRefreshes,
                      Counted("sncRefresh", c->Refreshes, c->ExpRefreshes) + who());
    KORVA_MODEL_CHECK(c->DestroyAppts == c->ExpDestroyAppts,
                      Counted("sncDestroyAppt", c->DestroyAppts, c->ExpDestroyAppts) + who());
    KORVA_MODEL_CHECK(c->DestroyScheds == c->ExpDestroyScheds,
                      Counted("sncDestroySchedule", c->DestroyScheds, c->ExpDestroyScheds) + who());
    KORVA_MODEL_CHECK(c->Requests == c->ExpRequests,
                      Counted("sncRequestSchedule", c->Requests, c->ExpRequests) + who());
    KORVA_MODEL_CHECK(c->Releases == c->ExpReleases,
                      Counted("sncReleaseSchedule", c->Releases, c->ExpReleases) + who());
    // BeginOp does not touch these counters, so they are zeroed here, received and expected
    // together. Each pair therefore covers a single operation.
    c->Refreshes = c->ExpRefreshes = c->DestroyAppts = c->ExpDestroyAppts = 0;
    c->DestroyScheds = c->ExpDestroyScheds = c->Requests = c->ExpRequests = 0;
    c->Releases = c->ExpReleases = 0;
  }
  // Sorting by address drops the order but keeps repeats: an appointment posted twice still
  // differs from one posted once.
  if (FPostsUnordered) {
    std::sort(FPosts.begin(), FPosts.end());
    std::sort(FExpPosts.begin(), FExpPosts.end());
  }
  if (FPosts != FExpPosts) {
    std::string got, want;
    // Appointments are named by the serial number kept in Data, which the other messages use too;
    // an address would change from run to run.
    auto serial = [&](TKORVAAppt* a) { return std::to_string(a->Data()); };
    for (TKORVAAppt* a : FPosts) got += " " + serial(a);
    for (TKORVAAppt* a : FExpPosts) want += " " + serial(a);
    Fail("OnPostAppt raised for [" + got + " ] but the posting rules give [" + want + " ]");
  }
  // Deletions are compared in the order they were raised; there is no unordered mode for them as
  // there is for posts.
  KORVA_MODEL_CHECK(FDeletes == FExpDeletes,
                    "OnDeleteAppt raised for other appointments than deleted");
  // A slot is null once its server has been destroyed, which is how Run leaves both of them before
  // its last check.
  for (auto& m : FServers)
    if (m) {
      KORVA_MODEL_CHECK(m->Passes == m->ExpPasses,
                        Counted("flush passes", m->Passes, m->ExpPasses) + " (server " +
                            std::to_string(m->Number) + ")");
      m->Passes = m->ExpPasses = 0;
    }
}

// Checks the servers first and then the clients. The link between a client and a schedule is
// tested from both ends, since each end keeps its own list and one could be updated without the
// other.
void TWorld::CheckAll() {
  for (auto& m : FServers)
    if (m) CheckServer(*m);
  for (auto& c : FClients) {
    IModelClient* k = c->Obj;
    auto who = [&] { return "client " + std::to_string(c->Number) + ": "; };
    KORVA_MODEL_CHECK(k->Server() == (c->Server ? c->Server->Obj : nullptr),
                      who() + "another server than set");
    // Counted from the schedules' side of the model, then compared with the number the client
    // itself reports.
    int held = 0;
    if (c->Server)
      for (auto& s : c->Server->Scheds)
        if (std::count(s->Clients.begin(), s->Clients.end(), c.get())) {
          ++held;
          // Asks with a folded name and at noon, so the lookup must ignore letter case and time of
          // day: day 45306 is asked for as 45306.5.
          KORVA_MODEL_CHECK(k->FindSchedule(host::FoldCase(s->Name), s->Day + 0.5) == s->Obj,
                            who() + "FindSchedule misses a held schedule");
        }
    KORVA_MODEL_CHECK(k->ScheduleCount() == held,
                      who() + "holds " + std::to_string(k->ScheduleCount()) +
                          " schedules, the schedules list it " + std::to_string(held) + " times");
    // The way back: equal counts alone would also accept a wrong schedule in the place of a right
    // one. Find gives null for a schedule the model no longer has, and the condition tests that
    // before reading its client list.
    for (int i = 0; i < k->ScheduleCount(); ++i) {
      MSched* s = c->Server ? c->Server->Find(k->GetSchedule(i)) : nullptr;
      KORVA_MODEL_CHECK(s && std::count(s->Clients.begin(), s->Clients.end(), c.get()),
                        who() + "holds a schedule that does not list it (or is freed)");
    }
  }
}

// Serves both the server and a schedule, which is why the getters come in as functions. The model
// keeps one list in order of attachment, while the real objects keep controls and components
// apart.
void TWorld::CheckClientLists(const std::vector<MClient*>& Clients, int Controls, int Components,
                              const std::function<TObject*(int)>& Control,
                              const std::function<TObject*(int)>& Component,
                              const std::function<std::string()>& What) {
  // Splitting keeps the relative order. Clients 1 (control), 2 (component) and 3 (control) must
  // show up as controls 1, 3 and components 2.
  std::vector<TObject*> controls, components;
  for (MClient* c : Clients) (c->Control ? controls : components).push_back(c->Obj->Self());
  KORVA_MODEL_CHECK(Controls == static_cast<int>(controls.size()) &&
                        Components == static_cast<int>(components.size()),
                    What() + ": count of controls or components");
  for (std::size_t i = 0; i < controls.size(); ++i)
    KORVA_MODEL_CHECK(Control(static_cast<int>(i)) == controls[i],
                      What() + ": controls out of order");
  for (std::size_t i = 0; i < components.size(); ++i)
    KORVA_MODEL_CHECK(Component(static_cast<int>(i)) == components[i],
                      What() + ": components out of order");
}

// Compares settings, then schedules, then appointments. What belongs together is worked out once,
// up front, and then tested from the schedule's list as well as from the appointment's
// connections.
void TWorld::CheckServer(MServer& M) {
  TKORVAServer* S = M.Obj;
  auto where = [&] { return "server " + std::to_string(M.Number) + ": "; };
  // These flags mark calls in progress. Between operations none is running, so they must be down,
  // also after a handler has raised out of the middle of a call.
  KORVA_MODEL_CHECK(!S->Loading() && !S->Refreshing() && !S->Flushing() && !S->Destroying(),
                    where() + "a guard flag is left set");
  KORVA_MODEL_CHECK(S->AlwaysPost() == M.AlwaysPost, where() + "AlwaysPost");
  TKORVAServerCache* cache = S->Cache();
  KORVA_MODEL_CHECK(cache->CacheType() == M.CacheType && cache->TimedDelay() == M.Delay &&
                        cache->BufferCount() == M.Buffer,
                    where() + "cache settings");
  KORVA_MODEL_CHECK(cache->TimerEnabled() == M.TimerOn,
                    where() + "the cache timer runs when it should not, or not");
  // The interval of a stopped timer is not compared, as it has no effect until the timer runs.
  if (M.TimerOn)
    KORVA_MODEL_CHECK(cache->TimerInterval() == M.TimerInterval, where() + "cache timer interval");

  // Clients, controls and components in separate lists.
  CheckClientLists(
      M.Clients, S->ConControlCount(), S->ConComponentCount(),
      [&](int i) -> TObject* { return S->GetConControl(i); },
      [&](int i) -> TObject* { return S->GetConComponent(i); },
      [&] { return where() + "clients"; });

  // Schedules, and the appointments each must list.
  KORVA_MODEL_CHECK(S->ScheduleCount() == static_cast<int>(M.Scheds.size()),
                    where() + "holds " + std::to_string(S->ScheduleCount()) +
                        " schedules, the model " + std::to_string(M.Scheds.size()));
  // A schedule without appointments gets no entry here; reading it later through [] yields 0,
  // which is the count wanted.
  std::unordered_map<const MSched*, int> listed; // appointments each schedule must list
  std::unordered_map<const MAppt*, std::vector<MSched*>> expected;
  // Stores the schedules of one appointment and raises the tally of each in the same pass. Two
  // appointments that both belong to schedule 7 leave listed at 2 for it.
  for (auto& a : M.Appts)
    for (MSched* s : expected.emplace(a.get(), Expected(M, *a)).first->second) ++listed[s];
  for (std::size_t i = 0; i < M.Scheds.size(); ++i) {
    MSched& s = *M.Scheds[i];
    TKORVASched* o = s.Obj;
    auto what = [&] { return where() + "schedule " + std::to_string(s.Serial) + ": "; };
    KORVA_MODEL_CHECK(S->GetSchedule(static_cast<int>(i)) == o,
                      what() + "out of list order or freed");
    // A new object may be placed at the address of a freed one, so an equal pointer is not proof
    // enough. The serial number in Data tells the two apart.
    KORVA_MODEL_CHECK(o->Data() == s.Serial && o->Server() == S,
                      what() + "another object in its place");
    KORVA_MODEL_CHECK(o->SchedName() == s.Name && o->SchedDate() == s.Day, what() + "name or date");
    KORVA_MODEL_CHECK(o->Persistent() == s.Persistent, what() + "Persistent");
    KORVA_MODEL_CHECK(o->Unconnected() == s.Unconnected, what() + "unconnected flag");
    if (s.Unconnected)
      KORVA_MODEL_CHECK(o->UnconnectedSince() == s.Since, what() + "unconnected since");
    // Late in the day on purpose: 45306.99 must be cut to 45306, whereas rounding would look for
    // 45307.
    KORVA_MODEL_CHECK(S->FindSchedule(host::FoldCase(s.Name), s.Day + 0.99) == o,
                      what() + "FindSchedule");
    CheckClientLists(
        s.Clients, o->ConControlCount(), o->ConComponentCount(),
        [&](int i) -> TObject* { return o->GetConControl(i); },
        [&](int i) -> TObject* { return o->GetConComponent(i); },
        [&] { return what() + "clients"; });
    // The count is tested before the entries: it catches a missing appointment, and the loop below
    // catches one that should not be there.
    KORVA_MODEL_CHECK(o->ApptCount() == listed[&s],
                      what() + "lists " + std::to_string(o->ApptCount()) +
                          " appointments, must list " + std::to_string(listed[&s]));
    for (int j = 0; j < o->ApptCount(); ++j) {
      TKORVAAppt* a = o->GetAppt(j);
      // Looked up by address in the model, so that a stale pointer is recognised without reading
      // through it.
      MAppt* ma = M.Find(a);
      KORVA_MODEL_CHECK(ma != nullptr, what() + "lists a freed or foreign appointment");
      const std::vector<MSched*>& e = expected[ma];
      KORVA_MODEL_CHECK(std::find(e.begin(), e.end(), &s) != e.end(),
                        what() + "lists appointment " + std::to_string(ma->Serial) +
                            " that does not belong to it");
    }
  }

  // Appointments.
  KORVA_MODEL_CHECK(S->ApptCount() == static_cast<int>(M.Appts.size()),
                    where() + "holds " + std::to_string(S->ApptCount()) +
                        " appointments, the model " + std::to_string(M.Appts.size()));
  // Filled in list order, and emplace keeps an entry that is already there, so the first
  // appointment of an ID wins. Two can share one because the constructor accepts an ID in use.
  // Keys are folded, so A1 and a1 count as the same ID.
  std::unordered_map<std::string, TKORVAAppt*> firstByID;
  for (std::size_t i = 0; i < M.Appts.size(); ++i) {
    MAppt& a = *M.Appts[i];
    TKORVAAppt* o = a.Obj;
    auto what = [&] { return where() + "appt " + std::to_string(a.Serial) + ": "; };
    KORVA_MODEL_CHECK(S->GetAppt(static_cast<int>(i)) == o, what() + "out of list order or freed");
    KORVA_MODEL_CHECK(o->Data() == a.Serial && o->Server() == S && o->ID() == a.ID,
                      what() + "another object in its place");
    firstByID.emplace(host::FoldCase(a.ID), o);
    // The model may hold a date with a time in it or a time with a day in it; the appointment must
    // show whole days and bare fractions. Whole numbers compare exactly, fractions through Near.
    KORVA_MODEL_CHECK(
        o->StartDate() == std::trunc(a.StartDate) && o->EndDate() == std::trunc(a.EndDate) &&
            Near(o->StartTime(), FracOf(a.StartTime)) && Near(o->EndTime(), FracOf(a.EndTime)),
        what() + "time range");
    KORVA_MODEL_CHECK(o->Modified() == a.Modified,
                      what() + (a.Modified ? "must be modified" : "must not be modified"));
    KORVA_MODEL_CHECK(o->Persistent() == a.Persistent && o->Description() == a.Desc &&
                          o->AlarmEnabled() == a.Alarm && o->AlarmAdvance() == a.Advance &&
                          o->Color() == a.Color && o->BarColor() == a.BarColor,
                      what() + "a property");
    KORVA_MODEL_CHECK(o->ScheduleCount() == static_cast<int>(a.Names.size()),
                      what() + "schedule name count");
    for (std::size_t j = 0; j < a.Names.size(); ++j)
      KORVA_MODEL_CHECK(o->GetSchedule(static_cast<int>(j)) == a.Names[j],
                        what() + "schedule names");
    // Depends on the number of names, not of connections: an appointment with two names is shared
    // even while neither schedule is loaded.
    KORVA_MODEL_CHECK(o->Shared() == (a.Names.size() > 1), what() + "Shared");
    const std::vector<MSched*>& e = expected[&a];
    KORVA_MODEL_CHECK(o->ConnectionCount() == static_cast<int>(e.size()),
                      what() + "has " + std::to_string(o->ConnectionCount()) +
                          " connections, must have " + std::to_string(e.size()));
    // The count is right at this point; if each connection also belongs and none repeats, the
    // connections are exactly the expected ones, whatever their order.
    for (int j = 0; j < o->ConnectionCount(); ++j) {
      TKORVASched* c = o->GetConnection(j);
      MSched* ms = M.Find(c);
      KORVA_MODEL_CHECK(ms != nullptr, what() + "connected to a freed or foreign schedule");
      KORVA_MODEL_CHECK(std::find(e.begin(), e.end(), ms) != e.end(),
                        what() + "connected to schedule " + std::to_string(ms->Serial) +
                            " it does not belong to");
      for (int k = 0; k < j; ++k)
        KORVA_MODEL_CHECK(o->GetConnection(k) != c, what() + "connected twice");
    }
  }
  // Done after the walk, when the first holder of each ID is known. The keys are folded, so this
  // also tests that FindAppt ignores case.
  for (const auto& [id, first] : firstByID)
    KORVA_MODEL_CHECK(S->FindAppt(id) == first,
                      where() + "FindAppt does not return the first appointment of an ID");
}

} // namespace korva::model
