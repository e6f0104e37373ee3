// The cache: the three modes on the virtual clock (the tick counter's wrap included),
// forced flushes, OnFlush, persistence, the settings writers, bulk posting and reloading.
#include "ServerTestUtil.h"

namespace korva::test {
namespace {

// Fixture that logs destructions: schedules by name and appointments by ID go into the one list
// Freed, in the order the server destroys them. The tests compare that list whole, so they check
// the order of freeing as well as what was freed.
class Cache : public ServerTest {
protected:
  explicit Cache(std::uint32_t Ticks = 0) : ServerTest(Ticks) {
    Server->OnDestroySchedule = [this](TObject*, TKORVASched* S) {
      Freed.push_back(S->SchedName());
    };
    Server->OnDestroyAppt = [this](TObject*, TKORVAAppt* A) { Freed.push_back(A->ID()); };
  }
  ~Cache() override { // Freed goes before the server
    Server->OnDestroySchedule = nullptr;
    Server->OnDestroyAppt = nullptr;
  }
  /// Schedule Name on Day held by R, with one appointment of its own ("<Name>-appt").
  TKORVASched* Hold(TRecorder& R, const std::string& Name) {
    // The schedule is retrieved first, so the appointment made next connects to one that is
    // already loaded and held by R. That appointment has no other schedule, which is why it
    // becomes free to go once Name is gone.
    TKORVASched* s = R.RetrieveSchedule(Name, Day);
    Make(Name + "-appt", Day, At(9, 0), Day, At(10, 0), {Name});
    return s;
  }
  std::vector<std::string> Freed;
};

TEST_F(Cache, TimedFreesAReleasedScheduleAtTheFirstTickAfterTheDelay) {
  TRecorder r;
  r.SetServer(Server);
  EXPECT_EQ(Server->Cache()->CacheType(), ctTimed);
  EXPECT_TRUE(Server->Cache()->TimerEnabled());
  EXPECT_EQ(Server->Cache()->TimerInterval(), 30000);
  // Counts loads. Asking again for a schedule that is still in the cache returns the same object
  // without OnNeedAppts, so the count stays at 1 until the schedule has really been freed.
  int needs = 0;
  Server->OnNeedAppts = [&](TObject*, TKORVASched*) { ++needs; };
  TKORVASched* a = Hold(r, "A");
  Headless.Wait(10000);
  r.ReleaseSchedule("A", Day); // unheld from t = 10000
  Headless.Wait(25000);        // tick at 30000: unheld 20000 ms only
  EXPECT_EQ(r.RetrieveSchedule("A", Day), a) << "requested again before it was freed";
  EXPECT_EQ(needs, 1);
  r.ReleaseSchedule("A", Day); // unheld from t = 35000
  Headless.Wait(30000);        // tick at 60000: 25000 ms
  EXPECT_TRUE(Freed.empty());
  Headless.Wait(30000); // tick at 90000: 55000 ms
  // The schedule comes before its appointment because the appointment can go only when no schedule
  // shows it any longer. Released at 35000, it had waited less than the delay at the 60000 tick,
  // so it stayed until 90000.
  EXPECT_EQ(Freed, (std::vector<std::string>{"A", "A-appt"}));
  EXPECT_EQ(Server->ScheduleCount(), 0);
  EXPECT_EQ(Server->ApptCount(), 0);
  r.RetrieveSchedule("A", Day);
  EXPECT_EQ(needs, 2) << "a freed schedule is loaded again";
}

class CacheAcrossTheWrap : public Cache {
protected:
  // The start value is 2^32 - 15000, so after 15000 ms of virtual time the counter is back at 0.
  CacheAcrossTheWrap() : Cache(0xFFFFFFFFu - 14999u) {} // 15 s before the counter wraps
};

TEST_F(CacheAcrossTheWrap, TimedAndBufferedModesMeasureTimeAcrossTheWrap) {
  TRecorder r;
  r.SetServer(Server);
  Hold(r, "Old");
  Hold(r, "Mid");
  r.ReleaseSchedule("Old", Day); // unheld at 2^32 - 15000
  Headless.Wait(10000);
  r.ReleaseSchedule("Mid", Day); // unheld at 2^32 - 5000
  Headless.Wait(10000);          // the counter wrapped to 5000
  Hold(r, "New");
  r.ReleaseSchedule("New", Day); // unheld at 5000
  // The tick comes at counter value 15000. Modulo 2^32, Old has then been unheld for 30000 ms, Mid
  // for 20000 and New for 10000. Old goes although it has just reached the delay, so the limit
  // itself counts as expired.
  Headless.Wait(15000);          // the first tick, 30000 after the start: Old only
  EXPECT_EQ(Freed, (std::vector<std::string>{"Old", "Old-appt"}));

  // The buffer keeps the most recently released: Mid (before the wrap) goes first.
  Freed.clear();
  Server->Cache()->SetBufferCount(1);
  // Changing the mode flushes at once, without a tick or a new schedule. Compared as plain
  // numbers, Mid's release time (2^32 - 5000) would look later than New's (5000) and the wrong one
  // would go; the age has to be measured back from the present counter.
  Server->Cache()->SetCacheType(ctBuffer);
  EXPECT_FALSE(Server->Cache()->TimerEnabled());
  EXPECT_EQ(Freed, (std::vector<std::string>{"Mid", "Mid-appt"}));
  EXPECT_NE(Server->FindSchedule("New", Day), nullptr);
}

TEST_F(Cache, BufferKeepsTheLastReleasedAndFreesTheOldestWhenOneIsCreated) {
  Server->Cache()->SetCacheType(ctBuffer);
  TRecorder r;
  r.SetServer(Server);
  // The nine are held while they are created, so these creations find nothing to free. The wait
  // before each release below gives every schedule its own release time, which makes "oldest"
  // unambiguous.
  for (int i = 0; i < 9; ++i) Hold(r, "S" + std::to_string(i));
  for (int i = 0; i < 9; ++i) {
    Headless.Wait(100);
    r.ReleaseSchedule("S" + std::to_string(i), Day);
  }
  EXPECT_TRUE(Freed.empty()) << "releasing alone flushes nothing";
  // Creating a schedule is what triggers the flush here. Of nine released schedules the two oldest
  // go, seven stay, and with the held Fresh that makes eight. Both schedules are freed before
  // either appointment, so appointments are dealt with in a later pass.
  r.RetrieveSchedule("Fresh", Day);
  EXPECT_EQ(Freed, (std::vector<std::string>{"S0", "S1", "S0-appt", "S1-appt"}));
  EXPECT_EQ(Server->ScheduleCount(), 8);

  Freed.clear();
  // In buffer mode a smaller count takes effect immediately. Seven schedules with one appointment
  // each give 14 entries; Fresh survives because r still holds it.
  Server->Cache()->SetBufferCount(0);
  EXPECT_EQ(Freed.size(), 14u) << "seven schedules and their appointments";
  EXPECT_EQ(Server->ScheduleCount(), 1);
}

TEST_F(Cache, BufferOfZeroFreesEveryUnheldScheduleAtTheNextCreation) {
  Server->Cache()->SetBufferCount(0);
  Server->Cache()->SetCacheType(ctBuffer);
  TRecorder r;
  r.SetServer(Server);
  Hold(r, "A");
  r.ReleaseSchedule("A", Day);
  r.RetrieveSchedule("B", Day);
  EXPECT_EQ(Freed, (std::vector<std::string>{"A", "A-appt"}));
}

TEST_F(Cache, NoneFreesOnlyOnAForcedFlush) {
  Server->Cache()->SetCacheType(ctNone);
  EXPECT_FALSE(Server->Cache()->TimerEnabled());
  TRecorder r;
  r.SetServer(Server);
  Hold(r, "A");
  TKORVASched* keep = Hold(r, "Keep");
  keep->SetPersistent(true);
  // An appointment on no schedule. Being persistent is what keeps it through the forced flush,
  // while "orphan", otherwise the same, is freed.
  TKORVAAppt* pinned = Server->dbNewAppt("pinned");
  pinned->SetPersistent(true);
  Server->dbNewAppt("orphan");
  r.ReleaseSchedules();
  Headless.Wait(120000);
  // With ctNone neither settings writer starts a flush, and the unforced Flush below frees nothing
  // either, however long the schedules have been unheld.
  Server->Cache()->SetTimedDelay(10);
  Server->Cache()->SetBufferCount(0);
  Server->Flush(false);
  EXPECT_TRUE(Freed.empty());
  Server->Flush(true);
  EXPECT_EQ(Freed, (std::vector<std::string>{"A", "A-appt", "orphan"}));
  EXPECT_NE(Server->FindSchedule("Keep", Day), nullptr) << "persistent: not forced out";
  EXPECT_NE(Server->FindAppt("Keep-appt"), nullptr) << "still shown by Keep";
  EXPECT_NE(Server->FindAppt("pinned"), nullptr);

  // The timed pass does not honour a schedule's Persistent; an appointment's it does.
  Freed.clear();
  // Switching to timed mode runs a pass straight away. Keep has been unheld for 120000 ms against
  // a delay of 10, so it goes, and its appointment follows because no schedule shows it now.
  Server->Cache()->SetCacheType(ctTimed);
  EXPECT_EQ(Freed, (std::vector<std::string>{"Keep", "Keep-appt"}));
  EXPECT_NE(Server->FindAppt("pinned"), nullptr);
}

TEST_F(Cache, SchedulesWithoutAClientAreNeverUnconnected) {
  TKORVASched* s = nullptr;
  bool isNew = false;
  // Both calls load a schedule without a client to hold it. Such a schedule does not count as
  // unconnected, since no client ever let go of it, and so even a forced flush leaves it alone.
  Server->RetrieveSchedule("A", Day, s, isNew);
  Server->RequestSchedule(nullptr, "B", Day);
  EXPECT_FALSE(s->Unconnected());
  Server->Flush(true);
  EXPECT_EQ(Server->ScheduleCount(), 2);
}

TEST_F(Cache, OnFlushMayRefuseAndAnExceptionEndsTheFlush) {
  Server->Cache()->SetCacheType(ctNone);
  TRecorder r;
  r.SetServer(Server);
  Hold(r, "A");
  Hold(r, "B");
  r.ReleaseSchedules();
  std::vector<std::string> offered;
  // FlushIt arrives as true and the handler vetoes by clearing it. Refusing A also protects
  // A-appt, which is not even offered because A still shows it; B-appt is offered once B has gone.
  Server->OnFlush = [&](TObject* Sender, TObject* Obj, bool& FlushIt) {
    EXPECT_EQ(Sender, Server);
    EXPECT_TRUE(FlushIt);
    auto* s = dynamic_cast<TKORVASched*>(Obj);
    offered.push_back(s ? s->SchedName() : dynamic_cast<TKORVAAppt*>(Obj)->ID());
    if (offered.back() == "A") FlushIt = false;
  };
  Server->Flush(true);
  EXPECT_EQ(offered, (std::vector<std::string>{"A", "B", "B-appt"}));
  EXPECT_EQ(Freed, (std::vector<std::string>{"B", "B-appt"}));

  // The exception must reach the caller of Flush, but the Flushing state has to be reset on the
  // way out.
  Server->OnFlush = [](TObject*, TObject*, bool&) { throw host::Exception("busy"); };
  EXPECT_THROW(Server->Flush(true), host::Exception);
  EXPECT_FALSE(Server->Flushing());
  EXPECT_NE(Server->FindSchedule("A", Day), nullptr);

  // A destroy handler that raises during a flush also ends it, leaving the object whole.
  Server->OnFlush = nullptr;
  // The handler runs before the schedule is taken apart. When it raises, A can still be found and
  // still has its one appointment.
  Server->OnDestroySchedule = [](TObject*, TKORVASched*) { throw host::Exception("no"); };
  EXPECT_THROW(Server->Flush(true), host::Exception);
  EXPECT_FALSE(Server->Flushing());
  TKORVASched* a = Server->FindSchedule("A", Day);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ApptCount(), 1);
  Server->OnDestroySchedule = nullptr;
}

TEST_F(Cache, SettingsWritersClampAndAssignKeepsAStoppedTimerOff) {
  TKORVAServerCache* c = Server->Cache();
  c->SetTimedDelay(-5);
  EXPECT_EQ(c->TimedDelay(), 0);
  c->SetBufferCount(-1);
  EXPECT_EQ(c->BufferCount(), 0);
  c->SetTimedDelay(500);
  EXPECT_EQ(c->TimerInterval(), 500);
  c->SetCacheType(ctNone);
  // A settings object of its own, belonging to no server. SetCache copies its values into the
  // server's cache object, so c stays the pointer to check.
  TKORVAServerCache other(nullptr);
  other.SetTimedDelay(1234);
  ASSERT_EQ(other.CacheType(), ctTimed);
  Server->SetCache(&other);
  EXPECT_EQ(c->CacheType(), ctTimed);
  EXPECT_EQ(c->TimedDelay(), 1234);
  EXPECT_FALSE(c->TimerEnabled()) << "a stopped timer stays off";
  EXPECT_EQ(c->TimerInterval(), 500) << "with its old interval";
  // Going to another mode and back to timed starts the timer again, which assigning the settings
  // had not done.
  c->SetCacheType(ctBuffer);
  c->SetCacheType(ctTimed);
  ASSERT_TRUE(c->TimerEnabled());
  other.SetCacheType(ctNone);
  c->Assign(&other);
  EXPECT_FALSE(c->TimerEnabled());
  EXPECT_EQ(c->TimerInterval(), 1234);
}

TEST_F(Cache, PostAndRefreshInBulk) {
  TRecorder r;
  r.SetServer(Server);
  r.RetrieveSchedule("A", Day);
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0), {"A"});
  TKORVAAppt* b = Make("b", Day, At(11, 0), Day, At(12, 0), {"A"});
  Server->dbNewAppt("orphan");
  // The change marks a as modified while b and the orphan stay unmarked, so the first PostAppts
  // posts a alone. With AlwaysPost set, the mark no longer matters.
  a->SetDescription("x");
  Posted.clear();
  Server->PostAppts();
  EXPECT_EQ(Posted, std::vector<std::string>{"a"});
  Server->SetAlwaysPost(true);
  Posted.clear();
  Server->PostAppts();
  EXPECT_EQ(Posted, (std::vector<std::string>{"a", "b", "orphan"}));
  Server->SetAlwaysPost(false);

  // RefreshAppts survives a handler that frees other appointments.
  std::vector<std::string> refreshed;
  Server->OnRefreshAppt = [&](TObject*, TKORVAAppt* x) {
    refreshed.push_back(x->ID());
    if (x == a) {
      TKORVAAppt* victim = b;
      host::Free(victim);
    }
  };
  r.Refreshes = 0;
  Server->RefreshAppts();
  // b was freed while a was being refreshed, before its own turn came, so the loop must neither
  // visit it nor stop early.
  EXPECT_EQ(refreshed, (std::vector<std::string>{"a", "orphan"}));
  // a's schedule once (b's disconnection came while refreshing), then all clients once.
  EXPECT_EQ(r.Refreshes, 2);

  refreshed.clear();
  Server->dbRefreshOrphans();
  EXPECT_EQ(refreshed, std::vector<std::string>{"orphan"});

  int all = 0;
  a->SetDescription("y");
  // By the time the handler runs, the server is already marked as refreshing and pending changes
  // have lost their modified mark.
  Server->OnRefreshAll = [&](TObject*) {
    ++all;
    EXPECT_TRUE(Server->Refreshing());
    EXPECT_FALSE(a->Modified());
  };
  r.Refreshes = 0;
  Server->dbRefreshAll();
  EXPECT_EQ(all, 1);
  EXPECT_EQ(r.Refreshes, 1);

  TKORVASched* s = Server->FindSchedule("A", Day);
  a->SetDescription("z");
  // A handler that fails must not leave the server stuck in its refreshing state. The modified
  // mark is cleared and the client still gets its one refresh.
  Server->OnRefreshSched = [&](TObject*, TKORVASched* x) {
    EXPECT_EQ(x, s);
    throw host::Exception("gone");
  };
  r.Refreshes = 0;
  EXPECT_THROW(s->Refresh(), host::Exception);
  EXPECT_FALSE(Server->Refreshing());
  EXPECT_FALSE(a->Modified());
  EXPECT_EQ(r.Refreshes, 1);
}

} // namespace
} // namespace korva::test
