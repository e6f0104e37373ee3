// The planner's shared storage on a PostgreSQL server of the benchmark's own (initdb in a
// temporary folder, on 127.0.0.1; removed at the end):
//   - LoadAll: 100,000 appointments over 2,000 schedules (20 resources, 100 days) loaded
//     into a new server through OnNeedAppts, one schedule after the other;
//   - LiveUpdate: from the commit of a change by one planner of an appointment another
//     planner's grid shows, until that grid has read it (woken by its socket) and
//     painted it again;
//   - ConcurrentChanges: 20 planners (threads, each with its own connections) writing
//     changes of appointments of their own, each over the version it last wrote.
//
//   planner_pg_bench
//   planner_pg_bench --benchmark_filter=LiveUpdate --benchmark_repetitions=9
#include "bench/Workload.h"
#include "bench/planner/BenchAppts.h"
#include "examples/planner/PgStore.h"
#include "tests/planner/PgCluster.h"

#include <korva/days/KORVADays.h>
#include <korva/host/controls/Forms.h>
#include <korva/host/controls/HeadlessBackend.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/server/KORVAServer.h>

#include <benchmark/benchmark.h>
#include <poll.h>

#include <memory>
#include <string>
#include <vector>

namespace planner::bench {
namespace {

namespace h = korva::host;
using korva::bench::Cat;

constexpr int Appointments = 100000, Resources = 20, Days = 100, Writers = 20;
const TDate FirstDay = h::EncodeDate(2024, 1, 1);

/// The server and its database of 100,000 appointments, made on first use.
const std::string& Database() {
  static const std::string url = [] {
    std::string u = test::TPgCluster::Shared().CreateDatabase("bench");
    TPgStore store(u);
    korva::bench::TLcg rng;
    std::vector<TApptRow> rows;
    rows.reserve(Appointments);
    // 50 a schedule: resource i mod 20, day (i / 20) mod 100.
    for (int i = 0; i < Appointments; ++i)
      rows.push_back(BenchAppt(i, FirstDay + (i / Resources) % Days, Resources, rng));
    store.PutAll(rows);
    return u;
  }();
  return url;
}

struct TView : korva::TKORVAComponent {
  TView() : korva::TKORVAComponent(nullptr) {}
};

void LoadAll(benchmark::State& State) {
  TPgStore store(Database());
  for (auto _ : State) {
    auto* server = h::New<korva::TKORVAServer>(nullptr);
    store.Connect(*server);
    {
      TView view;
      view.SetServer(server);
      for (int d = 0; d < Days; ++d)
        for (int r = 0; r < Resources; ++r) view.RetrieveSchedule(Resource(r), FirstDay + d);
      benchmark::DoNotOptimize(server->ApptCount());
      State.PauseTiming(); // freeing is not loading
      view.SetServer(nullptr);
    }
    h::Free(server);
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * Appointments);
}
BENCHMARK(LoadAll)->Unit(benchmark::kMillisecond);

/// A planner with a grid of one resource's day on the headless screen.
struct TPlanner {
  explicit TPlanner(h::TForm* Form) : Store(std::make_unique<TPgStore>(Database())) {
    Server = h::New<korva::TKORVAServer>(nullptr);
    Store->Connect(*Server);
    Grid = new korva::TKORVADays(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 960, 1080);
    Grid->SetServer(Server);
    Grid->Template()->CompNames()->SetText(Resource(0) + "\n");
    Grid->Template()->SetCompDate(FirstDay);
    Grid->Template()->SetActiveTemplate(korva::agtComparative);
  }
  ~TPlanner() {
    Grid->SetServer(nullptr);
    h::Free(Server);
  }
  std::unique_ptr<TPgStore> Store;
  korva::TKORVAServer* Server = nullptr;
  korva::TKORVADays* Grid = nullptr;
};

void LiveUpdate(benchmark::State& State) {
  Database();
  h::Application().SetBackend(std::make_unique<h::THeadlessBackend>(h::TSize{1920, 1080}));
  {
    h::TForm* form = h::Application().CreateForm<h::TForm>();
    form->SetBounds(0, 0, 1920, 1080);
    form->Show();
    TPlanner writer(form), reader(form);
    h::Application().ProcessMessages();
    korva::TKORVAAppt* appt = writer.Server->FindAppt("a0");
    static int n = 0; // every run writes new text: an unchanged one would not be posted
    for (auto _ : State) {
      const std::string text = Cat("Changed ", ++n);
      appt->SetDescription(text);
      State.PauseTiming(); // measured from the commit on
      appt->Post();        // committed when it returns
      State.ResumeTiming();
      korva::TKORVAAppt* shown = nullptr;
      while (!shown || shown->Description() != text) {
        pollfd p{reader.Store->ChangeSocket(), POLLIN, 0};
        ::poll(&p, 1, 5000);
        reader.Store->ReadChanges();
        shown = reader.Server->FindAppt("a0");
      }
      h::Application().ProcessMessages(); // the grid paints
    }
    h::Application().DestroyComponents();
  }
  h::Application().SetBackend(nullptr);
}
BENCHMARK(LiveUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

void ConcurrentChanges(benchmark::State& State) {
  Database();
  TPgStore store(Database());
  // Each writer has appointments of its own, all of one schedule's day, each written over
  // the version it last wrote.
  std::vector<TApptRow> mine;
  for (int i = State.thread_index(); i < 20 * Writers * 10; i += Writers) {
    TApptRow r;
    if (!store.Find(Cat("a", i), r)) State.SkipWithError("no appointment");
    mine.push_back(r);
  }
  std::size_t next = 0;
  for (auto _ : State) {
    TApptRow& r = mine[next++ % mine.size()];
    r.Description = Cat("Changed by writer ", State.thread_index()) + Cat(" ", r.Version);
    r.Version = store.Put(r);
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(ConcurrentChanges)->Threads(Writers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace planner::bench

BENCHMARK_MAIN();
