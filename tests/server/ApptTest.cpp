// Appointments: creation, the time range, schedule names, connections, posting, copying.
#include "ServerTestUtil.h"

namespace korva::test {
namespace {

using Appt = ServerTest;

TEST_F(Appt, CreationNeedsAServerAndStartsOneMinuteLong) {
  EXPECT_EQ(ServerError([] { host::New<TKORVAAppt>(nullptr, "x"); }),
            "Could not create Appointment object.  Server not assigned");
  // The clock is set before the creation because the start is taken from it. Times are fractions
  // of a day: 23:59:30 is 0.999653, and one minute more gives 1.000347, which is read back as
  // 0:00:30 while the end date stays on the same day.
  TestClock->SetNow(Day + At(23, 59, 30));
  TKORVAAppt* a = Server->dbNewAppt("late");
  EXPECT_EQ(a->StartDate(), Day);
  EXPECT_EQ(a->EndDate(), Day);
  EXPECT_NEAR(a->StartTime(), At(23, 59, 30), 1e-9);
  EXPECT_NEAR(a->EndTime(), At(0, 0, 30), 1e-9); // the stored end passed 1.0
  EXPECT_FALSE(a->Modified());
  EXPECT_EQ(a->Color(), clDefault);
  EXPECT_EQ(a->BarColor(), clDefault);
  EXPECT_EQ(Server->FindAppt("late"), a);
}

TEST_F(Appt, SetStartEndValidatesAndLeavesAFailedCallWithoutEffect) {
  // All cases act on this one appointment in order. The only valid one comes last, because it
  // moves the end date to Day + 1 and a failing case after it would no longer find Day.
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0));
  struct Case {
    int D1;
    double T1;
    int D2;
    double T2;
    const char* Error;
  } cases[] = {
      {Day, At(10, 0), Day, At(10, 0), "Invalid start and end times"},
      {Day, At(11, 0), Day, At(10, 0), "Invalid start and end times"},
      {Day + 1, At(9, 0), Day, At(10, 0), "Invalid start and end dates"},
      {Day, At(10, 0), Day + 1, At(9, 0), ""}, // times are not compared across days
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServerError([&] { a->SetStartEnd(c.D1, c.T1, c.D2, c.T2); }), c.Error);
    // An empty Error means that no exception is expected, so the range is checked for being
    // unchanged only after a refused call.
    if (*c.Error) {
      EXPECT_EQ(a->EndDate(), Day) << "a failed call changed the range";
    }
  }
  EXPECT_EQ(a->EndDate(), Day + 1);
}

TEST_F(Appt, AnEndAtMidnightMeansTheEndOfThatDay) {
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0));
  // An end of 0.0 would lie before the 9:00 start; it is taken as 23:59:59 of the end date instead
  // of being refused.
  a->SetStartEnd(Day, At(9, 0), Day, 0.0);
  EXPECT_NEAR(a->EndTime(), At(23, 59, 59), 1e-9);
  // 0.9 of a second still counts as midnight, while the full second set next is kept as it is.
  a->SetStartEnd(Day, At(9, 0), Day, 0.9 / 86400.0);
  EXPECT_NEAR(a->EndTime(), At(23, 59, 59), 1e-9);
  a->SetStartEnd(Day, 0.0, Day, At(0, 0, 1));
  EXPECT_NEAR(a->EndTime(), At(0, 0, 1), 1e-9);
  EXPECT_NEAR(a->EndDateTime(), Day + At(0, 0, 1), 1e-9);
}

TEST_F(Appt, ConnectsToEveryLoadedScheduleOfItsNamesAndDays) {
  TKORVASched* s[5];
  bool isNew;
  // The schedules are loaded before the appointment exists, so the connections have to come from
  // the appointment's side. It spans Day to Day + 2: s[0] to s[2] match, s[3] is one day too late
  // and s[4] has another name.
  for (int i = 0; i < 4; ++i) Server->RetrieveSchedule("A", Day + i, s[i], isNew);
  Server->RetrieveSchedule("B", Day + 1, s[4], isNew);
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day + 2, At(10, 0), {"a"}); // ROOM a finds Room A
  ASSERT_EQ(a->ConnectionCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a->GetConnection(i), s[i]);
    EXPECT_EQ(s[i]->ApptByID("A"), a); // IDs ignore letter case too
  }
  EXPECT_EQ(s[3]->ApptCount(), 0);
  EXPECT_EQ(s[4]->ApptCount(), 0);

  // Shortening to one day drops the two later schedules and refreshes their clients.
  TRecorder r;
  r.SetServer(Server);
  r.RetrieveSchedule("A", Day + 1);
  r.RetrieveSchedule("A", Day + 2);
  // Two schedules are dropped and the recorder is a client of each, which gives the two refreshes
  // counted below.
  a->SetStartEnd(Day, At(9, 0), Day, At(10, 0));
  EXPECT_EQ(a->ConnectionCount(), 1);
  EXPECT_EQ(s[1]->ApptCount(), 0);
  EXPECT_EQ(s[2]->ApptCount(), 0);
  EXPECT_EQ(r.Refreshes, 2);
}

TEST_F(Appt, ScheduleNameChangesPostAtOnceRangeChangesWait) {
  bool isNew;
  TKORVASched* s;
  Server->RetrieveSchedule("A", Day, s, isNew);
  TKORVAAppt* a = Server->dbNewAppt("a");
  a->SetStartEnd(Day, At(9, 0), Day, At(10, 0));
  EXPECT_TRUE(a->Modified());
  EXPECT_TRUE(Posted.empty()); // a range change leaves it modified for the next post
  // Adding the name posts the range change that was waiting as well, so one entry in Posted covers
  // both.
  a->AddSchedule("A");
  EXPECT_EQ(Posted, std::vector<std::string>{"a"});
  EXPECT_FALSE(a->Modified());
  EXPECT_EQ(s->ApptCount(), 1);

  a->AddSchedule("a"); // present already: nothing added, still connects and posts
  EXPECT_EQ(a->ScheduleCount(), 1);
  EXPECT_EQ(Posted.size(), 1u) << "unmodified appointments are not posted";
  // With this set, even an unmodified appointment is posted, so repeating a name it already has
  // raises the count to 2.
  Server->SetAlwaysPost(true);
  a->AddSchedule("A");
  EXPECT_EQ(Posted.size(), 2u);
  // It is switched off again so that the later counts show posts of real changes only.
  Server->SetAlwaysPost(false);

  a->AddSchedule("");
  a->RemoveSchedule("");
  EXPECT_EQ(a->ScheduleCount(), 1);
  EXPECT_EQ(Posted.size(), 2u);

  a->SetDescription("Call");
  // Setting the same text again neither posts nor clears the mark left by the first call; the
  // change waits until RemoveSchedule posts it.
  a->SetDescription("Call");
  EXPECT_TRUE(a->Modified());
  EXPECT_EQ(Posted.size(), 2u);
  a->RemoveSchedule("A");
  EXPECT_EQ(Posted.size(), 3u);
  EXPECT_EQ(a->ConnectionCount(), 0);
  EXPECT_EQ(s->ApptCount(), 0);
}

TEST_F(Appt, RemovingANameReadFromTheAppointmentItselfTakesThatResourceAway) {
  // The name passed is the appointment's own list entry, which the removal rebuilds.
  struct Case {
    int Index;
    const char* Left;
  } cases[] = {{0, "B"}, {1, "A"}};
  for (const Case& c : cases) {
    // Each round uses its own ID and frees its appointment at the end, as the two schedules are
    // fetched again in the next round.
    const std::string id = "a" + std::to_string(c.Index);
    TKORVAAppt* a = Make(id, Day, At(9, 0), Day, At(10, 0), {"A", "B"});
    TKORVASched* s[2];
    bool isNew;
    // Here the appointment exists first and is connected when the schedules are retrieved, the
    // reverse of the order in the connection test.
    Server->RetrieveSchedule("A", Day, s[0], isNew);
    Server->RetrieveSchedule("B", Day, s[1], isNew);
    ASSERT_EQ(a->ConnectionCount(), 2);
    a->RemoveSchedule(a->GetSchedule(c.Index));
    ASSERT_EQ(a->ScheduleCount(), 1) << id;
    EXPECT_EQ(a->GetSchedule(0), c.Left) << id;
    ASSERT_EQ(a->ConnectionCount(), 1) << id;
    EXPECT_EQ(a->GetConnection(0)->SchedName(), c.Left) << id;
    // With Index 0 the name "A" is removed, so s[0] loses the appointment and s[1] keeps it; with
    // Index 1 it is the other way round.
    EXPECT_EQ(s[c.Index]->ApptByID(id), nullptr) << id;
    EXPECT_EQ(s[1 - c.Index]->ApptByID(id), a) << id;
    host::Free(a);
  }
}

TEST_F(Appt, WritersStoreAndMarkModified) {
  TKORVAAppt* a = Server->dbNewAppt("a");
  a->SetAlarmAdvance(-4);
  EXPECT_EQ(a->AlarmAdvance(), 0);
  EXPECT_FALSE(a->Modified()) << "-4 became 0, the value it had";
  a->SetAlarmAdvance(15);
  EXPECT_TRUE(a->Modified());
  // The unary plus turns each lambda into a plain function pointer. Without it the three would
  // have different types and could not share one list.
  for (auto set : {+[](TKORVAAppt* x) { x->SetColor(0x123456); },
                   +[](TKORVAAppt* x) { x->SetBarColor(0x654321); },
                   +[](TKORVAAppt* x) { x->SetAlarmEnabled(true); }}) {
    // Posting clears the mark, so each setter has to set it anew and cannot pass on the strength
    // of the one before.
    Server->dbPostAppt(a);
    ASSERT_FALSE(a->Modified());
    set(a);
    EXPECT_TRUE(a->Modified());
  }
}

TEST_F(Appt, AssignAddsNamesAndKeepsIdentityAndColours) {
  TKORVAAppt* src = Make("src", Day, At(8, 0), Day + 1, At(9, 30), {"A", "B"});
  src->SetDescription("Lunch");
  src->SetAlarmEnabled(true);
  src->SetAlarmAdvance(10);
  src->SetData(77);
  src->SetColor(0x0000FF);
  src->CustomImageMap()->Add("Call", 5);
  TKORVAAppt* dst = Make("dst", Day, At(9, 0), Day, At(10, 0), {"C"});
  dst->SetBarColor(0x00FF00);
  dst->SetPersistent(true);
  // The names are appended to those present: "C" stays at 0, then come "A" and "B", so "B" is at
  // 2. ID, colours and the persistent flag remain the target's own.
  dst->Assign(src);
  EXPECT_EQ(dst->ID(), "dst");
  ASSERT_EQ(dst->ScheduleCount(), 3);
  EXPECT_EQ(dst->GetSchedule(0), "C");
  EXPECT_EQ(dst->GetSchedule(2), "B");
  EXPECT_TRUE(dst->Shared());
  EXPECT_EQ(dst->StartDateTime(), src->StartDateTime());
  EXPECT_EQ(dst->EndDateTime(), src->EndDateTime());
  EXPECT_EQ(dst->Description(), "Lunch");
  EXPECT_TRUE(dst->AlarmEnabled());
  EXPECT_EQ(dst->AlarmAdvance(), 10);
  EXPECT_EQ(dst->Data(), 77);
  EXPECT_EQ(dst->Color(), clDefault);
  EXPECT_EQ(dst->BarColor(), 0x00FF00u);
  EXPECT_TRUE(dst->Persistent());
  EXPECT_EQ(dst->CustomImageMap()->FindImageIndex("CALL"), 5);
}

TEST_F(Appt, SharedMeansMoreThanOneName) {
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0), {"A"});
  EXPECT_FALSE(a->Shared());
  a->AddSchedule("B");
  EXPECT_TRUE(a->Shared());
  a->AssignSchedules({"X", "Y", "Z"});
  // Index 2 shows that the list was replaced: had "A" and "B" stayed in front, "Z" would be at 4.
  EXPECT_EQ(a->IndexOfSchedule("z"), 2);
  a->ClearSchedules();
  EXPECT_EQ(a->ScheduleCount(), 0);
  EXPECT_FALSE(a->Shared());
}

TEST_F(Appt, NotifyForwardersRefuseNullTargets) {
  TKORVAAppt* a = Server->dbNewAppt("a");
  EXPECT_EQ(ServerError([&] { a->NotifyServer(nullptr, a, sncRefresh); }),
            "Server notification failed.  Server not assigned");
  EXPECT_EQ(ServerError([&] { a->NotifySchedule(nullptr, a, sncRefresh); }),
            "Schedule notification failed.  Schedule not assigned");
  bool isNew;
  TKORVASched* s;
  Server->RetrieveSchedule("A", Day, s, isNew);
  EXPECT_EQ(ServerError([&] { s->NotifyAppt(nullptr, s, sncRefresh); }),
            "Appointment notification failed.  Appointment not assigned");
  EXPECT_EQ(ServerError([&] { s->NotifyServer(nullptr, s, sncRefresh); }),
            "Server notification failed.  Server not assigned");
}

TEST_F(Appt, DeletingEmptiesTheNamesAndNeverWritesTheAppointmentBack) {
  // This is the strictest setting for the test: emptying the names during the delete would post
  // the appointment even if it were unmodified.
  Server->SetAlwaysPost(true);
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0), {"A"});
  bool isNew;
  TKORVASched* s;
  Server->RetrieveSchedule("A", Day, s, isNew);
  ASSERT_EQ(s->ApptCount(), 1);
  a->SetDescription("changed");
  // Earlier posts are dropped so that anything found in Posted afterwards was caused by Delete.
  Posted.clear();
  a->Delete();
  EXPECT_EQ(Deleted, std::vector<std::string>{"a"});
  EXPECT_TRUE(Posted.empty()) << "a deleted appointment must not be posted after its delete";
  EXPECT_EQ(a->ScheduleCount(), 0);
  EXPECT_EQ(a->ConnectionCount(), 0);
  EXPECT_EQ(s->ApptCount(), 0);
  EXPECT_EQ(Server->FindAppt("a"), a) << "the object stays as an orphan";
}

TEST_F(Appt, ADestroyHandlerThatRaisesLeavesTheAppointmentIntact) {
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0), {"A"});
  bool isNew;
  TKORVASched* s;
  Server->RetrieveSchedule("A", Day, s, isNew);
  Server->OnDestroyAppt = [](TObject*, TKORVAAppt*) { throw host::Exception("no"); };
  // Free gets a copy of the pointer, so a stays usable for the checks and the second Free whatever
  // happens to the argument.
  TKORVAAppt* p = a;
  EXPECT_THROW(host::Free(p), host::Exception);
  EXPECT_EQ(Server->FindAppt("a"), a);
  EXPECT_EQ(s->ApptCount(), 1);
  // Without the raising handler the same object can be freed normally, which shows that the failed
  // attempt left it whole.
  Server->OnDestroyAppt = nullptr;
  host::Free(a);
  EXPECT_EQ(Server->FindAppt("a"), nullptr);
  EXPECT_EQ(s->ApptCount(), 0);
}

TEST_F(Appt, ASubclassIsCompleteWhenItsCreationIsAnnounced) {
  // OnCreateAppt runs once the most derived constructor is done, so handlers and
  // overrides see the subclass, not a half-built base.
  struct TTagged : TKORVAAppt {
    TTagged(host::TNewKey K, TKORVAServer* S, const std::string& ID)
        : TKORVAAppt(K, S, ID), Tag("ready") {}
    // The result depends on a member of the subclass, so the post at the end happens only if the
    // complete object's override is called.
    bool Modified() const override { return Tag == "ready" && TKORVAAppt::Modified(); }
    std::string Tag;
  };
  std::string seen;
  Server->OnCreateAppt = [&](TObject*, TKORVAAppt* A) {
    // While the base constructor runs, the object is not yet a TTagged and this cast would give
    // null, leaving seen empty.
    if (auto* t = dynamic_cast<TTagged*>(A)) seen = t->Tag;
  };
  TKORVAAppt* a = host::New<TTagged>(Server, "t");
  EXPECT_EQ(seen, "ready");
  EXPECT_EQ(Server->FindAppt("t"), a);
  a->SetStartEnd(Day, At(9, 0), Day, At(10, 0));
  a->AddSchedule("A"); // posts through the overridden Modified
  EXPECT_EQ(Posted, std::vector<std::string>{"t"});
}

} // namespace
} // namespace korva::test
