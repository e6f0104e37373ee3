// Schedules: loading connects what is in memory, conflicts, free and used time, first/last.
#include "ServerTestUtil.h"

#include <cmath>
#include <functional>

namespace korva::test {
namespace {

class Sched : public ServerTest {
protected:
  TKORVASched* Load(const std::string& Name, int D) {
    TKORVASched* s = nullptr;
    bool isNew = false;
    Server->RetrieveSchedule(Name, D, s, isNew);
    return s;
  }
  TKORVAAppt* On(TKORVASched* S, const std::string& ID, double T1, double T2) {
    return Make(ID, S->SchedDate(), T1, S->SchedDate(), T2, {S->SchedName()});
  }
};

TEST_F(Sched, LoadingConnectsAppointmentsInMemoryAndRefreshesItsClients) {
  TKORVAAppt* three = Make("three", Day + 1, At(9, 0), Day + 3, At(10, 0), {"A"});
  Make("other", Day + 2, At(9, 0), Day + 2, At(10, 0), {"B"});
  Make("ÄB", Day + 2, At(9, 0), Day + 2, At(10, 0), {"Räum Ä"});
  TRecorder r;
  r.SetServer(Server);
  int needs = 0;
  Server->OnNeedAppts = [&](TObject*, TKORVASched*) { ++needs; };
  TKORVASched* s = r.RetrieveSchedule("a", Day + 2);
  ASSERT_EQ(s->ApptCount(), 1);
  EXPECT_EQ(s->GetAppt(0), three);
  EXPECT_EQ(three->ConnectionCount(), 1);
  EXPECT_EQ(needs, 1);
  EXPECT_EQ(r.Refreshes, 1);
  // Non-ASCII letters fold too.
  TKORVASched* u = r.RetrieveSchedule("RÄUM ä", Day + 2);
  ASSERT_EQ(u->ApptCount(), 1);
  EXPECT_EQ(u->ApptByID("äb"), Server->FindAppt("äB"));
  EXPECT_EQ(Server->FindSchedule("räum ä", Day + 2), u);
}

TEST_F(Sched, ConflictsTreatEndsAsExclusiveAndIgnoreDates) {
  TKORVASched* s = Load("A", Day);
  EXPECT_TRUE(s->TimeIsFree(At(10, 0), At(11, 0)));
  TKORVAAppt* a = On(s, "a", At(11, 0), At(12, 0));
  EXPECT_TRUE(s->TimeIsFree(At(10, 0), At(11, 0)));
  EXPECT_FALSE(s->TimeIsFree(At(10, 0), At(11, 0, 1)));
  EXPECT_FALSE(s->TimeIsFree(TTimeRange{At(11, 30), At(11, 31)}));
  EXPECT_FALSE(s->ApptHasConflicts(a)) << "never with itself";
  TKORVAAppt* b = On(s, "b", At(10, 59), At(12, 0));
  EXPECT_TRUE(s->ApptHasConflicts(a));
  EXPECT_EQ(s->EnumConflicts(a), TDynApptArray{b});
  EXPECT_EQ(s->EnumConflicts(At(11, 30), At(11, 40)), (TDynApptArray{a, b}));
  // An end less than a second after midnight precedes every start.
  EXPECT_TRUE(s->EnumConflicts(At(0, 0), 0.5 / 86400.0).empty());
  // A two-day appointment is compared by its times of day only, as if on one day.
  TKORVASched* t = Load("T", Day);
  Make("days", Day - 1, At(9, 0), Day, At(17, 0), {"T"});
  EXPECT_FALSE(t->TimeIsFree(At(12, 0), At(13, 0)));
  EXPECT_TRUE(t->TimeIsFree(At(7, 0), At(8, 0)));
  Make("night", Day - 1, At(22, 0), Day, At(2, 0), {"T"}); // reads as 22:00 to 02:00
  EXPECT_EQ(t->EnumConflicts(At(1, 0), At(1, 30)).size(), 0u);
  EXPECT_EQ(t->EnumConflicts(At(23, 0), At(23, 30)).size(), 0u);
}

TEST_F(Sched, FreeAndUsedTimeOnWholeMinutes) {
  TKORVASched* s = Load("A", Day);
  auto ranges = [](const TDynTimeRangeArray& v) {
    std::vector<std::pair<int, int>> out; // in seconds
    for (const auto& r : v)
      out.emplace_back(static_cast<int>(std::lround(r.StartTime * 86400)),
                       static_cast<int>(std::lround(r.EndTime * 86400)));
    return out;
  };
  using R = std::vector<std::pair<int, int>>;
  EXPECT_EQ(ranges(s->GetFreeTime()), (R{{0, 86399}}));
  EXPECT_TRUE(s->GetUsedTime().empty());
  On(s, "a", At(9, 0), At(10, 0));
  On(s, "b", At(9, 30), At(11, 0));
  EXPECT_EQ(ranges(s->GetFreeTime()), (R{{0, 9 * 3600}, {11 * 3600, 1439 * 60}}));
  EXPECT_EQ(ranges(s->GetUsedTime()), (R{{9 * 3600, 11 * 3600}}));
  On(s, "c", At(9, 10, 30), At(13, 20, 30)); // minutes 550 ... 560 and on to 800
  EXPECT_EQ(ranges(s->GetUsedTime()), (R{{9 * 3600, 801 * 60}}));

  TKORVASched* full = Load("Full", Day);
  On(full, "f", 0, 0); // 00:00 to 24:00 is stored as 23:59:59
  EXPECT_TRUE(full->GetFreeTime().empty());
  EXPECT_EQ(ranges(full->GetUsedTime()), (R{{0, 1439 * 60}}));
}

TEST_F(Sched, FirstAndLastPreferAppointmentsContinuingAcrossTheDay) {
  TKORVASched* s = Load("A", Day);
  EXPECT_EQ(s->GetFirstAppt(), nullptr);
  EXPECT_EQ(s->GetLastAppt(), nullptr);
  TKORVAAppt* a = On(s, "a", At(8, 0), At(9, 0));
  TKORVAAppt* b = On(s, "b", At(8, 0), At(17, 0));
  On(s, "c", At(10, 0), At(17, 0));
  EXPECT_EQ(s->GetFirstAppt(), a) << "equal starts: the earlier in the list";
  EXPECT_EQ(s->GetLastAppt(), b) << "equal ends: the earlier in the list";
  On(s, "midnight", At(0, 0), At(1, 0));
  TKORVAAppt* cont = Make("cont", Day - 1, At(20, 0), Day, At(6, 0), {"A"});
  TKORVAAppt* next = Make("next", Day, At(20, 0), Day + 1, At(6, 0), {"A"});
  EXPECT_EQ(s->GetFirstAppt(), cont);
  EXPECT_EQ(s->GetLastAppt(), next);
}

TEST_F(Sched, PostAppsAddAndRemoveGoThroughTheAppointment) {
  TKORVASched* s = Load("A", Day);
  TKORVAAppt* a = Server->dbNewAppt("a");
  a->SetStartEnd(Day, At(9, 0), Day, At(10, 0));
  s->AddAppt(a);
  EXPECT_EQ(a->GetSchedule(0), "A");
  EXPECT_EQ(s->ApptCount(), 1);
  a->SetDescription("x");
  Posted.clear();
  s->PostAppts();
  EXPECT_EQ(Posted, std::vector<std::string>{"a"});
  s->RemoveAppt(a);
  EXPECT_EQ(a->ScheduleCount(), 0);
  EXPECT_EQ(s->ApptCount(), 0);
  s->AddAppt(nullptr);
  s->RemoveAppt(nullptr);
}

TEST_F(Sched, TwoAppointmentsWithOneIDAreBothListedAndLeaveCleanly) {
  // The constructor does not refuse an ID in use; the schedule keeps both by object so
  // that one leaving can never unlist the other.
  TKORVASched* s = Load("A", Day);
  TKORVAAppt* a = Make("same", Day, At(9, 0), Day, At(10, 0), {"A"});
  TKORVAAppt* b = host::New<TKORVAAppt>(Server, "same");
  b->SetStartEnd(Day, At(11, 0), Day, At(12, 0));
  b->AddSchedule("A");
  EXPECT_EQ(s->ApptCount(), 2);
  EXPECT_EQ(s->ApptByID("same"), a);
  EXPECT_EQ(Server->FindAppt("SAME"), a) << "first match wins";
  b->RemoveSchedule("A");
  ASSERT_EQ(s->ApptCount(), 1);
  EXPECT_EQ(s->GetAppt(0), a);
  host::Free(b);
  EXPECT_EQ(Server->FindAppt("same"), a);
}

TEST_F(Sched, AnAppointmentListedOnlyByTheScheduleLeavesItWhenFreed) {
  // ConnectAppt lists an appointment without the appointment knowing (it carries neither
  // the name nor the connection); freeing it must not leave the schedule pointing at it.
  TKORVASched* s = Load("A", Day);
  TKORVAAppt* kept = On(s, "kept", At(8, 0), At(9, 0));
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0), {});
  s->ConnectAppt(a);
  ASSERT_EQ(s->ApptCount(), 2);
  EXPECT_EQ(a->ConnectionCount(), 0);
  host::Free(a);
  ASSERT_EQ(s->ApptCount(), 1);
  EXPECT_EQ(s->GetAppt(0), kept);
  EXPECT_EQ(s->ApptByID("a"), nullptr);
}

// A layout kept with the stamp it was built from must see every change of the list and
// of the listed times, through whichever path it comes, and only those.
TEST_F(Sched, LayoutStampFollowsTheListAndTheTimesOfWhatIsListed) {
  TKORVASched* a = Load("A", Day);
  TKORVASched* b = Load("B", Day + 1);
  TKORVAAppt* x = On(a, "x", At(9, 0), At(10, 0));
  TKORVAAppt* spans = Make("spans", Day, At(20, 0), Day + 1, At(8, 0), {"A", "B"});
  TKORVAAppt* loose = Make("loose", Day, At(9, 0), Day, At(10, 0));
  struct Case {
    const char* What;
    std::function<void()> Change;
    bool ChangesA, ChangesB;
  };
  const std::vector<Case> cases = {
      {"description", [&] { x->SetDescription("new"); }, false, false},
      {"colour and alarm",
       [&] {
         spans->SetColor(host::clRed);
         spans->SetAlarmEnabled(true);
       },
       false, false},
      {"the same range again", [&] { x->SetStartEnd(Day, At(9, 0), Day, At(10, 0)); }, false,
       false},
      {"an unlisted appointment's range",
       [&] { loose->SetStartEnd(Day, At(11, 0), Day, At(12, 0)); }, false, false},
      {"move", [&] { x->SetStartEnd(Day, At(10, 30), Day, At(11, 30)); }, true, false},
      {"a shared appointment's end", [&] { spans->SetStartEnd(Day, At(20, 0), Day + 1, At(9, 0)); },
       true, true},
      {"connect", [&] { loose->AddSchedule("A"); }, true, false},
      {"disconnect", [&] { loose->RemoveSchedule("A"); }, true, false},
      {"the schedule's own connect", [&] { a->ConnectAppt(loose); }, true, false},
      {"the schedule's own disconnect", [&] { a->DisconnectAppt(loose); }, true, false},
      {"assign schedules", [&] { x->AssignSchedules({"B"}); }, true, false},
      {"assign schedules listing x on B's day",
       [&] { x->SetStartEnd(Day + 1, At(9, 0), Day + 1, At(10, 0)); }, false, true},
      {"a new range with the same names in one step",
       [&] { spans->Reschedule(Day, At(21, 0), Day + 1, At(9, 0), {"A", "B"}); }, true, true},
      {"clear schedules", [&] { spans->ClearSchedules(); }, true, true},
      {"a listed appointment freed", [&] { host::Free(x); }, false, true},
  };
  for (const Case& c : cases) {
    const std::uint64_t wasA = a->LayoutStamp(), wasB = b->LayoutStamp();
    c.Change();
    EXPECT_EQ(a->LayoutStamp() != wasA, c.ChangesA) << c.What;
    EXPECT_EQ(b->LayoutStamp() != wasB, c.ChangesB) << c.What;
  }
  // Listed without a connection (the schedule's own ConnectAppt): a move still counts.
  a->ConnectAppt(loose);
  ASSERT_EQ(loose->ConnectionCount(), 0);
  const std::uint64_t was = a->LayoutStamp();
  loose->SetStartEnd(Day, At(13, 0), Day, At(14, 0));
  EXPECT_NE(a->LayoutStamp(), was);
  // Freed so listed, it leaves the list when its hooks go, the last step.
  const std::uint64_t listed = a->LayoutStamp();
  host::Free(loose);
  EXPECT_EQ(a->ApptCount(), 0);
  EXPECT_NE(a->LayoutStamp(), listed);
  // A schedule made where a freed one was never repeats the freed one's stamp.
  const std::uint64_t gone = b->LayoutStamp();
  host::Free(b);
  EXPECT_NE(Load("C", Day)->LayoutStamp(), gone);
}

} // namespace
} // namespace korva::test
