// Schedules: loading connects what is in memory, conflicts, free and used time, first/last.
#include "ServerTestUtil.h"

#include <cmath>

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

} // namespace
} // namespace korva::test
