// A randomised model test of the data server: a world of servers, recording clients and
// an application that answers the server's events from a small storage, driven by a
// seeded random sequence of operations and checked after every one of them against a
// reference model of what the server must hold, post and tell its clients.
#pragma once

#include "host/datetime/Clock.h"
#include "server/KORVAControl.h"
#include "server/KORVAServer.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korva::model {

class TWorld;
struct MServer;
struct MClient;

/// The first broken rule of a run: what was expected, with the recent operations.
class TModelFailure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// Raised on purpose by the application's handlers; the operation that raised the
/// event must let it pass.
class TAppAbort : public std::runtime_error {
public:
  TAppAbort() : std::runtime_error("application handler refused") {}
};

/// What the world does with a client, whichever client base it derives from.
class IModelClient {
public:
  virtual ~IModelClient() = default;
  virtual TKORVAServer* Server() const = 0;
  virtual void SetServer(TKORVAServer* Value) = 0;
  virtual int ScheduleCount() const = 0;
  virtual TKORVASched* GetSchedule(int Index) const = 0;
  virtual TKORVASched* FindSchedule(const std::string& Name, TDateTime Date) const = 0;
  virtual TKORVASched* RetrieveSchedule(const std::string& Name, TDateTime Date) = 0;
  virtual void ReleaseSchedule(const std::string& Name, TDateTime Date) = 0;
  virtual void ReleaseSchedules() = 0;
  /// The client as the server and its schedules list it, and as they talk to it.
  virtual TObject* Self() = 0;
  virtual TKORVAClient* Client() = 0;
  /// Frees the client (it leaves its server first).
  virtual void Destroy() = 0;
};

/// A client (Base: TKORVAComponent or TKORVAControl) that reports every notification to
/// the world before it acts on it, and reads its schedules again when refreshed, as a
/// view does.
template <typename Base> class TRecording : public Base, public IModelClient {
public:
  TRecording(TWorld& World, MClient& Model) : Base(nullptr), FWorld(World), FModel(Model) {}
  void Notify(TObject* Sender, TKORVAServNotifyCode Code) override;
  TKORVAServer* Server() const override { return Base::Server(); }
  void SetServer(TKORVAServer* Value) override { Base::SetServer(Value); }
  int ScheduleCount() const override { return Base::ScheduleCount(); }
  TKORVASched* GetSchedule(int Index) const override { return Base::GetSchedule(Index); }
  TKORVASched* FindSchedule(const std::string& Name, TDateTime Date) const override {
    return Base::FindSchedule(Name, Date);
  }
  TKORVASched* RetrieveSchedule(const std::string& Name, TDateTime Date) override {
    return Base::RetrieveSchedule(Name, Date);
  }
  void ReleaseSchedule(const std::string& Name, TDateTime Date) override {
    Base::ReleaseSchedule(Name, Date);
  }
  void ReleaseSchedules() override { Base::ReleaseSchedules(); }
  TObject* Self() override { return this; }
  TKORVAClient* Client() override { return this; }
  void Destroy() override {
    Base* self = this;
    host::Free(self);
  }

protected:
  void ClientRefresh() override;

private:
  TWorld& FWorld;
  MClient& FModel;
};

/// A server whose flush passes are predicted before they run and judged after.
class TModelServer : public TKORVAServer {
public:
  TModelServer(TWorld& World, MServer& Model);
  void Flush(bool Forced) override;
  void Notify(TObject* Sender, TKORVAServNotifyCode Code) override;

private:
  TWorld& FWorld;
  MServer& FModel;
};

// ----- the reference model ------------------------------------------------------------

/// What an appointment must hold.
struct MAppt {
  TKORVAAppt* Obj = nullptr;
  int Serial = 0;
  std::string ID;
  std::vector<std::string> Names;                                // as given, in order
  std::vector<std::string> Folded;                               // distinct folded names
  double StartDate = 0, StartTime = 0, EndDate = 0, EndTime = 0; // as stored
  bool Modified = false;
  bool Persistent = false;
  std::string Desc;
  bool Alarm = false;
  int Advance = 0;
  TColor Color = clDefault;
  TColor BarColor = clDefault;
  int StartDay() const;
  int EndDay() const;
};

/// What a loaded schedule must hold.
struct MSched {
  TKORVASched* Obj = nullptr;
  int Serial = 0;
  std::string Name;
  std::string Folded;
  int Day = 0;
  std::vector<MClient*> Clients; // in the order they requested it
  bool Persistent = false;
  bool Unconnected = false;
  std::uint32_t Since = 0;
  bool Pending = false; // created; its appointments in memory do not connect before it returns
  bool Dying = false;   // its destructor runs
};

/// One appointment as the application's storage keeps it.
struct MRecord {
  long long Seq = 0; // when first stored: the application reads its storage in this order
  std::vector<std::string> Names;
  double StartDate = 0, StartTime = 0, EndDate = 0, EndTime = 0;
  std::string Desc;
};

/// One flush pass: the schedules it must offer, in order, and what the application did.
struct MPass {
  bool Active = false;
  bool Forced = false;
  bool Nothing = false; // ctNone unforced: nothing may be offered
  std::vector<TKORVASched*> Expect;
  std::size_t Next = 0;
  std::unordered_set<TObject*> Refused;
  TObject* Accepted = nullptr;
};

/// What a server must hold, in its list orders, and the application's view of it.
struct MServer {
  TModelServer* Obj = nullptr;
  int Number = 0;
  std::vector<std::unique_ptr<MAppt>> Appts;   // in the server's list order
  std::vector<std::unique_ptr<MSched>> Scheds; // likewise
  std::unordered_map<const TKORVAAppt*, MAppt*> ApptIndex;
  std::unordered_map<const TKORVASched*, MSched*> SchedIndex;
  std::map<std::pair<std::string, int>, MSched*> SchedByKey; // folded name, day
  std::vector<MClient*> Clients;
  std::map<std::string, MRecord> Storage;
  long long NextSeq = 0;
  /// The records in the order first stored (generated IDs differ from run to run, so the
  /// key order would not reproduce a seed).
  std::vector<std::pair<std::string, MRecord>> Records() const;
  bool AlwaysPost = false;
  TKORVAServerCacheType CacheType = ctTimed;
  int Delay = 30000;
  int Buffer = 7;
  bool TimerOn = true;
  int TimerInterval = 30000;
  int RefusePercent = 0;
  MPass Pass;
  int Passes = 0;    // outer flush passes run during the current operation
  int ExpPasses = 0; // and expected

  MAppt* Find(const TKORVAAppt* A);
  MSched* Find(const TKORVASched* S);
  MSched* FindSched(const std::string& Name, int Day);
  MAppt* FindID(const std::string& ID);
  MAppt& AddAppt(TKORVAAppt* A);
  void RemoveAppt(const TKORVAAppt* A);
  MSched& AddSched(TKORVASched* S, const std::string& Name, int Day);
  void RemoveSched(const TKORVASched* S);
  static std::pair<std::string, int> Key(const std::string& Folded, int Day);
};

/// What a client must hold and what it must be told during the current operation.
struct MClient {
  IModelClient* Obj = nullptr;
  bool Control = false; // a TKORVAControl, else a TKORVAComponent
  int Number = 0;
  MServer* Server = nullptr;
  int Refreshes = 0, ExpRefreshes = 0;
  int DestroyAppts = 0, ExpDestroyAppts = 0;
  int DestroyScheds = 0, ExpDestroyScheds = 0;
  int Requests = 0, ExpRequests = 0;
  int Releases = 0, ExpReleases = 0;
};

/// Settings of one run.
struct TRunSettings {
  std::uint32_t Seed = 1;
  long long Operations = 3200;
  bool Trace = false; // print every operation to stderr
};

/// The world of one run.
class TWorld {
public:
  explicit TWorld(const TRunSettings& Settings);
  ~TWorld();

  /// Runs the operations, checking after each, then destroys everything and checks that.
  /// Raises TModelFailure at the first broken rule.
  void Run();
  long long OpsDone() const { return FOpIndex; }

  // Called by the recording clients and the model server.
  void ClientNotify(MClient& C, TObject* Sender, TKORVAServNotifyCode Code);
  void ClientRefresh(MClient& C);
  /// A view's handler (its refresh, its destroy notifications) may raise TAppAbort now:
  /// the operation must still be done in full, the exception passing on afterwards.
  void ViewMayRaise();
  void FlushBegin(MServer& M, bool Forced);
  void FlushEnd(MServer& M);
  void FlushAbort(MServer& M);
  void ServerNotify(MServer& M, TObject* Sender, TKORVAServNotifyCode Code);

private:
  [[noreturn]] void Fail(const std::string& What);
  void Expect(bool Cond, const char* What);
  void Expect(bool Cond, const std::string& What);

  // Random helpers.
  int Rand(int N); // 0 .. N-1
  bool Chance(int Percent);
  std::string RandomName();
  int RandomDay();
  double RandomTime();

  // World building.
  MServer& CreateServer(int Slot);
  void DestroyServer(int Slot);
  void AttachHandlers(MServer& M);
  MClient& CreateClient();
  void DestroyClient(std::size_t Index);

  // The model's derived facts.
  std::vector<MSched*> Expected(MServer& M, const MAppt& A);
  void ExpectRefresh(MSched& S);
  void ApplyNames(MAppt& A, std::vector<std::string> Names);
  void ExpectPost(MServer& M, MAppt& A);
  void ClientsChanged(MSched& S);

  // The model mirrors of the appointment operations outside loading and refreshing.
  bool ModelSetStartEnd(MServer& M, MAppt& A, double SD, double ST, double ED, double ET);
  void ModelAddSchedule(MServer& M, MAppt& A, const std::string& Name);
  void ModelRemoveSchedule(MServer& M, MAppt& A, const std::string& Name);
  void ModelAssignSchedules(MServer& M, MAppt& A, const std::vector<std::string>& Names);
  void ModelWriter(MServer& M, MAppt& A, bool Changed);
  // Storage loads inside loading and refreshing: nothing is marked or posted.
  void LoadRecord(MServer& M, MAppt& A, const MRecord& R);

  // Handlers of the application.
  void OnNeedAppts(MServer& M, TKORVASched* S);
  void LoadAnother(MServer& M, TKORVASched* Outer);
  void OnPostAppt(MServer& M, TKORVAAppt* A);
  void OnDeleteAppt(MServer& M, TKORVAAppt* A);
  void OnRefreshAppt(MServer& M, TKORVAAppt* A);
  void OnRefreshSched(MServer& M, TKORVASched* S);
  void OnRefreshAll(MServer& M);
  void OnFlush(MServer& M, TObject* Obj, bool& FlushIt);
  void OnCreateAppt(MServer& M, TKORVAAppt* A);
  void OnDestroyAppt(MServer& M, TKORVAAppt* A);
  void OnCreateSchedule(MServer& M, TKORVASched* S);
  void OnDestroySchedule(MServer& M, TKORVASched* S);

  // One random operation.
  void Step();
  void BeginOp(const std::string& Name);
  void EndOp();
  MServer* RandomServer();
  MAppt* RandomAppt(MServer& M);
  MSched* RandomSched(MServer& M);
  MClient* RandomClient();

  void OpRequest();
  void OpServerRequest();
  void OpRelease();
  void OpReleaseAll();
  void OpSetServer();
  void OpClientLifecycle();
  void OpCreateAppt();
  void OpSetStartEnd();
  void OpNames();
  void OpWriters();
  void OpPost();
  void OpDelete();
  void OpRefresh();
  void OpFreeAppt();
  void OpFreeSched();
  void OpFlush();
  void OpCacheSettings();
  void OpClock();
  void OpPersistent();
  void OpAssign();
  void OpQueries();
  void OpReplaceServer();

  // The checker.
  void CheckAll();
  void CheckServer(MServer& M);
  void CheckClientLists(const std::vector<MClient*>& Clients, int Controls, int Components,
                        const std::function<TObject*(int)>& Control,
                        const std::function<TObject*(int)>& Component,
                        const std::function<std::string()>& What);
  void CheckCounts();

  TRunSettings FSettings;
  std::mt19937 FRandom;
  host::TTestClockScope FClock;
  std::vector<std::unique_ptr<MServer>> FServers; // null slot: no server
  std::vector<std::unique_ptr<MClient>> FClients;
  int FNextSerial = 1;
  int FNextClient = 1;
  int FNextID = 1;
  long long FOpIndex = 0;
  std::string FOpName;
  std::deque<std::string> FRecent;
  std::string FFailure;

  // Expectations of the current operation.
  std::vector<TKORVAAppt*> FPosts, FExpPosts;
  bool FPostsUnordered = false;
  std::vector<TKORVAAppt*> FDeletes, FExpDeletes;

  // Context of the operation running, for the handlers.
  enum class TCtx {
    None,
    RefreshAppts,
    RefreshOrphans,
    RefreshOne,
    RefreshSched,
    RefreshAll,
    Destroy
  };
  TCtx FCtx = TCtx::None;
  std::vector<TKORVAAppt*> FRefreshed; // OnRefreshAppt calls of the operation
  struct TPendingRequest {
    bool Active = false;
    std::string Name;
    int Day = 0;
  } FRequest;
  TObject* FFreeTarget = nullptr;   // the object freed directly by this operation
  TKORVASched* FNewSched = nullptr; // the schedule this operation's request created
  bool FRollback = false;           // the server takes FNewSched back: its request failed
  bool FMayAbort = false;           // handlers may raise TAppAbort
  bool FFlushMayAbort = false;      // OnFlush may raise TAppAbort (flushes the operation runs)
  bool FAborted = false;            // and one did
  bool FNestedLoad = false;         // OnNeedAppts is loading another schedule (LoadAnother)
  bool FViewsMayRaise = false;      // views' handlers may raise TAppAbort (ViewMayRaise)
  bool FViewRaised = false;         // and one did
  std::vector<TObject*> FDestroyOrder, FExpDestroyOrder; // server destruction
  std::unordered_map<const void*, int> FDying; // objects whose destructor runs now: serial
};

/// Runs one seed and returns "" or the failure, with the command that reproduces it.
std::string RunSeed(const TRunSettings& Settings);

} // namespace korva::model
