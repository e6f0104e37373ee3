// The server: keys, finding and creating schedules and appointments, storage events, the
// worked road of one request, destruction.
#include "ServerTestUtil.h"

#include "host/datetime/DateTime.h"

#include <functional>
#include <regex>
#include <set>

namespace korva::test {
namespace {

using Registry = ServerTest;

// Drives TKORVAServer through its calls and events, from forming a schedule key to freeing the
// server. Except for the first test, each runs on the fixture's own server, whose clock starts at
// noon of day 45306 and whose post events gather in Posted. The main path starts with a client
// asking for a schedule: the server finds it or creates it, then raises OnNeedAppts, where the
// handler fills in appointments while Loading is set. Other tests vary that path with nested
// loads, handlers that throw, single refreshes and destruction. They check the same outcome: flags
// cleared, views refreshed after the handler, and nothing posted for data that came from storage.
TEST(ServerUnit, KeysVersionAndEndOfMonth) {
  // The key is the name followed by the whole day number, so the time part .75 is dropped, not
  // rounded up to 401.
  EXPECT_EQ(TKORVAServer::GetScheduleID("Room A", 400.75), "Room A400");
  int ma, mi, re;
  TKORVAServer::Ver(ma, mi, re);
  EXPECT_EQ((std::vector<int>{ma, mi, re}), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(TKORVAServer::VerStr(), "1.2.0");
  EXPECT_EQ(EndOfMonth(host::EncodeDate(2024, 2, 10)), host::EncodeDate(2024, 2, 29));
  // Noon on December 31 gives the same date back: the time part is dropped and the step past
  // December does not spill into the next year.
  EXPECT_EQ(EndOfMonth(host::EncodeDate(2023, 12, 31) + 0.5), host::EncodeDate(2023, 12, 31));
  EXPECT_EQ(EndOfMonth(host::EncodeDate(2023, 4, 1)), host::EncodeDate(2023, 4, 30));
  // The last month of the calendar: no first of a following month is needed.
  EXPECT_EQ(EndOfMonth(host::EncodeDate(9999, 12, 5)), host::EncodeDate(9999, 12, 31));
}

TEST_F(Registry, GeneratedIDsAreTheDateTimeAndFiveLettersAToY) {
  // The pattern takes a point or a comma, since the decimal separator may vary. The number before
  // the letters is the same for every ID here, so only the five letters can tell the 200 IDs
  // apart.
  const std::regex form(R"(45306[.,]5[A-Y]{5})"); // the test clock stands at 45306.5
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    TKORVAAppt* a = nullptr;
    bool isNew = false;
    // An empty ID asks the server to make one up, so this call creates an appointment each time
    // round.
    Server->RequestAppt("", a, isNew);
    EXPECT_TRUE(isNew);
    EXPECT_TRUE(std::regex_match(a->ID(), form)) << a->ID();
    seen.insert(a->ID());
  }
  EXPECT_EQ(seen.size(), 200u) << "generated IDs are never reused within a server";
  EXPECT_EQ(Server->ApptCount(), 200);
}

TEST_F(Registry, RequestApptFindsDbNewApptRefuses) {
  TKORVAAppt* a = Server->dbNewAppt("Ärger");
  TKORVAAppt* found = nullptr;
  // Starts as true so that the false expected below proves the call wrote it.
  bool isNew = true;
  // Both letters differ in case, including the non-ASCII first one, so the lookup has to fold more
  // than A to Z.
  Server->RequestAppt("äRGER", found, isNew);
  EXPECT_EQ(found, a);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(ServerError([&] { Server->dbNewAppt("ärger"); }),
            "Could not create new appointment. Appointment with given ID already exists");
  EXPECT_EQ(Server->ApptCount(), 1);
  int created = 0;
  // The handler looks the new appointment up by ID, so it must be in the list before the event is
  // raised. Schedules work the other way round: OnCreateSchedule comes before the listing.
  Server->OnCreateAppt = [&](TObject*, TKORVAAppt* x) {
    ++created;
    EXPECT_EQ(Server->FindAppt(x->ID()), x) << "created after it is listed";
  };
  Server->dbNewAppt("b");
  EXPECT_EQ(created, 1);
}

TEST_F(Registry, SchedulesAreFoundByNameAndDayWithoutRegardToCase) {
  TRecorder one, two;
  one.SetServer(Server);
  two.SetServer(Server);
  int needs = 0;
  Server->OnNeedAppts = [&](TObject*, TKORVASched*) { ++needs; };
  bool isNew = false;
  TKORVASched* s = Server->RequestSchedule(&one, "Room A", Day, isNew);
  EXPECT_TRUE(isNew);
  // Day + 0.9 is still the same day, so the second client gets the existing schedule and
  // OnNeedAppts is not raised again.
  EXPECT_EQ(Server->RequestSchedule(&two, "ROOM A", Day + 0.9, isNew), s);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(needs, 1);
  EXPECT_EQ(s->ConComponentCount(), 2);
  EXPECT_EQ(Server->FindSchedule("room a", Day), s);
  EXPECT_EQ(Server->FindSchedule("Room A", Day + 1), nullptr);
  // "Room 1" on day 12345 and "Room 11" on day 2345 share the key "Room 112345" but are
  // different schedules.
  TKORVASched* r1 = Server->RequestSchedule(nullptr, "Room 1", 12345, isNew);
  // A null client connects nobody, yet the schedule is created and listed all the same.
  TKORVASched* r11 = Server->RequestSchedule(nullptr, "Room 11", 2345, isNew);
  EXPECT_TRUE(isNew);
  EXPECT_NE(r1, r11);
  EXPECT_EQ(Server->FindSchedule("Room 11", 2345), r11);
  EXPECT_EQ(Server->ScheduleCount(), 3);
  EXPECT_EQ(Server->GetSchedule(2), r11) << "list order kept";

  // Releasing disconnects only the client given; the second one keeps its connection.
  Server->ReleaseSchedule(&one, "Room A", Day);
  EXPECT_EQ(s->ConComponentCount(), 1);
  Server->ReleaseSchedule(&one, "Nowhere", Day); // unknown: nothing
  Server->ReleaseSchedule(nullptr, "Room A", Day);
  EXPECT_EQ(s->ConComponentCount(), 1);
}

TEST_F(Registry, WorkedRoadOfOneRequest) {
  // The storage: two appointments of Room A on the day and one of Room B.
  struct Stored {
    std::string ID, Room, Text;
    double From, To;
  };
  const std::vector<Stored> storage = {{"s1", "Room A", "Standup", At(9, 0), At(9, 15)},
                                       {"s2", "Room A", "Review", At(14, 0), At(15, 30)},
                                       {"s3", "Room B", "Other", At(9, 0), At(10, 0)}};
  std::vector<std::string> events;
  Server->OnCreateSchedule = [&](TObject*, TKORVASched* S) {
    events.push_back("create " + S->SchedName());
    EXPECT_EQ(Server->ScheduleCount(), 0) << "raised before the schedule is listed";
  };
  Server->OnNeedAppts = [&](TObject* Sender, TKORVASched* S) {
    events.push_back("need");
    EXPECT_EQ(Sender, Server);
    EXPECT_TRUE(Server->Loading());
    for (const Stored& st : storage) {
      // Rows of other rooms are skipped by name without regard to case. The day is not compared,
      // as all the rows belong to the one day asked for.
      if (!host::SameText(st.Room, S->SchedName())) continue;
      TKORVAAppt* a = nullptr;
      bool isNew = false;
      Server->RequestAppt(st.ID, a, isNew);
      // An appointment the server already holds is left as it is; only a new one is filled from
      // the row.
      if (!isNew) continue;
      a->SetStartEnd(S->SchedDate(), st.From, S->SchedDate(), st.To);
      a->SetDescription(st.Text);
      // This is the step that connects the appointment to the schedule being loaded, which gives
      // the single connection checked below.
      a->AddSchedule(S->SchedName());
    }
  };
  TRecorder grid;
  grid.SetServer(Server);
  // One call runs the whole road: the schedule is created, the handler above fills it, and the
  // grid is refreshed before the call returns.
  TKORVASched* s = grid.RetrieveSchedule("Room A", Day);
  EXPECT_EQ(events, (std::vector<std::string>{"create Room A", "need"}));
  EXPECT_FALSE(Server->Loading());
  ASSERT_EQ(s->ApptCount(), 2);
  EXPECT_EQ(s->GetAppt(0)->Description(), "Standup");
  EXPECT_EQ(s->GetAppt(1)->ID(), "s2");
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(s->GetAppt(i)->Modified());
    EXPECT_EQ(s->GetAppt(i)->ConnectionCount(), 1);
  }
  EXPECT_TRUE(Posted.empty()) << "nothing is posted while loading";
  EXPECT_EQ(grid.Refreshes, 1) << "one refresh after all appointments are in";
  EXPECT_EQ(grid.ScheduleCount(), 1);
  EXPECT_EQ(grid.GetSchedule(0), s);
  EXPECT_EQ(grid.RetrieveSchedule("room a", Day), s) << "held: the server is not asked";
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(Registry, ANeedApptsHandlerThatRaisesStillClearsLoadingAndRefreshes) {
  TRecorder r;
  r.SetServer(Server);
  Server->OnNeedAppts = [&](TObject*, TKORVASched* S) {
    Make("half", Day, At(9, 0), Day, At(10, 0), {S->SchedName()});
    throw host::Exception("storage offline");
  };
  // The exception reaches the caller, so the server has to clear the flag and refresh the clients
  // while it passes through.
  EXPECT_THROW(r.RetrieveSchedule("A", Day), host::Exception);
  EXPECT_FALSE(Server->Loading());
  EXPECT_EQ(r.Refreshes, 1);
  TKORVASched* s = Server->FindSchedule("A", Day);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ApptCount(), 1) << "what was added stays";
}

TEST_F(Registry, NestedLoadsAndRefreshesStayQuietUntilTheOutermostHandlerReturns) {
  // Each case runs an outer handler that starts an inner operation of the same kind and
  // then fills an appointment of its own; nothing may be marked modified or posted, and
  // the views hear once per schedule, after the outer handler.
  TKORVAAppt* held = Make("held", Day, At(8, 0), Day, At(9, 0), {"A"});
  Make("other", Day, At(10, 0), Day, At(11, 0), {"A"});
  TRecorder r;
  r.SetServer(Server);
  bool quietAfterInner = false;
  // Starting at -1 means the 0 expected later can only come from a run of fill.
  int refreshesInside = -1, loads = 0;
  auto fill = [&](const std::string& Sched) {
    // Read after the inner operation has returned. If that operation cleared the flag on its way
    // out, the edits below would count as the user's own and be marked modified.
    quietAfterInner = Server->Loading() || Server->Refreshing();
    TKORVAAppt* a = nullptr;
    bool isNew = false;
    Server->RequestAppt("late" + Sched, a, isNew);
    a->SetStartEnd(Day, At(12, 0), Day, At(13, 0));
    a->AddSchedule(Sched);
    // The counter makes the text differ on each run, so the second case also brings a real change.
    held->SetDescription("from storage " + std::to_string(++loads));
    refreshesInside = r.Refreshes;
  };
  Server->OnNeedAppts = [&](TObject*, TKORVASched* S) {
    // The inner load of B raises this same event; returning here leaves B empty and ends the
    // recursion.
    if (S->SchedName() != "A") return;
    r.RetrieveSchedule("B", Day); // loads B inside the load of A
    fill("A");
  };
  Server->OnRefreshSched = [&](TObject*, TKORVASched* S) {
    for (int i = 0; i < S->ApptCount(); ++i) S->GetAppt(i)->Refresh();
    fill(S->SchedName());
  };
  struct Case {
    const char* Name;
    std::function<void()> Run;
    int Refreshes; // closing refreshes of the views
  } cases[] = {
      {"NeedAppts in OnNeedAppts", [&] { r.RetrieveSchedule("A", Day); }, 2},
      {"dbRefreshAppt in OnRefreshSched", [&] { Server->FindSchedule("A", Day)->Refresh(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Drops the posts that Make caused while setting up, and those of an earlier case.
    Posted.clear();
    r.Refreshes = 0;
    c.Run();
    EXPECT_TRUE(quietAfterInner) << "the inner operation left the flags to the outer one";
    EXPECT_EQ(refreshesInside, 0) << "no refresh inside the outer handler";
    EXPECT_FALSE(Server->Loading());
    EXPECT_FALSE(Server->Refreshing());
    EXPECT_TRUE(Posted.empty());
    EXPECT_FALSE(held->Modified());
    EXPECT_FALSE(Server->FindAppt("lateA")->Modified());
    EXPECT_EQ(r.Refreshes, c.Refreshes);
  }
}

TEST_F(Registry, PostingFollowsModifiedOrAlwaysPost) {
  TKORVAAppt* a = Server->dbNewAppt("a");
  // A new appointment is not modified, so posting it raises no event until AlwaysPost is set;
  // after that each call raises one.
  Server->dbPostAppt(a);
  EXPECT_TRUE(Posted.empty());
  Server->SetAlwaysPost(true);
  Server->dbPostAppt(a);
  Server->dbPostAppt(a);
  EXPECT_EQ(Posted.size(), 2u);
  Server->dbPostAppt(nullptr);
  Server->dbDeleteAppt(nullptr);
  Server->dbRefreshAppt(nullptr);
  EXPECT_EQ(Posted.size(), 2u);
}

TEST_F(Registry, RefreshingOneAppointmentReloadsItQuietly) {
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0), {"A"});
  TRecorder r;
  r.SetServer(Server);
  r.RetrieveSchedule("A", Day);
  r.Refreshes = 0;
  a->SetDescription("local edit");
  ASSERT_TRUE(a->Modified());
  // Discards the refreshes caused by the local edit, so that only those of Refresh are counted.
  r.Refreshes = 0;
  Server->OnRefreshAppt = [&](TObject*, TKORVAAppt* x) {
    EXPECT_TRUE(Server->Refreshing());
    // The modified mark is already gone when the handler runs, so the local edit gives way to what
    // storage holds.
    EXPECT_FALSE(x->Modified());
    x->SetDescription("from storage");
    x->AddSchedule("B");
  };
  a->Refresh();
  EXPECT_FALSE(a->Modified());
  EXPECT_EQ(a->Description(), "from storage");
  EXPECT_EQ(r.Refreshes, 1);
  EXPECT_EQ(Posted.size(), 1u) << "only the post of Make";
  Server->OnRefreshAppt = [](TObject*, TKORVAAppt*) { throw host::Exception("x"); };
  EXPECT_THROW(a->Refresh(), host::Exception);
  EXPECT_FALSE(Server->Refreshing());
  // The failed refresh still notifies the client, taking the count from 1 to 2.
  EXPECT_EQ(r.Refreshes, 2);
}

TEST_F(Registry, DestroyingRaisesScheduleThenAppointmentEventsAndDetachesClients) {
  // A reference, not a copy: Free must null the fixture's own pointer, or ~ServerTest would free
  // the server a second time.
  TKORVAServer*& server = Server;
  TRecorder r;
  r.SetServer(server);
  r.RetrieveSchedule("A", Day);
  r.RetrieveSchedule("B", Day);
  TKORVAAppt* a = server->dbNewAppt("a");
  a->SetStartEnd(Day, At(9, 0), Day, At(10, 0));
  a->AddSchedule("A");
  server->dbNewAppt("b");
  std::vector<std::string> events;
  server->OnDestroySchedule = [&](TObject*, TKORVASched* s) {
    events.push_back("sched " + s->SchedName());
  };
  server->OnDestroyAppt = [&](TObject*, TKORVAAppt* x) { events.push_back("appt " + x->ID()); };
  host::Free(server); // the fixture sees the null
  // Each group comes in creation order, and "b" is reported although it belongs to no schedule.
  EXPECT_EQ(events, (std::vector<std::string>{"sched A", "sched B", "appt a", "appt b"}));
  // The recorder outlives the server, so it must not keep a pointer to it.
  EXPECT_EQ(r.Server(), nullptr);
  EXPECT_EQ(r.ScheduleCount(), 0);
}

} // namespace
} // namespace korva::test
