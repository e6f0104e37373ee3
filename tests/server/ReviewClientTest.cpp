// Client bases around the edges: what a held schedule saves, re-setting the same server,
// and the overridden receivers a subclass relies on when its server goes away.
#include "ServerTestUtil.h"

namespace korva::test {
namespace {

using ClientEdges = ServerTest;

/// Records the releases a subclass sees, in order, into a log that may outlive it.
class TReleaser : public TRecorder {
public:
  explicit TReleaser(host::TComponent* AOwner = nullptr) : TRecorder(AOwner) {}
  std::vector<std::string> Own;
  std::vector<std::string>* Log = &Own;
  void ReleaseSchedule(const std::string& SchedName, TDateTime SchedDate) override {
    Log->push_back("release " + SchedName);
    TRecorder::ReleaseSchedule(SchedName, SchedDate);
  }

protected:
  void RelSchedNotification(TKORVASched* Sched) override {
    Log->push_back("told " + Sched->SchedName());
    TRecorder::RelSchedNotification(Sched);
  }
};

TEST_F(ClientEdges, AHeldScheduleIsReturnedWithoutAskingTheServer) {
  // With a buffer of 0 every request the server sees offers the refused schedule again.
  int offers = 0;
  Server->OnFlush = [&](TObject*, TObject*, bool& FlushIt) {
    ++offers;
    FlushIt = false;
  };
  TRecorder r;
  r.SetServer(Server);
  r.RetrieveSchedule("Old", Day);
  r.ReleaseSchedule("Old", Day);
  Server->Cache()->SetCacheType(ctBuffer);
  Server->Cache()->SetBufferCount(0);
  TKORVASched* held = r.RetrieveSchedule("Room Ä", Day);
  const int before = offers;
  EXPECT_EQ(r.RetrieveSchedule("ROOM ä", Day), held);
  EXPECT_EQ(r.RetrieveSchedule("room Ä", Day + 0.75), held);
  EXPECT_EQ(offers, before) << "the server was asked again";
  EXPECT_EQ(r.ScheduleCount(), 1);
  r.SetServer(Server); // the same server: nothing is released
  EXPECT_EQ(r.ScheduleCount(), 1);
  EXPECT_FALSE(held->Unconnected());
  Server->OnFlush = nullptr;
  r.SetServer(nullptr);
}

TEST_F(ClientEdges, OverriddenReleasesRunInListOrderWhenTheServerGoes) {
  for (int way = 0; way < 2; ++way) {
    TReleaser r;
    r.SetServer(Server);
    for (const char* n : {"C", "A", "B"}) r.RetrieveSchedule(n, Day);
    if (way == 0) {
      r.SetServer(nullptr);
    } else {
      host::Free(Server);
      Server = host::New<TKORVAServer>(nullptr);
    }
    EXPECT_EQ(r.Own, (std::vector<std::string>{"release C", "told C", "release A", "told A",
                                               "release B", "told B"}))
        << way;
    EXPECT_EQ(r.ScheduleCount(), 0);
    EXPECT_EQ(r.Server(), nullptr);
  }
}

TEST_F(ClientEdges, AClientFreedWithFreeRunsItsOverriddenReleases) {
  std::vector<std::string> log;
  auto* r = host::New<TReleaser>(nullptr);
  r->Log = &log;
  r->SetServer(Server);
  TKORVASched* s = r->RetrieveSchedule("A", Day);
  Server->OnDestroySchedule = [&](TObject*, TKORVASched*) { log.push_back("destroyed"); };
  host::Free(r);
  EXPECT_EQ(log, (std::vector<std::string>{"release A", "told A"})) << "released, not freed";
  EXPECT_TRUE(s->Unconnected());
  EXPECT_EQ(Server->ConComponentCount(), 0);
  Server->OnDestroySchedule = nullptr;
}

TEST_F(ClientEdges, AReleaseOverrideThatKeepsItsScheduleStillLeavesNoTraceOnTheServer) {
  struct TKeeper : TRecorder {
    void ReleaseSchedule(const std::string&, TDateTime) override {}
  };
  auto* k = new TKeeper;
  k->SetServer(Server);
  TKORVASched* s = k->RetrieveSchedule("A", Day);
  k->SetServer(nullptr); // would loop for ever on the kept schedule
  EXPECT_EQ(k->ScheduleCount(), 0);
  EXPECT_EQ(s->ConComponentCount(), 0) << "the schedule would keep a client about to be freed";
  EXPECT_TRUE(s->Unconnected());
  delete k;
  Server->RefreshConnections(s);
}

TEST_F(ClientEdges, UpdateDesignerTellsTheOwningFormsDesignerOnlyWhileDesigning) {
  struct TCounter : host::TDesigner {
    int Told = 0;
    bool Raise = false;
    void Modified() override {
      ++Told;
      if (Raise) throw host::Exception("designer gone");
    }
  } designer;
  auto* form = host::New<host::TForm>(nullptr);
  auto* c = new TRecorder(form);
  c->UpdateDesigner();
  form->SetDesigner(&designer);
  c->UpdateDesigner();
  EXPECT_EQ(designer.Told, 0) << "not designing";
  form->SetDesigning(true);
  c->UpdateDesigner();
  EXPECT_EQ(designer.Told, 1);
  c->Updating();
  c->UpdateDesigner();
  EXPECT_EQ(designer.Told, 1) << "in an update";
  c->Updated();
  designer.Raise = true;
  EXPECT_NO_THROW(c->UpdateDesigner());
  EXPECT_EQ(designer.Told, 2);
  TRecorder unowned;
  unowned.SetDesigning(true);
  EXPECT_NO_THROW(unowned.UpdateDesigner());
  host::Free(form);
}

// A client's refresh handler frees another client of the same server (a view closing a
// second view). The fan-out goes on with the clients still listed; the freed one is not
// called. Each trigger reaches the server's client lists or a schedule's.
TEST_F(ClientEdges, AClientFreedByAnotherClientsRefreshIsNotCalled) {
  enum class TTrigger { Server, Schedule, DestroyAppt, DestroySchedule };
  for (TTrigger trigger :
       {TTrigger::Server, TTrigger::Schedule, TTrigger::DestroyAppt, TTrigger::DestroySchedule}) {
    SCOPED_TRACE(static_cast<int>(trigger));
    struct TCloser : TRecorder {
      TKORVAComponent* Victim = nullptr;
      void RefreshComponent() override {
        TRecorder::RefreshComponent();
        if (Victim) host::Free(Victim);
      }

    protected:
      void DestroyApptNotification(TKORVAAppt* A) override {
        TRecorder::DestroyApptNotification(A);
        if (Victim) host::Free(Victim);
      }
      void DestroySchedNotification(TKORVASched* S) override {
        TRecorder::DestroySchedNotification(S);
        if (Victim) host::Free(Victim);
      }
    };
    auto* closer = host::New<TCloser>();
    auto* victim = host::New<TRecorder>();
    closer->SetServer(Server);
    victim->SetServer(Server);
    TKORVASched* s = closer->RetrieveSchedule("Room A", Day);
    victim->RetrieveSchedule("Room A", Day);
    TKORVAAppt* a =
        Make("x" + std::to_string(static_cast<int>(trigger)), Day, 0.25, Day, 0.5, {"Room A"});
    closer->Victim = victim;

    switch (trigger) {
    case TTrigger::Server:
      Server->RefreshConnections(nullptr);
      break;
    case TTrigger::Schedule:
      Server->RefreshConnections(s);
      break;
    case TTrigger::DestroyAppt:
      host::Free(a);
      break;
    case TTrigger::DestroySchedule:
      host::Free(s);
      break;
    }
    EXPECT_EQ(closer->Victim, nullptr) << "the victim was never freed";
    EXPECT_EQ(Server->ConComponentCount(), 1);
    host::Free(closer);
  }
}

} // namespace
} // namespace korva::test
