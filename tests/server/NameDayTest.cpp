// The server's table by schedule name and day: names of every length and script, long
// appointments, and schedules that come and go while an appointment connects.
#include "ServerTestUtil.h"

#include <functional>

namespace korva::test {
namespace {

using NameDay = ServerTest;

// A client that runs a handler at its first refresh.
class TTrap : public TKORVAComponent {
public:
  TTrap() : TKORVAComponent(nullptr) {}
  void RefreshComponent() override {
    if (!OnFirstRefresh) return;
    auto handler = std::move(OnFirstRefresh);
    OnFirstRefresh = nullptr;
    handler();
  }
  std::function<void()> OnFirstRefresh;
};

TEST_F(NameDay, NamesOfEveryLengthAndScriptFindTheirScheduleInAnyCase) {
  // Lengths below four, four to seven, eight and more (the folding's three paths), and
  // non-ASCII letters.
  const std::vector<std::pair<std::string, std::string>> spellings = {
      {"A", "a"},
      {"Rm 1", "rM 1"},
      {"Room 07", "ROOM 07"},
      {"Room 7B!", "rOOM 7b!"},
      {"The big conference room", "THE BIG CONFERENCE ROOM"},
      {"Salle des fêtes", "SALLE DES FÊTES"},
      {"Ärztezimmer", "äRZTEZIMMER"},
      {"Çay salonu 3", "ÇAY SALONU 3"},
  };
  for (const auto& [name, other] : spellings) {
    SCOPED_TRACE(name);
    TKORVASched* s = Server->RequestSchedule(nullptr, name, Day);
    EXPECT_EQ(Server->FindSchedule(other, Day), s);
    EXPECT_EQ(Server->FindSchedule(other, Day + 1), nullptr);
    TKORVAAppt* a = Make("id " + name, Day - 1, At(9, 0), Day + 1, At(10, 0), {other});
    EXPECT_TRUE(s->HoldsAppt(a));
    TKORVASched* later = Server->RequestSchedule(nullptr, other, Day + 1);
    EXPECT_NE(later, s);
    EXPECT_TRUE(later->HoldsAppt(a));
  }
  // The bytes next to the letters are not letters: "@" is not "`", "[" is not "{", "Z" is
  // "z" but "Z[" is not "z{".
  TKORVASched* at = Server->RequestSchedule(nullptr, "@[Z]", Day);
  EXPECT_EQ(Server->FindSchedule("@[z]", Day), at);
  EXPECT_EQ(Server->FindSchedule("`[Z]", Day), nullptr);
  EXPECT_EQ(Server->FindSchedule("@{Z]", Day), nullptr);
  EXPECT_EQ(Server->FindSchedule("@[Z}", Day), nullptr);
  EXPECT_EQ(Server->FindSchedule("@[Z] and more text", Day), nullptr);
}

TEST_F(NameDay, AppointmentsLongerThanTheDayTableSpanConnectAndLeave) {
  TKORVAAppt* a = Make("long", Day, At(8, 0), Day + 100, At(9, 0), {"Room"});
  TKORVASched* mid = Server->RequestSchedule(nullptr, "ROOM", Day + 50);
  EXPECT_TRUE(mid->HoldsAppt(a));
  EXPECT_FALSE(Server->RequestSchedule(nullptr, "Room", Day + 101)->HoldsAppt(a));
  // Shorter: it leaves the far schedule and is found on its new days only.
  a->SetStartEnd(Day, At(8, 0), Day + 10, At(9, 0));
  EXPECT_FALSE(mid->HoldsAppt(a));
  EXPECT_TRUE(Server->RequestSchedule(nullptr, "room", Day + 5)->HoldsAppt(a));
  EXPECT_FALSE(Server->RequestSchedule(nullptr, "room", Day + 20)->HoldsAppt(a));
  // Long again, then without the name: no schedule of it takes it any more.
  a->SetStartEnd(Day, At(8, 0), Day + 80, At(9, 0));
  EXPECT_TRUE(Server->RequestSchedule(nullptr, "Room", Day + 70)->HoldsAppt(a));
  a->RemoveSchedule("rOOM");
  EXPECT_EQ(a->ConnectionCount(), 0);
  EXPECT_FALSE(Server->RequestSchedule(nullptr, "Room", Day + 75)->HoldsAppt(a));
}

TEST_F(NameDay, ARequestedAgainScheduleTakesItsDaysAppointmentsInListOrder) {
  TKORVAAppt* a = Make("a", Day, At(8, 0), Day, At(9, 0), {"Room"});
  TKORVAAppt* b = Make("b", Day - 2, At(8, 0), Day, At(9, 0), {"ROOM"});
  TKORVAAppt* c = Make("c", Day, At(8, 0), Day + 2, At(9, 0), {"room"});
  // Kept through the flush that follows a schedule's end.
  for (TKORVAAppt* x : {a, b, c}) x->SetPersistent(true);
  // a leaves the index and enters it again, behind b and c.
  a->RemoveSchedule("Room");
  a->AddSchedule("Room");
  TKORVASched* s = Server->RequestSchedule(nullptr, "Room", Day);
  host::Free(s);
  EXPECT_EQ(Server->FindSchedule("Room", Day), nullptr);
  s = Server->RequestSchedule(nullptr, "Room", Day);
  ASSERT_EQ(s->ApptCount(), 3);
  EXPECT_EQ(s->GetAppt(0), a);
  EXPECT_EQ(s->GetAppt(1), b);
  EXPECT_EQ(s->GetAppt(2), c);
  // Once the appointments and the schedule of the day have gone, the day is found empty.
  host::Free(a);
  host::Free(b);
  host::Free(c);
  host::Free(s);
  EXPECT_EQ(Server->FindSchedule("Room", Day), nullptr);
  EXPECT_EQ(Server->RequestSchedule(nullptr, "Room", Day)->ApptCount(), 0);
}

TEST_F(NameDay, SchedulesThatComeAndGoWhileAnAppointmentConnectsAreLookedUpAgain) {
  TTrap trap;
  trap.SetServer(Server);
  trap.RetrieveSchedule("Room", Day);
  TKORVASched* second = trap.RetrieveSchedule("Room", Day + 1);
  TKORVASched* third = trap.RetrieveSchedule("Room", Day + 2);
  // Connecting on the first day refreshes the trap, which frees the second day's
  // schedule: the appointment must not connect to it afterwards.
  trap.OnFirstRefresh = [&] { host::Free(second); };
  TKORVAAppt* a = Make("a", Day, At(8, 0), Day + 2, At(9, 0), {"Room"});
  EXPECT_EQ(Server->FindSchedule("Room", Day + 1), nullptr);
  ASSERT_EQ(a->ConnectionCount(), 2);
  EXPECT_EQ(a->GetConnection(1), third);
  // The other way: a schedule made by the handler is connected once, by its own check.
  trap.OnFirstRefresh = [&] { second = trap.RetrieveSchedule("Room", Day + 1); };
  TKORVAAppt* b = Make("b", Day, At(8, 0), Day + 2, At(9, 0), {"Room"});
  EXPECT_EQ(b->ConnectionCount(), 3);
  EXPECT_TRUE(second->HoldsAppt(b));
  EXPECT_TRUE(second->HoldsAppt(a));
  trap.SetServer(nullptr);
}

} // namespace
} // namespace korva::test
