// A view whose handlers raise: the data server finishes what it was doing, so its lists
// stay consistent, and lets the exception out afterwards.
#include "ServerTestUtil.h"

#include <functional>

namespace korva::test {
namespace {

/// A recorder that raises from the handlers it is told to.
class TFaultyClient : public TRecorder {
public:
  // The base handler runs before the throw, so the recorder has noted the call even when the
  // exception follows.
  void RefreshComponent() override {
    TRecorder::RefreshComponent();
    if (RaiseOnRefresh) throw host::Exception("view failed");
  }
  bool RaiseOnRefresh = false;
  bool RaiseOnDestroy = false;

protected:
  void DestroyApptNotification(TKORVAAppt* Appt) override {
    TRecorder::DestroyApptNotification(Appt);
    if (RaiseOnDestroy) throw host::Exception("view failed");
  }
  void DestroySchedNotification(TKORVASched* Sched) override {
    TRecorder::DestroySchedNotification(Sched);
    if (RaiseOnDestroy) throw host::Exception("view failed");
  }
};

/// Schedules A and B of Day held by a faulty view (listed first) and a sound one, and an
/// appointment "a" shown in both; the server counts its creation and destroy events.
class FaultyClient : public ServerTest {
protected:
  // The event counters are hooked up before the fixture asks for its first schedule, so creations
  // and destructions can be compared at the end. Faulty is connected ahead of Sound: whatever
  // Sound hears after a raise shows that the server went on past the exception.
  FaultyClient() {
    Server->OnCreateAppt = [this](TObject*, TKORVAAppt*) { ++Created; };
    Server->OnDestroyAppt = [this](TObject*, TKORVAAppt*) { ++DestroyedAppts; };
    Server->OnCreateSchedule = [this](TObject*, TKORVASched*) { ++CreatedScheds; };
    Server->OnDestroySchedule = [this](TObject*, TKORVASched*) { ++DestroyedScheds; };
    Faulty.SetServer(Server);
    Sound.SetServer(Server);
    // Both views retrieve the same two schedules. The second pass assigns A and B again, and the
    // tests rely on these being the objects that both views hold.
    for (TRecorder* c : {static_cast<TRecorder*>(&Faulty), &Sound}) {
      A = c->RetrieveSchedule("A", Day);
      B = c->RetrieveSchedule("B", Day);
    }
    Appt = Make("a", Day, At(9, 0), Day, At(10, 0), {"A", "B"});
    Make("other", Day, At(11, 0), Day, At(12, 0), {"A"});
    // Drops what the setup itself posted and refreshed, so that each test counts only its own
    // effects.
    Posted.clear();
    Sound.Refreshes = 0;
  }
  // The server goes first: its destroy events count into this fixture.
  ~FaultyClient() override { FreeServer(); }
  /// Destroys the server, letting its events count.
  void FreeServer() {
    // host::Free leaves the pointer null, so when a test has freed the server already, the
    // destructor's call finds nothing to do.
    if (Server) host::Free(Server);
  }

  // Both views are members, destroyed only after the destructor's body, so they still exist while
  // the server is freed there and notifies them.
  TFaultyClient Faulty;
  TRecorder Sound;
  TKORVASched* A = nullptr;
  TKORVASched* B = nullptr;
  TKORVAAppt* Appt = nullptr;
  int Created = 0, DestroyedAppts = 0, CreatedScheds = 0, DestroyedScheds = 0;
};

// Raises from one handler at a time, because the refresh and the destroy notification interrupt
// the removal at different steps.
TEST_F(FaultyClient, FreeingAnAppointmentFinishesTheRemoval) {
  struct Case {
    const char* Name;
    bool Refresh, Destroy;
  } cases[] = {{"refresh raises", true, false}, {"destroy notification raises", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TKORVAAppt* a = Make(std::string("x") + c.Name, Day, At(9, 0), Day, At(10, 0), {"A", "B"});
    Sound.Refreshes = 0;
    Faulty.RaiseOnRefresh = c.Refresh;
    Faulty.RaiseOnDestroy = c.Destroy;
    // Free clears the pointer it is given, so a copy is passed and a keeps the old address for the
    // comparison below.
    TKORVAAppt* p = a;
    EXPECT_THROW(host::Free(p), host::Exception);
    // Lowered at once: a flag left up would make the next round's Make or the freeing of the
    // server raise as well.
    Faulty.RaiseOnRefresh = Faulty.RaiseOnDestroy = false;
    EXPECT_EQ(p, nullptr) << "freed all the same";
    EXPECT_EQ(Server->FindAppt(std::string("x") + c.Name), nullptr);
    // What remains is the fixture's own: "a" and "other" on A, only "a" on B.
    EXPECT_EQ(A->ApptCount(), 2);
    EXPECT_EQ(B->ApptCount(), 1);
    // Compares addresses only; the object behind a no longer exists and must not be dereferenced.
    EXPECT_EQ(Sound.DestroyedAppts.back(), a) << "every view hears of it";
    EXPECT_EQ(Sound.Refreshes, 2) << "every view shows the schedules without it";
  }
  // Freed here and not left to the destructor, so that the appointments still in memory are
  // counted before the comparison.
  FreeServer();
  EXPECT_EQ(DestroyedAppts, Created) << "one destroy event per appointment";
}

TEST_F(FaultyClient, DeletingAnAppointmentFinishesTheDisconnection) {
  // Leaves an unsaved edit behind. Without it, the checks that nothing is posted and nothing stays
  // modified would prove little.
  Appt->SetDescription("edited, not yet written");
  Sound.Refreshes = 0;
  Faulty.RaiseOnRefresh = true;
  EXPECT_THROW(Appt->Delete(), host::Exception);
  Faulty.RaiseOnRefresh = false;
  EXPECT_EQ(Deleted, std::vector<std::string>{"a"});
  EXPECT_EQ(Appt->ScheduleCount(), 0);
  EXPECT_EQ(Appt->ConnectionCount(), 0);
  EXPECT_EQ(A->ApptByID("a"), nullptr);
  EXPECT_EQ(B->ApptByID("a"), nullptr);
  EXPECT_EQ(Sound.Refreshes, 2);
  EXPECT_TRUE(Posted.empty()) << "a deleted appointment is not written back";
  EXPECT_FALSE(Appt->Modified()) << "nor later";
  EXPECT_EQ(Server->FindAppt("a"), Appt) << "the object stays as an orphan";
}

// Each case runs one operation on a fresh appointment on A and B while the faulty view raises,
// then compares names, connections and posting with the row. For example, AssignSchedules with "C"
// must end with the single name C, one connection and one post.
TEST_F(FaultyClient, NameAndRangeChangesFinishTheirStepsBeforeTheExceptionPasses) {
  struct Case {
    const char* Name;
    std::function<void(TKORVAAppt*)> Op;
    std::vector<std::string> Names; // afterwards
    int Connections;
    bool Posted;
  } cases[] = {
      {"RemoveSchedule", [](TKORVAAppt* a) { a->RemoveSchedule("A"); }, {"B"}, 1, true},
      {"AddSchedule", [](TKORVAAppt* a) { a->AddSchedule("C"); }, {"A", "B", "C"}, 3, true},
      {"ClearSchedules", [](TKORVAAppt* a) { a->ClearSchedules(); }, {}, 0, true},
      {"AssignSchedules", [](TKORVAAppt* a) { a->AssignSchedules({"C"}); }, {"C"}, 1, true},
      // Moved to the next day: off A and B, still modified for the next post.
      {"SetStartEnd",
       [](TKORVAAppt* a) { a->SetStartEnd(Day + 1, At(9, 0), Day + 1, At(10, 0)); },
       {"A", "B"},
       0,
       false},
  };
  // Schedule C has to be in memory beforehand in both views: AddSchedule can reach three
  // connections only if there is a C to connect to.
  TKORVASched* c = Faulty.RetrieveSchedule("C", Day);
  Sound.RetrieveSchedule("C", Day);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TKORVAAppt* a = Make(std::string("y") + k.Name, Day, At(9, 0), Day, At(10, 0), {"A", "B"});
    // Making the appointment may post and refresh too, so the counts start over just before the
    // operation.
    Posted.clear();
    Sound.Refreshes = 0;
    Faulty.RaiseOnRefresh = true;
    EXPECT_THROW(k.Op(a), host::Exception);
    Faulty.RaiseOnRefresh = false;
    std::vector<std::string> names;
    for (int i = 0; i < a->ScheduleCount(); ++i) names.push_back(a->GetSchedule(i));
    EXPECT_EQ(names, k.Names);
    EXPECT_EQ(a->ConnectionCount(), k.Connections);
    // The name list alone does not decide where the appointment is shown. After SetStartEnd it
    // still names A and B, but its start is Day + 1, so none of these schedules of Day may hold
    // it.
    for (TKORVASched* s : {A, B, c}) {
      const bool shown = a->IndexOfSchedule(s->SchedName()) >= 0 && a->StartDate() == Day;
      EXPECT_EQ(s->ApptByID(a->ID()) != nullptr, shown) << s->SchedName();
    }
    EXPECT_EQ(Posted.size(), k.Posted ? 1u : 0u);
    // Posting clears the modified mark, so exactly one of the two holds: either the change was
    // written, or it is still waiting.
    EXPECT_EQ(a->Modified(), !k.Posted);
    EXPECT_GE(Sound.Refreshes, 1) << "the sound view is refreshed too";
    // Takes the appointment off the shared schedules, so that it does not carry over into the next
    // case.
    host::Free(a);
  }
}

// Here the destroy notification of a schedule raises. The schedule must still leave the server and
// the other view, and its appointment must survive.
TEST_F(FaultyClient, FreeingAScheduleFinishesTheRemoval) {
  Faulty.RaiseOnDestroy = true;
  TKORVASched* p = A;
  EXPECT_THROW(host::Free(p), host::Exception);
  Faulty.RaiseOnDestroy = false;
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(Server->FindSchedule("A", Day), nullptr);
  EXPECT_EQ(Server->ScheduleCount(), 1);
  EXPECT_EQ(Sound.DestroyedScheds, std::vector<TKORVASched*>{A});
  EXPECT_EQ(Sound.FindSchedule("A", Day), nullptr);
  // The appointment was on A and B; only the connection to B is left.
  EXPECT_EQ(Appt->ConnectionCount(), 1);
  FreeServer();
  EXPECT_EQ(DestroyedScheds, CreatedScheds) << "one destroy event per schedule";
}

} // namespace
} // namespace korva::test
