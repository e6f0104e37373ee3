// The planner's storage and the day-view grid on a large database: 100,000 appointments
// over two years (2024-01-01 on) and 50 resources, one in ten shared by two resources.
// The database is made once per run in a temporary folder (one transaction), then:
//   - Open: opening the database and showing a day of ten resources, painted
//     (OpenDatabase: the database alone);
//   - SwitchDate: the next day of the same ten resources, loaded from SQLite and painted;
//   - Scroll: the grid scrolled by a screen of rows and painted;
//   - LoadSchedule: one resource's day read by the store's query alone.
// On a headless screen of 1920 x 1080 pixels.
//
//   planner_bench
//   planner_bench --benchmark_filter=SwitchDate --benchmark_repetitions=9
#include "bench/Workload.h"
#include "bench/planner/BenchAppts.h"
#include "examples/planner/PlannerStore.h"

#include <korva/days/KORVADays.h>
#include <korva/host/controls/Forms.h>
#include <korva/host/controls/HeadlessBackend.h>
#include <korva/host/datetime/DateTime.h>
#include <korva/server/KORVAServer.h>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace planner::bench {
namespace {

namespace fs = std::filesystem;
namespace h = korva::host;
using korva::bench::Cat;

constexpr int Appointments = 100000, Resources = 50, Days = 731, Shown = 10;
const TDate FirstDay = h::EncodeDate(2024, 1, 1);

/// The database, made on first use and removed when the program ends.
const std::string& Database() {
  static const struct TFile {
    TFile() {
      Dir = fs::temp_directory_path() / Cat("korva-planner-bench-", static_cast<int>(getpid()));
      fs::create_directories(Dir);
      Path = (Dir / "planner.db").string();
      TPlannerStore store(Path);
      korva::bench::TLcg rng;
      std::vector<TApptRow> rows;
      rows.reserve(Appointments);
      for (int i = 0; i < Appointments; ++i) {
        const int day = static_cast<int>(rng.Draw() * Days);
        TApptRow r = BenchAppt(i, FirstDay + day, Resources, rng);
        if (rng.Draw() < 0.1) r.Resources.push_back(Resource((i + 7) % Resources));
        rows.push_back(std::move(r));
      }
      store.PutAll(rows);
      std::vector<std::string> names;
      for (int i = 0; i < Resources; ++i) names.push_back(Resource(i));
      store.SetResources(names);
    }
    ~TFile() {
      std::error_code ec;
      fs::remove_all(Dir, ec);
    }
    fs::path Dir;
    std::string Path;
  } file;
  return file.Path;
}

/// The planner's objects without Qt: the store, the server and a grid of ten resources
/// on a form of the headless screen.
struct TPlanner {
  TPlanner() {
    Store = std::make_unique<TPlannerStore>(Database());
    Server = h::New<korva::TKORVAServer>(nullptr);
    Store->Connect(*Server);
    Form = h::Application().CreateForm<h::TForm>();
    Form->SetBounds(0, 0, 1920, 1080);
    Form->Show();
    Grid = new korva::TKORVADays(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 1920, 1080);
    Grid->SetServer(Server);
    std::string names;
    for (int i = 0; i < Shown; ++i) names += Resource(i) + "\n";
    Grid->Template()->CompNames()->SetText(names);
    Grid->Template()->SetCompDate(FirstDay + 100);
    Grid->Template()->SetActiveTemplate(korva::agtComparative);
    Grid->SetRowHeight(22);
    Grid->SetTopRow(14);
    Paint();
  }
  ~TPlanner() {
    h::Application().DestroyComponents();
    h::Free(Server);
  }
  static void Paint() { h::Application().ProcessMessages(); }
  std::unique_ptr<TPlannerStore> Store;
  korva::TKORVAServer* Server = nullptr;
  h::TForm* Form = nullptr;
  korva::TKORVADays* Grid = nullptr;
};

struct TScreen {
  TScreen() {
    h::Application().SetBackend(std::make_unique<h::THeadlessBackend>(h::TSize{1920, 1080}));
  }
  ~TScreen() { h::Application().SetBackend(nullptr); }
};

void Open(benchmark::State& State) {
  Database();
  TScreen screen;
  for (auto _ : State) {
    auto p = std::make_unique<TPlanner>();
    benchmark::DoNotOptimize(p->Grid->Cols()->Count());
    State.PauseTiming(); // closing is not opening
    p.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(Open)->Unit(benchmark::kMillisecond);

void SwitchDate(benchmark::State& State) {
  TScreen screen;
  TPlanner p;
  for (auto _ : State) {
    p.Grid->NextDate(); // a day not shown before: its schedules come from SQLite
    TPlanner::Paint();
  }
}
BENCHMARK(SwitchDate)->Unit(benchmark::kMillisecond);

void Scroll(benchmark::State& State) {
  TScreen screen;
  TPlanner p;
  int top = 14;
  for (auto _ : State) {
    top = top == 14 ? 30 : 14;
    p.Grid->SetTopRow(top);
    TPlanner::Paint();
  }
}
BENCHMARK(Scroll)->Unit(benchmark::kMillisecond);

void OpenDatabase(benchmark::State& State) {
  Database();
  for (auto _ : State) {
    TPlannerStore store(Database());
    benchmark::DoNotOptimize(store.Created());
  }
}
BENCHMARK(OpenDatabase)->Unit(benchmark::kMillisecond);

void LoadSchedule(benchmark::State& State) {
  TPlannerStore store(Database());
  int day = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(store.Load(Resource(day % Resources), FirstDay + day % Days));
    ++day;
  }
}
BENCHMARK(LoadSchedule)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace planner::bench

BENCHMARK_MAIN();
