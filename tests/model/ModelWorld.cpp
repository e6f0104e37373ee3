// The world of a model run: its servers and clients, the reference model, and the
// application's event handlers with what each of them must see.
#include "tests/model/ModelWorld.h"

#include "host/core/Guard.h"
#include "host/core/Text.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace korva::model {

namespace {

// Day numbers count from 1899-12-30, the TDateTime convention; the fraction of a value is the time
// of day.
constexpr int BaseDay = 45306; // 2024-01-15
// 23:59:59 as a fraction of a day, the value a midnight end time is replaced with, so that an end
// never lies before a start on the same day merely because it says 0.0.
constexpr double EndOfDay = 86399.0 / 86400.0;

int DayOf(double D) {
  return static_cast<int>(std::trunc(D));
}
double FracOf(double D) {
  return D - std::trunc(D);
}
// Rounded to whole milliseconds so that comparing two times is not decided by floating-point
// noise: 0.5 gives 43200000.
long long MsOf(double D) {
  return std::llround(FracOf(D) * 86400000.0);
}

} // namespace

int MAppt::StartDay() const {
  return DayOf(StartDate);
}
int MAppt::EndDay() const {
  return DayOf(EndDate);
}

// ----- the model's lists -----------------------------------------------------------------

std::pair<std::string, int> MServer::Key(const std::string& Folded, int Day) {
  // The name must be folded already. A lookup with the spelling as typed would miss the entry
  // AddSched stored.
  return {Folded, Day};
}

// Looks up by address alone and does not read the object, so it also answers for a pointer the
// model has dropped: null.
MAppt* MServer::Find(const TKORVAAppt* A) {
  auto it = ApptIndex.find(A);
  return it == ApptIndex.end() ? nullptr : it->second;
}

MSched* MServer::Find(const TKORVASched* S) {
  auto it = SchedIndex.find(S);
  return it == SchedIndex.end() ? nullptr : it->second;
}

// Takes any spelling and folds it here. Schedules still pending or dying are found too, until
// RemoveSched; Expected filters those out.
MSched* MServer::FindSched(const std::string& Name, int Day) {
  auto it = SchedByKey.find(Key(host::FoldCase(Name), Day));
  return it == SchedByKey.end() ? nullptr : it->second;
}

// A linear scan with host::SameText, since the index is keyed by object address and not by ID.
// Null when no appointment in memory has the ID.
MAppt* MServer::FindID(const std::string& ID) {
  for (auto& a : Appts)
    if (host::SameText(a->ID, ID)) return a.get();
  return nullptr;
}

// Returns copies, so a handler can walk them while loading makes the server call back into the
// model. Seq is given at the first post of an ID, so the order is that of first saving and not
// that of the container.
std::vector<std::pair<std::string, MRecord>> MServer::Records() const {
  std::vector<std::pair<std::string, MRecord>> r(Storage.begin(), Storage.end());
  std::sort(r.begin(), r.end(),
            [](const auto& a, const auto& b) { return a.second.Seq < b.second.Seq; });
  return r;
}

// The entry is held by unique_ptr, so its address survives growth of the vector; the index and
// callers keep raw pointers to it.
MAppt& MServer::AddAppt(TKORVAAppt* A) {
  Appts.push_back(std::make_unique<MAppt>());
  MAppt& a = *Appts.back();
  a.Obj = A;
  ApptIndex[A] = &a;
  return a;
}

// Destroys the MAppt, so any pointer to it is dead afterwards. An unknown appointment is ignored.
void MServer::RemoveAppt(const TKORVAAppt* A) {
  ApptIndex.erase(A);
  auto it = std::find_if(Appts.begin(), Appts.end(), [&](auto& a) { return a->Obj == A; });
  if (it != Appts.end()) Appts.erase(it);
}

// Enters the schedule in the owning list and both indexes. Folded and Day must not change
// afterwards, because RemoveSched builds the key to erase from them.
MSched& MServer::AddSched(TKORVASched* S, const std::string& Name, int Day) {
  Scheds.push_back(std::make_unique<MSched>());
  MSched& s = *Scheds.back();
  s.Obj = S;
  s.Name = Name;
  s.Folded = host::FoldCase(Name);
  s.Day = Day;
  SchedIndex[S] = &s;
  SchedByKey[Key(s.Folded, Day)] = &s;
  return s;
}

void MServer::RemoveSched(const TKORVASched* S) {
  MSched* s = Find(S);
  if (!s) return;
  // Must come before the list entry is erased, as the key is read from it.
  SchedByKey.erase(Key(s->Folded, s->Day));
  SchedIndex.erase(S);
  // No check for end() is needed: Find succeeded, and AddSched puts every schedule in the index
  // and the list together.
  auto it = std::find_if(Scheds.begin(), Scheds.end(), [&](auto& x) { return x->Obj == S; });
  Scheds.erase(it);
}

// ----- the clients and the server -------------------------------------------------------

template <typename Base> void TRecording<Base>::Notify(TObject* Sender, TKORVAServNotifyCode Code) {
  // The model checks and counts the notification first, while the client is still in the state it
  // was told in; only then does the component react.
  FWorld.ClientNotify(FModel, Sender, Code);
  Base::Notify(Sender, Code);
  // The simulated exception comes after the base class has handled the notice, so the component
  // has already dealt with the destroyed object when it is raised.
  if (Code == sncDestroyAppt || Code == sncDestroySchedule) FWorld.ViewMayRaise();
}

template <typename Base> void TRecording<Base>::ClientRefresh() {
  FWorld.ClientRefresh(FModel);
  Base::ClientRefresh();
  FWorld.ViewMayRaise();
}

// The member templates are defined in this source file, so the two bases in use have to be
// instantiated here for other translation units to link.
template class TRecording<TKORVAComponent>;
template class TRecording<TKORVAControl>;

TModelServer::TModelServer(TWorld& World, MServer& Model)
    : TKORVAServer(nullptr), FWorld(World), FModel(Model) {}

// Brackets a real pass with the model's prediction: FlushBegin works out what is due, OnFlush
// ticks it off, and FlushEnd checks that nothing was left. A call from within a pass, or while the
// server is being destroyed, goes straight to the base, since FlushBegin insists that no pass is
// active.
void TModelServer::Flush(bool Forced) {
  if (Flushing() || Destroying()) {
    TKORVAServer::Flush(Forced);
    return;
  }
  FWorld.FlushBegin(FModel, Forced);
  try {
    TKORVAServer::Flush(Forced);
  } catch (...) {
    // Closes the pass before the exception travels on. Otherwise the next FlushBegin would report
    // nested passes, and the rollback of a new schedule would count as an unexpected free.
    FWorld.FlushAbort(FModel);
    throw;
  }
  FWorld.FlushEnd(FModel);
}

void TModelServer::Notify(TObject* Sender, TKORVAServNotifyCode Code) {
  // The model goes first because it checks the state before the server's own removal, and drops
  // its entry for a destroyed schedule here.
  FWorld.ServerNotify(FModel, Sender, Code);
  TKORVAServer::Notify(Sender, Code);
}

void TWorld::ViewMayRaise() {
  if (!FViewsMayRaise || !Chance(30)) return;
  // Not inside a flush pass: an exception there is the application's, which ends the
  // pass, and the pass's prediction knows only those.
  for (auto& m : FServers)
    if (m && m->Pass.Active) return;
  // Both flags are set before throwing, to mark the exception as one the test raised itself.
  FViewRaised = FAborted = true;
  throw TAppAbort();
}

// ----- failures --------------------------------------------------------------------------

void TWorld::Fail(const std::string& What) {
  // Only the first failure is written up. A check that fails later, for instance while the first
  // exception unwinds through the server, throws the first text again, so the root cause is what
  // gets reported.
  if (FFailure.empty()) {
    std::ostringstream out;
    out << "seed " << FSettings.Seed << ", operation " << FOpIndex << " (" << FOpName
        << "): " << What << "\nthe operations before it:";
    for (const std::string& r : FRecent) out << "\n  " << r;
    FFailure = out.str();
  }
  throw TModelFailure(FFailure);
}

// Separate from the string overload so that a check with a literal text builds no std::string when
// it passes.
void TWorld::Expect(bool Cond, const char* What) {
  if (!Cond) Fail(What);
}

void TWorld::Expect(bool Cond, const std::string& What) {
  if (!Cond) Fail(What);
}

// ----- random helpers --------------------------------------------------------------------

int TWorld::Rand(int N) {
  // Gives 0 to N - 1. For N of 1 or less it returns 0 without drawing from the generator, so the
  // sequence of a seed also depends on the sizes passed in.
  return N <= 1 ? 0 : static_cast<int>(FRandom() % static_cast<unsigned>(N));
}
bool TWorld::Chance(int Percent) {
  // Rand gives 0 to 99, so 0 percent is never true and 100 is always true; either way one number
  // is drawn.
  return Rand(100) < Percent;
}

std::string TWorld::RandomName() {
  // Four schedules, several spellings each: letter case, non-ASCII letters included,
  // must not matter.
  static const char* const names[] = {"Room A", "ROOM A", "room a", "Room B", "room B",
                                      "Räum Ä", "RÄUM ä", "räum ä", "Hall"};
  // The bound must match the number of spellings above. Room A comes up three times in nine, Hall
  // once.
  return names[Rand(9)];
}

int TWorld::RandomDay() {
  // Eight days, 45305 to 45312. The narrow range makes appointments and schedules meet often.
  return BaseDay - 1 + Rand(8);
}

double TWorld::RandomTime() {
  // Cases 0 and 1 lie under the 0.999 second limit of ModelSetStartEnd, so as end times they
  // become EndOfDay; case 2 lies just above it. Values 4 and 5 share the default.
  switch (Rand(6)) {
  case 0:
    return 0.0; // midnight
  case 1:
    return 0.5 / 86400.0; // within the first second: still midnight
  case 2:
    return 1.0 / 86400.0; // one second past: kept
  case 3:
    return EndOfDay;
  default:
    return Rand(86400) / 86400.0; // on a one-second grid
  }
}

// ----- the model's derived facts ---------------------------------------------------------

std::vector<MSched*> TWorld::Expected(MServer& M, const MAppt& A) {
  // Derives the connections from names and days instead of storing them: every folded name is
  // paired with every day of the range, first and last included. Two names over 45306 to 45308
  // give six keys to look up. Folded holds no name twice, so no schedule appears twice.
  std::vector<MSched*> result;
  for (const std::string& name : A.Folded)
    for (int d = A.StartDay(); d <= A.EndDay(); ++d) {
      auto it = M.SchedByKey.find(MServer::Key(name, d));
      // A pending schedule has not been filled yet and a dying one is on its way out; neither
      // counts as connected.
      if (it != M.SchedByKey.end() && !it->second->Pending && !it->second->Dying)
        result.push_back(it->second);
    }
  return result;
}

void TWorld::ExpectRefresh(MSched& S) {
  // One refresh per client of this schedule. A client holding two affected schedules is counted
  // once for each.
  for (MClient* c : S.Clients) ++c->ExpRefreshes;
}

void TWorld::ApplyNames(MAppt& A, std::vector<std::string> Names) {
  // Names keeps the spellings and duplicates as given, while Folded keeps each name once: "Room A"
  // and "ROOM A" stay two names but make one folded entry, so Expected does not count a schedule
  // twice.
  A.Names = std::move(Names);
  A.Folded.clear();
  for (const std::string& n : A.Names) {
    std::string f = host::FoldCase(n);
    if (std::find(A.Folded.begin(), A.Folded.end(), f) == A.Folded.end()) A.Folded.push_back(f);
  }
}

void TWorld::ExpectPost(MServer& M, MAppt& A) {
  // A post is due when the server posts always or the appointment is modified, and posting clears
  // the flag. Callers therefore have to set or leave Modified before this call according to what
  // the server sees at that moment.
  if (M.AlwaysPost || A.Modified) {
    FExpPosts.push_back(A.Obj);
    A.Modified = false;
  }
}

// Call after the client list has been edited. The idle time that FlushBegin measures starts when
// the last client leaves, and a new client ends it.
void TWorld::ClientsChanged(MSched& S) {
  if (S.Clients.empty()) {
    S.Unconnected = true;
    S.Since = FClock->TickCount();
  } else {
    S.Unconnected = false;
  }
}

// ----- the model mirrors of appointment operations (outside loading and refreshing) ------

namespace {
// The entries of A that are not in B, in A's order. Called both ways round it yields the schedules
// gained and the schedules lost.
std::vector<MSched*> Minus(const std::vector<MSched*>& A, const std::vector<MSched*>& B) {
  std::vector<MSched*> r;
  for (MSched* s : A)
    if (std::find(B.begin(), B.end(), s) == B.end()) r.push_back(s);
  return r;
}
} // namespace

// Predicts the outcome of setting a range and returns false, with the model untouched, when the
// range is refused. Moving an appointment to another day counts one refresh for the schedule it
// leaves and two for the one it joins: one for the new connection and one for the change itself.
bool TWorld::ModelSetStartEnd(MServer& M, MAppt& A, double SD, double ST, double ED, double ET) {
  // Done before the range is checked: a start of 0.5 with an end of 0.0 on the same day becomes
  // 12:00:00 to 23:59:59 and is accepted.
  if (FracOf(ET) <= 0.999 / 86400.0) ET = EndOfDay;
  if (DayOf(ED) < DayOf(SD)) return false;
  // Times are compared only within one day, and equal times are refused. From 22:00 to 01:00 on
  // the next day is valid.
  if (DayOf(ED) == DayOf(SD) && MsOf(ST) >= MsOf(ET)) return false;
  // Has to be taken before the dates are overwritten, as Expected reads them from the appointment.
  std::vector<MSched*> before = Expected(M, A);
  A.StartDate = SD;
  A.StartTime = ST;
  A.EndDate = ED;
  A.EndTime = ET;
  std::vector<MSched*> after = Expected(M, A);
  for (MSched* s : Minus(after, before)) ExpectRefresh(*s);
  for (MSched* s : Minus(before, after)) ExpectRefresh(*s);
  ExpectPost(M, A); // the closing post of the reconnection sees the flag as it was
  // Set after ExpectPost, so an unmodified appointment on a server without AlwaysPost predicts no
  // post here and is left modified.
  A.Modified = true;
  for (MSched* s : after) ExpectRefresh(*s);
  return true;
}

void TWorld::ModelAddSchedule(MServer& M, MAppt& A, const std::string& Name) {
  if (Name.empty()) return;
  std::vector<MSched*> before = Expected(M, A);
  // A name already present in another spelling changes nothing and does not mark the appointment.
  // ExpectPost still runs below, so an AlwaysPost server or an earlier change leads to a post all
  // the same.
  bool present = std::any_of(A.Names.begin(), A.Names.end(),
                             [&](const std::string& n) { return host::SameText(n, Name); });
  if (!present) {
    std::vector<std::string> names = A.Names;
    names.push_back(Name);
    ApplyNames(A, names);
    // Set before ExpectPost, unlike in ModelSetStartEnd: adding a name is posted at once and the
    // flag is clear again afterwards.
    A.Modified = true;
  }
  for (MSched* s : Minus(Expected(M, A), before)) ExpectRefresh(*s);
  ExpectPost(M, A);
}

void TWorld::ModelRemoveSchedule(MServer& M, MAppt& A, const std::string& Name) {
  if (Name.empty()) return;
  std::vector<MSched*> before = Expected(M, A);
  std::vector<std::string> names;
  for (const std::string& n : A.Names)
    if (!host::SameText(n, Name)) names.push_back(n);
  // Every matching spelling was left out above, so a smaller count means that something was
  // removed. Without a match the flag stays as it was.
  if (names.size() != A.Names.size()) {
    ApplyNames(A, names);
    A.Modified = true;
  }
  for (MSched* s : Minus(before, Expected(M, A))) ExpectRefresh(*s);
  ExpectPost(M, A);
}

void TWorld::ModelAssignSchedules(MServer& M, MAppt& A, const std::vector<std::string>& Names) {
  std::vector<MSched*> before = Expected(M, A);
  ApplyNames(A, Names);
  // Set without comparing the names, so assigning the same list again also predicts a post; only
  // schedules gained or lost are refreshed.
  A.Modified = true;
  std::vector<MSched*> after = Expected(M, A);
  for (MSched* s : Minus(after, before)) ExpectRefresh(*s);
  for (MSched* s : Minus(before, after)) ExpectRefresh(*s);
  ExpectPost(M, A);
}

// Mirrors a setter that touches neither range nor names: the connected schedules refresh and the
// flag is set, but no post is predicted, so the change waits for a later one.
void TWorld::ModelWriter(MServer& M, MAppt& A, bool Changed) {
  if (!Changed) return;
  A.Modified = true;
  for (MSched* s : Expected(M, A)) ExpectRefresh(*s);
}

// Writes one record to the real appointment and to its mirror alike. It predicts no refresh or
// post, as neither may happen under the loading or refreshing flag.
void TWorld::LoadRecord(MServer& M, MAppt& A, const MRecord& R) {
  Expect(M.Obj->Loading() || M.Obj->Refreshing(),
         "storage is loaded only while loading or refreshing");
  TKORVAAppt* a = A.Obj;
  // A record saved from an appointment created late in the evening (its end time of day
  // before its start) cannot be set again; the application keeps the range it has.
  double endTime = FracOf(R.EndTime) <= 0.999 / 86400.0 ? EndOfDay : R.EndTime;
  bool valid = DayOf(R.EndDate) > DayOf(R.StartDate) ||
               (DayOf(R.EndDate) == DayOf(R.StartDate) && MsOf(R.StartTime) < MsOf(endTime));
  if (valid) {
    // The server gets the raw end time while the mirror stores the adjusted one, so the server has
    // to do the midnight replacement itself to agree with the model.
    a->SetStartEnd(R.StartDate, R.StartTime, R.EndDate, R.EndTime);
    A.StartDate = R.StartDate;
    A.StartTime = R.StartTime;
    A.EndDate = R.EndDate;
    A.EndTime = endTime;
  }
  a->AssignSchedules(R.Names);
  ApplyNames(A, R.Names);
  a->SetDescription(R.Desc);
  A.Desc = R.Desc;
}

// ----- the application's handlers --------------------------------------------------------

void TWorld::AttachHandlers(MServer& M) {
  TKORVAServer* s = M.Obj;
  // The handlers hold this world and the address of the model entry, so both must stay in place
  // for as long as the server can raise events.
  MServer* m = &M;
  s->OnNeedAppts = [this, m](TObject*, TKORVASched* S) { OnNeedAppts(*m, S); };
  s->OnPostAppt = [this, m](TObject*, TKORVAAppt* A) { OnPostAppt(*m, A); };
  s->OnDeleteAppt = [this, m](TObject*, TKORVAAppt* A) { OnDeleteAppt(*m, A); };
  s->OnRefreshAppt = [this, m](TObject*, TKORVAAppt* A) { OnRefreshAppt(*m, A); };
  s->OnRefreshSched = [this, m](TObject*, TKORVASched* S) { OnRefreshSched(*m, S); };
  s->OnRefreshAll = [this, m](TObject*) { OnRefreshAll(*m); };
  s->OnFlush = [this, m](TObject*, TObject* Obj, bool& FlushIt) { OnFlush(*m, Obj, FlushIt); };
  s->OnCreateAppt = [this, m](TObject*, TKORVAAppt* A) { OnCreateAppt(*m, A); };
  s->OnDestroyAppt = [this, m](TObject*, TKORVAAppt* A) { OnDestroyAppt(*m, A); };
  s->OnCreateSchedule = [this, m](TObject*, TKORVASched* S) { OnCreateSchedule(*m, S); };
  s->OnDestroySchedule = [this, m](TObject*, TKORVASched* S) { OnDestroySchedule(*m, S); };
}

namespace {
bool Covers(const MRecord& R, const MSched& S) {
  // The range is inclusive at both ends: a record from 45306 to 45308 covers a schedule on 45307
  // if one of its names folds to the schedule's.
  if (DayOf(R.StartDate) > S.Day || S.Day > DayOf(R.EndDate)) return false;
  return std::any_of(R.Names.begin(), R.Names.end(),
                     [&](const std::string& n) { return host::FoldCase(n) == S.Folded; });
}
} // namespace

// Fills a schedule from the storage the way an application would. Records whose appointment is in
// memory are only requested; the others are created through RequestAppt, which runs OnCreateAppt,
// and then loaded.
void TWorld::OnNeedAppts(MServer& M, TKORVASched* S) {
  Expect(M.Obj->Loading() && !M.Obj->Refreshing(), "OnNeedAppts runs under the loading flag only");
  MSched* s = M.Find(S);
  Expect(s && !s->Dying, "OnNeedAppts for a schedule the server does not hold");
  // Cleared before anything is loaded, so that Expected counts this schedule from here on.
  s->Pending = false;
  // A copy, so the day and name used below do not depend on the model entry through the nested
  // calls.
  const MSched sched = *s;
  // One level deep at most, since LoadAnother sets FNestedLoad for the inner load; left out for
  // ctBuffer.
  if (!FNestedLoad && M.CacheType != ctBuffer && Chance(8)) LoadAnother(M, S);
  // The stored appointments of this schedule; those in memory already are connected.
  const std::vector<std::pair<std::string, MRecord>> records = M.Records();
  for (const auto& [id, rec] : records) {
    if (!Covers(rec, sched)) continue;
    // Must be looked up before RequestAppt: OnCreateAppt adds a new appointment to the model
    // during that call, after which the ID would be found either way.
    MAppt* existing = M.FindID(id);
    TKORVAAppt* a = nullptr;
    bool isNew = false;
    M.Obj->RequestAppt(id, a, isNew);
    Expect(isNew == (existing == nullptr),
           "RequestAppt: IsNew must say whether the ID was in memory");
    if (existing) {
      Expect(a == existing->Obj, "RequestAppt must return the appointment in memory");
      // The appointment in memory is not loaded again, as that would overwrite changes not yet
      // posted.
      continue;
    }
    MAppt* ma = M.Find(a);
    Expect(ma != nullptr, "RequestAppt made an appointment without OnCreateAppt");
    LoadRecord(M, *ma, rec);
  }
  if (Chance(15)) { // an appointment the application makes up while loading
    TKORVAAppt* a = M.Obj->dbNewAppt("n" + std::to_string(FNextID++));
    MAppt* ma = M.Find(a);
    Expect(ma != nullptr, "dbNewAppt made an appointment without OnCreateAppt");
    MRecord r;
    r.StartDate = sched.Day;
    // Start is 00:00 to 09:45 and end 12:00 to 23:45, in quarter hours, so the range is valid even
    // when Rand(3) gives the same day.
    r.StartTime = Rand(40) / 96.0;
    r.EndDate = sched.Day + Rand(3);
    r.EndTime = (48 + Rand(48)) / 96.0;
    // The schedule's own name makes sure the appointment belongs to the schedule being loaded; the
    // random one may be another spelling of it.
    r.Names = {RandomName(), sched.Name};
    r.Desc = "loaded";
    LoadRecord(M, *ma, r);
  }
  if (FMayAbort && Chance(4)) {
    FAborted = true;
    throw TAppAbort();
  }
}

void TWorld::LoadAnother(MServer& M, TKORVASched* Outer) {
  // Another resource of the day requested from inside OnNeedAppts, for one of the
  // server's clients or for none. The loading flag holds until the outer handler returns,
  // so what it fills afterwards is not marked modified or posted either.
  const std::string name = RandomName();
  const int day = static_cast<int>(Outer->SchedDate());
  MSched* existing = M.FindSched(name, day);
  if (existing && existing->Obj == Outer) return; // its client would hear of its loading
  MClient* c = !M.Clients.empty() && Chance(50)
                   ? M.Clients[static_cast<std::size_t>(Rand(static_cast<int>(M.Clients.size())))]
                   : nullptr;
  if (c) {
    // Counted before the request, because the notifications arrive while it runs.
    ++c->ExpRequests;
    if (!existing) ++c->ExpRefreshes; // once, after the outer handler
  }
  {
    // Restores the outer load's state even when the inner request throws. The request and the new
    // schedule are captured by value because OnCreateSchedule overwrites both for the inner
    // schedule.
    host::TScopeExit restore(
        [this, request = FRequest, newSched = FNewSched, mayAbort = FMayAbort] {
          FNestedLoad = false;
          FRequest = request;
          FNewSched = newSched;
          FMayAbort = mayAbort;
        });
    FNestedLoad = true;
    // Announces the creation; OnCreateSchedule fails for a schedule nobody announced. A loaded
    // schedule is not created again, so nothing is announced for it.
    if (!existing) FRequest = {true, name, day};
    FMayAbort = false;
    M.Obj->RequestSchedule(c ? c->Obj->Client() : nullptr, name, day);
  }
  Expect(M.FindSched(name, day) != nullptr, "a schedule requested inside OnNeedAppts is loaded");
  Expect(M.Obj->Loading(), "a load inside OnNeedAppts ended the outer one's loading flag");
}

void TWorld::OnPostAppt(MServer& M, TKORVAAppt* A) {
  Expect(!M.Obj->Loading() && !M.Obj->Refreshing(), "nothing may post while loading or refreshing");
  Expect(M.Find(A) != nullptr, "OnPostAppt for an appointment the server does not hold");
  FPosts.push_back(A);
  // A first post creates the record and gives it the next Seq; later posts overwrite the content
  // but keep the place in the loading order. The values come from the real appointment, not from
  // the mirror.
  auto [it, added] = M.Storage.try_emplace(A->ID());
  MRecord& r = it->second;
  if (added) r.Seq = M.NextSeq++;
  r.Names.clear();
  for (int i = 0; i < A->ScheduleCount(); ++i) r.Names.push_back(A->GetSchedule(i));
  r.StartDate = A->StartDate();
  r.StartTime = A->StartTime();
  r.EndDate = A->EndDate();
  r.EndTime = A->EndTime();
  r.Desc = A->Description();
}

void TWorld::OnDeleteAppt(MServer& M, TKORVAAppt* A) {
  Expect(M.Find(A) != nullptr, "OnDeleteAppt for an appointment the server does not hold");
  FDeletes.push_back(A);
  // Removes the stored record only; the mirror entry goes when OnDestroyAppt runs. An ID that was
  // never posted has no record, which is fine.
  M.Storage.erase(A->ID());
}

void TWorld::OnRefreshAppt(MServer& M, TKORVAAppt* A) {
  Expect(M.Obj->Refreshing() && !M.Obj->Loading(), "OnRefreshAppt runs under the refreshing flag");
  MAppt* ma = M.Find(A);
  Expect(ma != nullptr, "OnRefreshAppt for an appointment the server does not hold");
  Expect(!A->Modified(), "an appointment being refreshed is not modified");
  ma->Modified = false;
  FRefreshed.push_back(A);
  if (FCtx == TCtx::RefreshOrphans)
    Expect(Expected(M, *ma).empty(), "dbRefreshOrphans refreshed an appointment with connections");
  auto rec = M.Storage.find(A->ID());
  // Without a stored record the appointment keeps the values it has in memory.
  if (rec != M.Storage.end()) {
    const MRecord r = rec->second;
    LoadRecord(M, *ma, r);
  }
  if (FCtx == TCtx::RefreshAppts && Chance(10) && M.Appts.size() > 1) {
    // Free another appointment (allowed during RefreshAppts).
    MAppt* other = M.Appts[static_cast<std::size_t>(Rand(static_cast<int>(M.Appts.size())))].get();
    // The appointment being refreshed is spared, since ma is still used at the end of this
    // handler.
    if (other != ma) {
      TKORVAAppt* victim = other->Obj;
      TObject* saved = FFreeTarget;
      // OnDestroyAppt accepts a free outside flush and destruction only for this target. The
      // earlier target is put back because an operation around this one may have its own.
      FFreeTarget = victim;
      host::Free(victim);
      FFreeTarget = saved;
    }
  }
  if (FCtx == TCtx::RefreshAppts && Chance(5)) {
    TKORVAAppt* a = M.Obj->dbNewAppt("r" + std::to_string(FNextID++));
    MAppt* na = M.Find(a);
    Expect(na != nullptr, "dbNewAppt made an appointment without OnCreateAppt");
    MRecord r;
    r.StartDate = RandomDay();
    r.StartTime = 0.25;
    r.EndDate = r.StartDate;
    r.EndTime = 0.5;
    r.Names = {RandomName()};
    LoadRecord(M, *na, r);
  }
  // The refresh at the end of dbRefreshAppt reaches the clients of its schedules.
  for (MSched* s : Expected(M, *ma)) ExpectRefresh(*s);
}

// Unlike OnNeedAppts, this loads the stored record into appointments already in memory as well,
// replacing their values.
void TWorld::OnRefreshSched(MServer& M, TKORVASched* S) {
  Expect(M.Obj->Refreshing() && !M.Obj->Loading(), "OnRefreshSched runs under the refreshing flag");
  MSched* s = M.Find(S);
  Expect(s != nullptr, "OnRefreshSched for a schedule the server does not hold");
  const MSched sched = *s;
  const std::vector<std::pair<std::string, MRecord>> records = M.Records();
  for (const auto& [id, rec] : records) {
    if (!Covers(rec, sched)) continue;
    TKORVAAppt* a = nullptr;
    bool isNew = false;
    M.Obj->RequestAppt(id, a, isNew);
    MAppt* ma = M.Find(a);
    Expect(ma != nullptr, "RequestAppt returned an appointment the model does not know");
    LoadRecord(M, *ma, rec);
  }
}

void TWorld::OnRefreshAll(MServer& M) {
  Expect(M.Obj->Refreshing() && !M.Obj->Loading(), "OnRefreshAll runs under the refreshing flag");
  // Pointers are collected first so that the loop does not run over the server's own list while
  // records are loaded.
  std::vector<MAppt*> appts;
  for (auto& a : M.Appts) appts.push_back(a.get());
  for (MAppt* a : appts) {
    Expect(!a->Obj->Modified(), "dbRefreshAll clears every modified flag first");
    auto rec = M.Storage.find(a->ID);
    if (rec != M.Storage.end()) {
      const MRecord r = rec->second;
      LoadRecord(M, *a, r);
    }
  }
}

// Checks each offer against the prediction: first the schedules, exactly in the order of p.Expect,
// then appointments without connections. Then it decides at random whether to raise, save, refuse
// or accept.
void TWorld::OnFlush(MServer& M, TObject* Obj, bool& FlushIt) {
  MPass& p = M.Pass;
  Expect(p.Active, "OnFlush outside a flush pass");
  Expect(FlushIt, "OnFlush: FlushIt arrives true");
  Expect(!p.Nothing, "an unforced flush with ctNone offered an object");
  TKORVAAppt* appt = dynamic_cast<TKORVAAppt*>(Obj);
  MAppt* ma = nullptr;
  if (auto* s = dynamic_cast<TKORVASched*>(Obj)) {
    Expect(p.Next < p.Expect.size() && p.Expect[p.Next] == s,
           "flush offered schedule " + std::to_string(s->Data()) + " out of turn or not eligible");
    ++p.Next;
  } else {
    Expect(appt != nullptr, "OnFlush with an object that is neither schedule nor appointment");
    // Schedules go first because freeing one can leave appointments without connections, and those
    // are due in the same pass.
    Expect(p.Next == p.Expect.size(), "flush offered an appointment before all due schedules");
    ma = M.Find(appt);
    Expect(ma != nullptr, "flush offered an appointment the server does not hold");
    Expect(!ma->Persistent, "flush offered a persistent appointment");
    Expect(Expected(M, *ma).empty(), "flush offered an appointment that has connections");
  }
  if (FFlushMayAbort && Chance(2)) {
    FAborted = true;
    throw TAppAbort();
  }
  if (ma && ma->Modified && Chance(30)) { // the application saves it first
    // Predicted before the call, as posting clears the flag the prediction reads.
    ExpectPost(M, *ma);
    M.Obj->dbPostAppt(appt);
  }
  if (Chance(M.RefusePercent)) {
    FlushIt = false;
    // Remembered so that FlushEnd accepts an orphan that outlives the pass because it was refused.
    p.Refused.insert(Obj);
  } else {
    // The free that follows must be of this object; OnDestroyAppt and OnDestroySchedule compare
    // against it and then clear it, so one acceptance covers one free.
    p.Accepted = Obj;
  }
}

void TWorld::OnCreateAppt(MServer& M, TKORVAAppt* A) {
  Expect(A->Server() == M.Obj, "OnCreateAppt: the appointment belongs to another server");
  Expect(M.Find(A) == nullptr, "OnCreateAppt twice for one appointment");
  // A new object may get the address of one freed earlier, whose entry would make it look as if it
  // were being freed.
  FDying.erase(A);
  MAppt& a = M.AddAppt(A);
  a.Serial = FNextSerial++;
  a.ID = A->ID();
  // The serial travels in the object, so ClientNotify can compare it with the one noted in FDying
  // and tell objects apart by more than their address.
  A->SetData(a.Serial);
  const double now = FClock->Now();
  a.StartDate = std::trunc(now);
  a.StartTime = FracOf(now);
  a.EndDate = a.StartDate;
  // One minute after the start, with the date left alone. Created at 23:59:30, the appointment
  // ends at 00:00:30 of the same date, a range that LoadRecord then refuses to set again.
  a.EndTime = a.StartTime + 1.0 / 1440.0;
  Expect(M.Obj->ApptCount() > 0 && M.Obj->GetAppt(M.Obj->ApptCount() - 1) == A,
         "a new appointment is appended to the server's list before OnCreateAppt");
}

// A free is legitimate in three cases: accepted in the running flush pass, during destruction of
// the server, or asked for through FFreeTarget. Anything else is a failure.
void TWorld::OnDestroyAppt(MServer& M, TKORVAAppt* A) {
  MAppt* a = M.Find(A);
  Expect(a != nullptr, "OnDestroyAppt for an appointment the server does not hold");
  if (M.Pass.Active) {
    Expect(M.Pass.Accepted == A, "a flush freed an appointment it did not offer");
    M.Pass.Accepted = nullptr;
    // Raised before the bookkeeping below, so an aborted free leaves the appointment in the model
    // and predicts no notification.
    if (FFlushMayAbort && Chance(2)) {
      FAborted = true;
      throw TAppAbort();
    }
  } else if (FCtx == TCtx::Destroy) {
    FDestroyOrder.push_back(A);
  } else if (FFreeTarget == A) {
    if (FMayAbort && Chance(10)) {
      FAborted = true;
      throw TAppAbort();
    }
  } else {
    Fail("appointment " + std::to_string(a->Serial) + " freed unexpectedly");
  }
  // Has to run while the mirror still exists, since the connections are derived from it. Under
  // loading or refreshing no refresh may reach a client.
  if (!M.Obj->Loading() && !M.Obj->Refreshing())
    for (MSched* s : Expected(M, *a)) ExpectRefresh(*s);
  // Every client of the server is told, whether or not it showed the appointment.
  for (MClient* c : M.Clients) ++c->ExpDestroyAppts;
  // Noted before RemoveAppt, which destroys the entry the serial is read from.
  FDying[A] = a->Serial;
  M.RemoveAppt(A);
}

void TWorld::OnCreateSchedule(MServer& M, TKORVASched* S) {
  Expect(FRequest.Active, "a schedule was created without a request for a new one");
  Expect(S->SchedName() == FRequest.Name && static_cast<int>(S->SchedDate()) == FRequest.Day,
         "the new schedule carries another name or day than requested");
  Expect(M.FindSched(FRequest.Name, FRequest.Day) == nullptr,
         "a second schedule was created for a loaded name and day");
  // One request allows one creation; a second schedule would fail the first check above.
  FRequest.Active = false;
  // Kept so that FlushAbort can find the schedule if the request fails before it is filled.
  FNewSched = S;
  FDying.erase(S);
  MSched& s = M.AddSched(S, FRequest.Name, FRequest.Day);
  s.Serial = FNextSerial++;
  // Holds until OnNeedAppts starts filling it or a client receives it; Expected leaves it out
  // until then.
  s.Pending = true;
  S->SetData(s.Serial);
}

void TWorld::OnDestroySchedule(MServer& M, TKORVASched* S) {
  MSched* s = M.Find(S);
  Expect(s && !s->Dying, "OnDestroySchedule for a schedule the server does not hold");
  if (M.Pass.Active) {
    Expect(M.Pass.Accepted == S, "a flush freed a schedule it did not offer");
    M.Pass.Accepted = nullptr;
    if (FFlushMayAbort && Chance(2)) {
      FAborted = true;
      throw TAppAbort();
    }
  } else if (FCtx == TCtx::Destroy) {
    FDestroyOrder.push_back(S);
  } else if (FFreeTarget == S) {
    // No exception is simulated in a rollback, where the server is already cleaning up after one.
    if (FMayAbort && !FRollback && Chance(10)) {
      FAborted = true;
      throw TAppAbort();
    }
  } else {
    Fail("schedule " + std::to_string(s->Serial) + " freed unexpectedly" +
         (FNewSched == S ? " (the one just created)" : "") + (FRollback ? " in a rollback" : ""));
  }
  // Only marked here. The clients still have to release the schedule, and ClientNotify looks it up
  // for that; ServerNotify removes the entry at the end.
  s->Dying = true;
  // Clients holding the schedule expect a release each, and all clients of the server expect the
  // notice of destruction.
  for (MClient* c : s->Clients) ++c->ExpReleases;
  for (MClient* c : M.Clients) ++c->ExpDestroyScheds;
  FDying[S] = s->Serial;
}

// ----- what the clients and the server report --------------------------------------------

void TWorld::ClientNotify(MClient& C, TObject* Sender, TKORVAServNotifyCode Code) {
  switch (Code) {
  case sncRefresh: {
    ++C.Refreshes;
    TKORVAServer* server = C.Obj->Server();
    Expect(server && Sender == server, "sncRefresh from another sender than the client's server");
    Expect(!server->Loading() && !server->Refreshing(),
           "sncRefresh while the server is loading or refreshing");
    break;
  }
  case sncDestroyAppt: {
    ++C.DestroyAppts;
    auto* a = dynamic_cast<TKORVAAppt*>(Sender);
    auto it = FDying.find(a);
    Expect(a && it != FDying.end(), "sncDestroyAppt for an appointment that is not being freed");
    // The address alone is not proof, as it can be used again; the serial must match too.
    Expect(a->Data() == it->second, "sncDestroyAppt for an appointment freed already");
    break;
  }
  case sncDestroySchedule: {
    ++C.DestroyScheds;
    auto* s = dynamic_cast<TKORVASched*>(Sender);
    auto it = FDying.find(s);
    Expect(s && it != FDying.end(), "sncDestroySchedule for a schedule that is not being freed");
    Expect(s->Data() == it->second, "sncDestroySchedule for a schedule freed already");
    // The release has to come before the notice of destruction, or the client would be left with a
    // pointer to a freed schedule.
    for (int i = 0; i < C.Obj->ScheduleCount(); ++i)
      Expect(C.Obj->GetSchedule(i) != s,
             "a client still holds a schedule when told it is destroyed");
    break;
  }
  case sncRequestSchedule:
  case sncReleaseSchedule: {
    auto* s = dynamic_cast<TKORVASched*>(Sender);
    MSched* ms = nullptr;
    // Stops at the first server that holds the schedule; ms stays null when none does.
    for (auto& m : FServers)
      if (m && (ms = m->Find(s))) break;
    Expect(ms != nullptr, "a client was given a schedule no server holds");
    auto it = std::find(ms->Clients.begin(), ms->Clients.end(), &C);
    if (Code == sncRequestSchedule) {
      ++C.Requests;
      Expect(!ms->Dying, "a client was given a schedule being freed");
      ms->Pending = false;
      // A client asking again for a schedule it holds counts as a request but is not listed twice,
      // so a single release removes it.
      if (it == ms->Clients.end()) {
        ms->Clients.push_back(&C);
        ClientsChanged(*ms);
      }
    } else {
      ++C.Releases;
      if (it != ms->Clients.end()) {
        ms->Clients.erase(it);
        ClientsChanged(*ms);
      }
    }
    break;
  }
  default:
    Fail("a client received a notification code it is never sent: " +
         std::to_string(static_cast<int>(Code)));
  }
}

void TWorld::ClientRefresh(MClient& C) {
  // A view reads its schedules again; their lists must agree with the appointments'.
  MServer* m = C.Server;
  Expect(m != nullptr, "a client without a server was refreshed");
  for (int i = 0; i < C.Obj->ScheduleCount(); ++i) {
    TKORVASched* s = C.Obj->GetSchedule(i);
    Expect(m->Find(s) != nullptr, "a refreshed client holds a schedule its server does not");
    for (int j = 0; j < s->ApptCount(); ++j) {
      TKORVAAppt* a = s->GetAppt(j);
      // An appointment being freed has left the model already but may still be listed at this
      // point.
      Expect(m->Find(a) != nullptr || FDying.count(a),
             "a schedule lists an appointment that is gone");
      bool back = false;
      // The link has to exist in both directions: the schedule lists the appointment, and the
      // appointment must list the schedule.
      for (int k = 0; k < a->ConnectionCount() && !back; ++k) back = a->GetConnection(k) == s;
      Expect(back, "at a refresh, a schedule lists an appointment not connected to it");
    }
  }
}

void TWorld::ServerNotify(MServer& M, TObject* Sender, TKORVAServNotifyCode Code) {
  if (Code == sncDestroySchedule) {
    auto* s = dynamic_cast<TKORVASched*>(Sender);
    MSched* ms = M.Find(s);
    Expect(ms && ms->Dying, "sncDestroySchedule before OnDestroySchedule");
    // The order of a free is checked here: clients released and appointments disconnected before
    // the server removes the schedule.
    Expect(ms->Clients.empty() && s->ConComponentCount() == 0,
           "a schedule reached the server's removal with clients still holding it");
    Expect(s->ApptCount() == 0, "a schedule reached the server's removal with appointments");
    M.RemoveSched(s);
  } else if (Code == sncDestroyAppt) {
    Expect(FDying.count(Sender) != 0, "sncDestroyAppt before OnDestroyAppt");
  }
}

// ----- flush passes ----------------------------------------------------------------------

void TWorld::FlushBegin(MServer& M, bool Forced) {
  // Predicts which schedules the pass must offer, and in which order, from the state before the
  // server does anything.
  ++M.Passes;
  MPass& p = M.Pass;
  Expect(!p.Active, "flush passes nested");
  p = MPass{};
  p.Active = true;
  p.Forced = Forced;
  const std::uint32_t now = FClock->TickCount();
  if (!Forced && M.CacheType == ctNone) {
    p.Nothing = true;
    return;
  }
  if (Forced || M.CacheType == ctTimed) {
    // Offered in the order of the list. A forced pass takes every unconnected schedule that is not
    // persistent, whatever its age; a timed one goes by age alone.
    for (auto& s : M.Scheds) {
      if (!s->Unconnected || s->Dying) continue;
      bool due = Forced ? !s->Persistent
                        : static_cast<std::uint32_t>(now - s->Since) >=
                              static_cast<std::uint32_t>(M.Delay);
      if (due) p.Expect.push_back(s->Obj);
    }
    return;
  }
  struct TCand {
    TKORVASched* S;
    std::uint32_t Age;
    std::size_t Pos;
  };
  std::vector<TCand> idle;
  for (std::size_t i = 0; i < M.Scheds.size(); ++i)
    if (M.Scheds[i]->Unconnected && !M.Scheds[i]->Dying)
      idle.push_back({M.Scheds[i]->Obj, static_cast<std::uint32_t>(now - M.Scheds[i]->Since), i});
  std::sort(idle.begin(), idle.end(), [](const TCand& a, const TCand& b) {
    // Longest idle first; at equal age the later one in the list goes first.
    return a.Age != b.Age ? a.Age > b.Age : a.Pos > b.Pos;
  });
  const auto keep = static_cast<std::size_t>(M.Buffer);
  // Leaves the M.Buffer most recently idle schedules alone: with five idle and a buffer of 2, the
  // three oldest are offered. Adding keep to i, not subtracting it from the size, avoids an
  // unsigned underflow when fewer are idle than the buffer holds.
  for (std::size_t i = 0; i + keep < idle.size(); ++i) p.Expect.push_back(idle[i].S);
}

void TWorld::FlushEnd(MServer& M) {
  MPass& p = M.Pass;
  // OnFlush has checked the order of the offers; this catches a pass that stopped early.
  Expect(p.Next == p.Expect.size(), "a flush pass did not offer every due schedule (" +
                                        std::to_string(p.Next) + " of " +
                                        std::to_string(p.Expect.size()) + ")");
  // After a pass that did any work, an orphan may remain only if it is persistent or was refused.
  // A pass with nothing to do leaves orphans in place.
  if (!p.Nothing)
    for (auto& a : M.Appts)
      if (!a->Persistent && Expected(M, *a).empty())
        Expect(p.Refused.count(a->Obj) != 0,
               "an orphan appointment " + std::to_string(a->Serial) + " outlived a flush pass");
  p.Active = false;
}

void TWorld::FlushAbort(MServer& M) {
  M.Pass.Active = false;
  // A flush that raises inside the creation of a schedule fails the request, and the
  // server frees the schedule it had just made.
  MSched* s = FNewSched ? M.Find(FNewSched) : nullptr;
  // Still pending means the schedule was never filled, so its free is about to come. It is named
  // as the expected target, and FRollback keeps OnDestroySchedule from raising another exception
  // in the middle of it.
  if (s && s->Pending) {
    FFreeTarget = FNewSched;
    FRollback = true;
  }
}

} // namespace korva::model
