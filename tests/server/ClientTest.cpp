// The notification protocol seen from the clients: attaching, holding and releasing
// schedules, and how many refreshes each change sends.
#include "ServerTestUtil.h"

namespace korva::test {
namespace {

using Clients = ServerTest;

TEST_F(Clients, OneRefreshPerAffectedScheduleAndStep) {
  TRecorder r, bystander;
  r.SetServer(Server);
  bystander.SetServer(Server);
  r.RetrieveSchedule("A", Day);
  r.RetrieveSchedule("B", Day);
  bystander.RetrieveSchedule("C", Day);
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0), {"A", "B"});
  r.Refreshes = bystander.Refreshes = 0;

  // Refreshes are counted per schedule, not per client: r holds both A and B, so one change
  // reaches it twice.
  a->SetDescription("changed"); // connected to both: two refreshes
  EXPECT_EQ(r.Refreshes, 2);

  // Moving it from B to C the way the grid does: remove, new range, add.
  r.Refreshes = 0;
  a->RemoveSchedule("B"); // disconnect from B
  EXPECT_EQ(r.Refreshes, 1);
  a->SetStartEnd(Day, At(11, 0), Day, At(12, 0)); // still on A
  EXPECT_EQ(r.Refreshes, 2);
  // r does not hold C, so its count stays at 2 and the bystander, which does, gets the refresh.
  // The whole move costs r two refreshes: one for leaving B and one for the new range on A.
  a->AddSchedule("C");
  EXPECT_EQ(r.Refreshes, 2);
  EXPECT_EQ(bystander.Refreshes, 1);

  // With no trigger, each client is refreshed once, however many schedules it holds. With a client
  // as the trigger, that client alone is refreshed; another kind of object, such as the server
  // itself, is refused with an error.
  Server->RefreshConnections(nullptr);
  EXPECT_EQ(r.Refreshes, 3);
  EXPECT_EQ(bystander.Refreshes, 2);
  Server->RefreshConnections(&r);
  EXPECT_EQ(r.Refreshes, 4);
  EXPECT_EQ(bystander.Refreshes, 2);
  EXPECT_EQ(ServerError([&] { Server->RefreshConnections(Server); }),
            "Invalid Trigger for RefreshControls");

  // Nothing while loading; one refresh at the end.
  Server->OnNeedAppts = [&](TObject*, TKORVASched*) {
    Server->RefreshConnections(nullptr);
    a->SetDescription("quiet");
  };
  r.Refreshes = 0;
  r.RetrieveSchedule("D", Day);
  EXPECT_EQ(r.Refreshes, 1);
}

TEST_F(Clients, ReservedCodesChangeNothing) {
  TRecorder r;
  r.SetServer(Server);
  TKORVASched* s = r.RetrieveSchedule("A", Day);
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0), {"A"});
  // Leaves a with an unposted change, so that a code wrongly treated as a post or a refresh would
  // show as a lost modified mark. The counter is reset afterwards because this change sends a
  // refresh of its own.
  a->SetDescription("pending");
  r.Refreshes = 0;
  for (auto code : {sncSchedLoadAppt, sncSchedUnloadAppt}) {
    Server->Notify(a, code);
    s->Notify(a, code);
    a->Notify(s, code);
    r.Notify(s, code);
  }
  EXPECT_TRUE(a->Modified());
  EXPECT_EQ(s->ApptCount(), 1);
  EXPECT_EQ(Server->ApptCount(), 1);
  EXPECT_EQ(r.ScheduleCount(), 1);
  EXPECT_EQ(r.Refreshes, 0);
}

TEST_F(Clients, ChangingTheServerReleasesEverythingOnTheOldOneFirst) {
  auto* other = host::New<TKORVAServer>(nullptr);
  TRecorder r;
  r.SetServer(Server);
  EXPECT_EQ(Server->ConComponentCount(), 1);
  EXPECT_EQ(Server->GetConComponent(0), &r);
  TKORVASched* a = r.RetrieveSchedule("A", Day);
  TKORVASched* b = r.RetrieveSchedule("B", Day);
  EXPECT_FALSE(a->Unconnected());
  // Moves the clock so that the release time, 500, differs from the time the schedules were
  // loaded.
  TestClock->Advance(500);
  std::vector<int> heldWhenAttached;
  // Changing servers lets go of a and b before r joins the other one. They stay with the old
  // server, marked as unheld since 500, and its cache decides from there.
  r.SetServer(other);
  EXPECT_EQ(Server->ConComponentCount(), 0);
  EXPECT_EQ(other->ConComponentCount(), 1);
  EXPECT_EQ(r.ScheduleCount(), 0);
  for (TKORVASched* s : {a, b}) {
    EXPECT_EQ(s->ConComponentCount(), 0);
    EXPECT_TRUE(s->Unconnected());
    EXPECT_EQ(s->UnconnectedSince(), 500u);
  }
  EXPECT_EQ(Server->ScheduleCount(), 2) << "released schedules stay loaded for the cache";
  r.SetServer(nullptr);
  host::Free(other);
}

TEST_F(Clients, RetrieveAndReleaseWithoutAServer) {
  TRecorder r;
  EXPECT_EQ(ServerError([&] { r.RetrieveSchedule("A", Day); }),
            "Could not retrieve schedule.  Server not assigned");
  r.ReleaseSchedule("A", Day); // not held: nothing, even without a server
  EXPECT_EQ(ServerError([&] { r.NotifyServer(nullptr, &r, sncRefresh); }),
            "Server notification failed.  Server not assigned");
  // The formats have defaults that can be read without a server.
  EXPECT_EQ(r.DateFormat(), "ddddd");
  EXPECT_EQ(r.TimeFormat(), "t");
  r.SetServer(Server);
  TKORVASched* s = r.RetrieveSchedule("A", Day);
  // Names are matched without regard to case, but the day must match too. The release by "a" below
  // therefore lets go of the schedule retrieved as "A".
  EXPECT_EQ(r.FindSchedule("a", Day), s);
  EXPECT_EQ(r.FindSchedule("A", Day + 1), nullptr);
  r.ReleaseSchedule("a", Day);
  EXPECT_EQ(r.ScheduleCount(), 0);
  EXPECT_EQ(s->ConComponentCount(), 0);
}

TEST_F(Clients, ClientsHearOfFreedAppointmentsAndSchedules) {
  TRecorder r;
  r.SetServer(Server);
  TKORVASched* s = r.RetrieveSchedule("A", Day);
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0), {"A"});
  // Freeing an appointment takes it off its schedule and tells the client that holds the schedule,
  // so nobody keeps a pointer to it.
  host::Free(a);
  EXPECT_EQ(r.DestroyedAppts.size(), 1u);
  EXPECT_EQ(s->ApptCount(), 0);
  TKORVASched* p = s;
  host::Free(p);
  // s is compared here as an address and must not be dereferenced, since the schedule is gone.
  EXPECT_EQ(r.DestroyedScheds, std::vector<TKORVASched*>{s});
  EXPECT_EQ(r.ScheduleCount(), 0) << "a freed schedule is released from its clients first";
  EXPECT_EQ(Server->ScheduleCount(), 0);
}

TEST_F(Clients, AClientFreedFirstLeavesItsServer) {
  auto* r = new TRecorder;
  r->SetServer(Server);
  TKORVASched* s = r->RetrieveSchedule("A", Day);
  // The client's own destructor has to do the detaching. It leaves the server and releases the
  // schedule, which is then marked as unheld and open to the cache like one released by hand.
  delete r; // the plain C++ way, without host::Free
  EXPECT_EQ(Server->ConComponentCount(), 0);
  EXPECT_EQ(s->ConComponentCount(), 0);
  EXPECT_TRUE(s->Unconnected());
}

} // namespace
} // namespace korva::test
