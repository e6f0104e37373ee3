// The example of docs/server-guide.md: an application keeps its appointments in its own
// storage (here a map standing in for a database table) and connects it to the data
// server through the server's events. The test suite builds and runs it.
#include "server/KORVAServer.h"

#include "host/controls/ExtCtrls.h"
#include "host/controls/Forms.h"
#include "host/controls/HeadlessBackend.h"
#include "host/core/Guard.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace guide {

using namespace korva;

// [storage]
/// One stored appointment, as the application's table row.
struct TRow {
  TDateTime Start = 0, End = 0; // date and time of day in one value each
  std::string Text;
  std::vector<std::string> Resources;
};

/// The application's storage. The server stores nothing itself.
class TStore {
public:
  std::map<std::string, TRow> Rows;
  int Writes = 0;
};
// [storage]

// [connect]
/// Connects a server to a store: load, write, delete and reload through its events.
void Connect(TKORVAServer& Server, TStore& Store) {
  // A schedule (one resource on one day) is new: create or find its appointments. Inside
  // this event nothing is marked modified or written back, and the clients get one
  // refresh when it returns.
  Server.OnNeedAppts = [&Server, &Store](host::TObject*, TKORVASched* Sched) {
    for (const auto& [id, row] : Store.Rows) {
      const bool onThatDay = static_cast<int>(row.Start) <= static_cast<int>(Sched->SchedDate()) &&
                             static_cast<int>(Sched->SchedDate()) <= static_cast<int>(row.End);
      bool forThatResource = false;
      for (const std::string& r : row.Resources)
        forThatResource = forThatResource || host::SameText(r, Sched->SchedName());
      if (!onThatDay || !forThatResource) continue;
      TKORVAAppt* appt = nullptr;
      bool isNew = false;
      Server.RequestAppt(id, appt, isNew); // a multi-day appointment may be in memory already
      if (!isNew) continue;
      appt->SetStartEnd(row.Start, row.Start, row.End, row.End);
      appt->SetDescription(row.Text);
      for (const std::string& r : row.Resources) appt->AddSchedule(r);
    }
  };
  // An appointment changed its resources or was posted: write it.
  Server.OnPostAppt = [&Store](host::TObject*, TKORVAAppt* Appt) {
    TRow& row = Store.Rows[Appt->ID()];
    row.Start = Appt->GetStartDateTime();
    row.End = Appt->GetEndDateTime();
    row.Text = Appt->Description();
    row.Resources.clear();
    for (int i = 0; i < Appt->ScheduleCount(); ++i) row.Resources.push_back(Appt->GetSchedule(i));
    ++Store.Writes;
  };
  // The user deleted an appointment: remove its row. The object stays in memory without
  // schedules until the cache frees it.
  Server.OnDeleteAppt = [&Store](host::TObject*, TKORVAAppt* Appt) {
    Store.Rows.erase(Appt->ID());
  };
  // Reloading one appointment (RefreshAppts, dbRefreshAppt): read its row again.
  Server.OnRefreshAppt = [&Store](host::TObject*, TKORVAAppt* Appt) {
    auto it = Store.Rows.find(Appt->ID());
    if (it == Store.Rows.end()) {
      Appt->DeleteApptNotification(); // gone from storage: no schedules, no write-back
      return;
    }
    Appt->SetStartEnd(it->second.Start, it->second.Start, it->second.End, it->second.End);
    Appt->SetDescription(it->second.Text);
    Appt->AssignSchedules(it->second.Resources);
  };
}
// [connect]

/// A view: a non-visual client that counts how often it must read its schedules again.
class TView : public TKORVAComponent {
public:
  TView() : TKORVAComponent(nullptr) {}
  void RefreshComponent() override { ++Refreshes; }
  int Refreshes = 0;
};

TEST(ServerGuide, StorageRoundTrip) {
  auto backend = std::make_unique<host::THeadlessBackend>();
  host::Application().SetBackend(std::move(backend));
  const int day = 45306; // 2024-01-15
  TStore store;
  store.Rows["r1"] = {day + 9 / 24.0, day + 10 / 24.0, "Standup", {"Room A"}};
  store.Rows["r2"] = {day + 14 / 24.0, day + 1 + 9 / 24.0, "Offsite", {"Room A", "Room B"}};

  // [use]
  auto* server = host::New<TKORVAServer>(nullptr);
  Connect(*server, store);
  TView view;
  view.SetServer(server);
  TKORVASched* roomA = view.RetrieveSchedule("Room A", day); // OnNeedAppts fills it
  ASSERT_EQ(roomA->ApptCount(), 2);
  EXPECT_EQ(store.Writes, 0); // loading writes nothing back

  TKORVAAppt* standup = server->FindAppt("r1");
  standup->SetDescription("Standup (moved)");
  standup->SetStartEnd(day, 11 / 24.0, day, 11.25 / 24.0);
  standup->Post(); // changed appointments are written when posted...
  EXPECT_EQ(store.Rows["r1"].Text, "Standup (moved)");
  standup->AddSchedule("Room C"); // ...and at once when their resources change
  EXPECT_EQ(store.Rows["r1"].Resources.size(), 2u);

  server->FindAppt("r2")->Delete();
  EXPECT_EQ(store.Rows.count("r2"), 0u);
  EXPECT_EQ(roomA->ApptCount(), 1);

  store.Rows["r1"].Text = "Changed elsewhere";
  server->RefreshAppts(); // read every appointment again
  EXPECT_EQ(standup->Description(), "Changed elsewhere");
  EXPECT_GT(view.Refreshes, 0);

  view.SetServer(nullptr);
  host::Free(server); // frees every schedule and appointment in memory
  // [use]
  host::Application().SetBackend(nullptr);
}

// [threads]
/// What a worker thread fetched for one resource and day.
struct TFetched {
  std::string Resource;
  TDateTime Day = 0;
  std::map<std::string, TRow> Rows;
};

/// Loads schedules on worker threads. The server, its schedules and appointments and the
/// views belong to the GUI thread (the one running the event loop): the workers only
/// read their own storage and leave the results in an inbox, which a timer of the event
/// loop empties on the GUI thread.
class TBackgroundLoader {
public:
  /// Database: what each worker reads (stands in for a connection of its own).
  TBackgroundLoader(TKORVAServer& Server, std::map<std::string, TRow> Database)
      : FServer(Server), FDatabase(std::move(Database)), FTimer(nullptr) {
    // A new schedule: start a worker and return at once; the schedule stays empty until
    // its rows arrive. When they have (Deliver raises the event again), fill it: under
    // the loading flag nothing is marked modified or written back, and the views get one
    // refresh.
    Server.OnNeedAppts = [this](host::TObject*, TKORVASched* Sched) {
      if (!FArrived) {
        FWorkers.emplace_back(&TBackgroundLoader::Fetch, this, Sched->SchedName(),
                              Sched->SchedDate());
        return;
      }
      for (const auto& [id, row] : FArrived->Rows) {
        TKORVAAppt* appt = nullptr;
        bool isNew = false;
        FServer.RequestAppt(id, appt, isNew);
        if (!isNew) continue;
        appt->SetStartEnd(row.Start, row.Start, row.End, row.End);
        appt->SetDescription(row.Text);
        for (const std::string& r : row.Resources) appt->AddSchedule(r);
      }
    };
    FTimer.SetInterval(50);
    FTimer.SetOnTimer([this](host::TObject*) { Deliver(); });
  }
  ~TBackgroundLoader() { WaitForWorkers(); }

  /// Joins the workers (the test waits for them so that it knows what has arrived).
  void WaitForWorkers() {
    for (std::thread& t : FWorkers) t.join();
    FWorkers.clear();
  }

private:
  // On a worker thread: touches nothing of the server, only its own data and the inbox.
  void Fetch(std::string Resource, TDateTime Day) {
    TFetched fetched{Resource, Day, {}};
    for (const auto& [id, row] : FDatabase) {
      const int d = static_cast<int>(Day);
      if (static_cast<int>(row.Start) > d || d > static_cast<int>(row.End)) continue;
      for (const std::string& r : row.Resources)
        if (host::SameText(r, Resource)) fetched.Rows[id] = row;
    }
    std::lock_guard<std::mutex> lock(FInboxMutex);
    FInbox.push_back(std::move(fetched));
  }
  // On the GUI thread, from the timer: hands each result to its schedule, looked up
  // again by name and day because the cache may have freed it meanwhile.
  void Deliver() {
    std::vector<TFetched> arrived;
    {
      std::lock_guard<std::mutex> lock(FInboxMutex);
      arrived.swap(FInbox);
    }
    for (const TFetched& f : arrived)
      if (TKORVASched* sched = FServer.FindSchedule(f.Resource, f.Day)) {
        FArrived = &f;
        host::TScopeExit done([this] { FArrived = nullptr; });
        FServer.NeedAppts(sched);
      }
  }

  TKORVAServer& FServer;
  const std::map<std::string, TRow> FDatabase; // read by the workers only
  host::TTimer FTimer;
  std::vector<std::thread> FWorkers;
  std::mutex FInboxMutex;
  std::vector<TFetched> FInbox; // guarded by FInboxMutex
  const TFetched* FArrived = nullptr;
};
// [threads]

TEST(ServerGuide, LoadingOnAWorkerThread) {
  host::Application().SetBackend(std::make_unique<host::THeadlessBackend>());
  const int day = 45306;
  auto* server = host::New<TKORVAServer>(nullptr);
  int writes = 0;
  server->OnPostAppt = [&](host::TObject*, TKORVAAppt*) { ++writes; };
  {
    TBackgroundLoader loader(*server,
                             {{"r1", {day + 9 / 24.0, day + 10 / 24.0, "Standup", {"Room A"}}},
                              {"r2", {day + 14 / 24.0, day + 15 / 24.0, "Review", {"Room B"}}}});
    TView view;
    view.SetServer(server);
    TKORVASched* roomA = view.RetrieveSchedule("Room A", day);
    EXPECT_EQ(roomA->ApptCount(), 0) << "still being fetched";
    view.Refreshes = 0;
    loader.WaitForWorkers();
    host::Application().ProcessMessagesFor(50); // the timer delivers on this thread
    ASSERT_EQ(roomA->ApptCount(), 1);
    EXPECT_EQ(roomA->GetAppt(0)->Description(), "Standup");
    EXPECT_FALSE(roomA->GetAppt(0)->Modified());
    EXPECT_EQ(view.Refreshes, 1);
    EXPECT_EQ(writes, 0) << "what was fetched is not written back";
    view.SetServer(nullptr);
  }
  host::Free(server);
  host::Application().SetBackend(nullptr);
}

} // namespace guide
