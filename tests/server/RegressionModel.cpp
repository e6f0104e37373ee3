// Regression tests for server faults found by the randomised model test (tests/model),
// each named after the behaviour it keeps.
#include "host/datetime/Clock.h"
#include "server/KORVAServer.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

constexpr int Day = 45306;

/// A client that only holds schedules.
class THolder : public TKORVAComponent {
public:
  THolder() : TKORVAComponent(nullptr) {}
};

class ServerRegression : public ::testing::Test {
protected:
  ServerRegression() : Server(host::New<TKORVAServer>(nullptr)) {
    Server->Cache()->SetCacheType(ctNone);
    Client = host::New<THolder>();
    Client->SetServer(Server);
  }
  ~ServerRegression() override {
    host::Free(Client);
    host::Free(Server);
  }
  host::TTestClockScope Clock;
  TKORVAServer* Server;
  THolder* Client;
};

// AssignSchedules takes the names as given, so one name may be listed twice in different
// spellings. Removing that name must leave the appointment neither carrying it nor shown
// in its schedule; removing only the first spelling left it carrying the name but
// disconnected from the schedule of that name.
TEST_F(ServerRegression, RemoveScheduleDropsEverySpellingOfTheName) {
  TKORVASched* a = Client->RetrieveSchedule("Room A", Day);
  TKORVAAppt* appt = Server->dbNewAppt("x1");
  appt->SetStartEnd(Day, 0.25, Day, 0.5);
  appt->AssignSchedules({"Room A", "Hall", "ROOM A"});
  ASSERT_EQ(a->ApptCount(), 1);

  appt->RemoveSchedule("room a");

  EXPECT_EQ(appt->IndexOfSchedule("Room A"), -1);
  ASSERT_EQ(appt->ScheduleCount(), 1);
  EXPECT_EQ(appt->GetSchedule(0), "Hall");
  EXPECT_EQ(appt->ConnectionCount(), 0);
  EXPECT_EQ(a->ApptCount(), 0);
}

// With the buffered cache a new schedule flushes the server before its appointments
// connect. When the application's OnFlush raises there, the request fails; it must not
// leave the new schedule loaded, for it would never connect the appointments in memory
// nor be filled by OnNeedAppts when requested again.
TEST_F(ServerRegression, RequestFailingInTheBufferFlushLeavesNoUnfilledSchedule) {
  Server->Cache()->SetBufferCount(0);
  Server->Cache()->SetCacheType(ctBuffer);
  Client->RetrieveSchedule("Old", Day); // unconnected once released: a flush candidate
  Client->ReleaseSchedule("Old", Day);
  TKORVAAppt* appt = Server->dbNewAppt("x1");
  appt->SetPersistent(true);
  appt->SetStartEnd(Day, 0.25, Day, 0.5);
  appt->AddSchedule("Room A");
  int needs = 0;
  Server->OnNeedAppts = [&](TObject*, TKORVASched*) { ++needs; };
  bool refuse = true;
  Server->OnFlush = [&](TObject*, TObject*, bool&) {
    if (refuse) throw host::Exception("storage busy");
  };

  EXPECT_THROW(Client->RetrieveSchedule("Room A", Day), host::Exception);
  EXPECT_EQ(Server->FindSchedule("Room A", Day), nullptr);
  EXPECT_EQ(Client->ScheduleCount(), 0);
  EXPECT_FALSE(Server->Flushing());

  refuse = false;
  TKORVASched* a = Client->RetrieveSchedule("Room A", Day);
  EXPECT_EQ(needs, 1);
  ASSERT_EQ(a->ApptCount(), 1);
  EXPECT_EQ(a->GetAppt(0), appt);
}

// An application frees a schedule itself; the server unlists it and flushes, and the
// application's OnFlush raises there. The exception reaches the caller, but the schedule
// has already let go of everything, so it must be deleted rather than leaked.
TEST_F(ServerRegression, FreeingAScheduleWhoseFlushRaisesStillDeletesIt) {
  Server->Cache()->SetCacheType(ctTimed); // an unforced flush offers the orphans
  TKORVASched* a = Client->RetrieveSchedule("Room A", Day);
  bool refuse = false;
  Server->OnFlush = [&](TObject*, TObject*, bool& FlushIt) {
    if (refuse) throw host::Exception("storage busy");
    FlushIt = false;
  };
  TKORVAAppt* orphan = Server->dbNewAppt("x1"); // kept by OnFlush: a candidate next time
  orphan->SetStartEnd(Day, 0.25, Day, 0.5);
  int destroyed = 0;
  Server->OnDestroySchedule = [&](TObject*, TKORVASched*) { ++destroyed; };

  refuse = true;
  EXPECT_THROW(host::Free(a), host::Exception);

  EXPECT_EQ(a, nullptr) << "the released schedule was kept (and leaked)";
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(Server->FindSchedule("Room A", Day), nullptr);
  EXPECT_EQ(Client->ScheduleCount(), 0);
  EXPECT_EQ(Server->ScheduleCount(), 0);
  refuse = false;
}

} // namespace
} // namespace korva
