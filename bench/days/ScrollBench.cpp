// Day-view scrolling and date navigation with the day-N workload of the benchmark notes on
// every date (2,000 appointments a day over 20 resources, 07:00 to 18:45 on a 15-minute
// grid, 30 to 120 minutes long, granularity 30), in a real grid on the headless backend:
//   - a week on for 20 resources over 7 days (140 columns, each column's date moved on
//     7 days inside one update of the columns): the 140 new schedules are loaded through
//     OnNeedAppts and every column laid out;
//   - the 1920 x 1080 view of the notes (20 columns, the rows from 07:00 to 21:00 filling
//     the data area) scrolled a row down and back up, as the wheel and the bar's arrows do,
//     with the repaint that follows and without it;
//   - columns added one by one, outside a begin/end update, as a program building its
//     view column by column does (50 and 200 columns, 20 resources over as many days as
//     that takes), each column connected as it is added.
// Counters: `loads` (schedules requested from the application per move), `layouts`
// (column layouts rebuilt per move, from the appointments placed, counted in an untimed
// pass with the grid hidden, since painting places them too).
//
//   days_scroll_bench
//   days_scroll_bench --benchmark_repetitions=9
#include "bench/Workload.h"
#include "days/KORVADays.h"
#include "host/controls/Forms.h"
#include "host/controls/HeadlessBackend.h"
#include "tests/days/CountingDays.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace korva::bench {
namespace {

using test::TCountingDays;

constexpr int WorkloadDay = 45306; // 2024-01-15
constexpr int Rooms = 20;
constexpr int Appts = 2000;

/// The appointments of one day of the workload: start and length in minutes, by room.
struct TDayPlan {
  struct TAppt {
    int Index, Start, Length;
  };
  TDayPlan() : ByRoom(Rooms) {
    TLcg rng;
    for (int i = 0; i < Appts; ++i) {
      const int start = 7 * 60 + static_cast<int>(rng.Draw() * 48) * 15;
      const int length = 30 + static_cast<int>(rng.Draw() * 7) * 15;
      ByRoom[static_cast<std::size_t>(i % Rooms)].push_back({i, start, length});
    }
  }
  std::vector<std::vector<TAppt>> ByRoom;
};

/// A shown form with a grid on a server that loads the workload for every date.
struct TView {
  TView(int Width, int Height) {
    auto backend = std::make_unique<host::THeadlessBackend>(host::TSize{Width, Height});
    host::Application().SetBackend(std::move(backend));
    Server = host::New<TKORVAServer>(nullptr);
    Server->Cache()->SetCacheType(ctNone); // only the forced flushes between moves free
    Server->OnNeedAppts = [this](TObject*, TKORVASched* S) {
      ++Loads;
      const int day = static_cast<int>(S->SchedDate());
      const int room = std::stoi(S->SchedName().substr(5));
      for (const TDayPlan::TAppt& p : Plan.ByRoom[static_cast<std::size_t>(room)]) {
        TKORVAAppt* a = nullptr;
        bool isNew = false;
        Server->RequestAppt(Cat("e", p.Index) + Cat("-", day), a, isNew);
        a->SetStartEnd(day, p.Start / 1440.0, day, (p.Start + p.Length) / 1440.0);
        a->SetDescription(Cat("Appt ", p.Index) + " Dr. Smith");
        a->AddSchedule(S->SchedName());
      }
    };
    Form = host::Application().CreateForm<host::TForm>();
    Form->SetBounds(0, 0, Width, Height);
    Form->Show();
    Grid = new TCountingDays(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, Form->ClientWidth(), Form->ClientHeight());
    Grid->SetServer(Server);
    host::Application().ProcessMessages();
  }
  ~TView() {
    host::Application().DestroyComponents();
    host::Free(Server);
    host::Application().SetBackend(nullptr);
  }
  /// Loads and layouts of Operation, run once with the grid hidden.
  void Count(const std::function<void()>& Operation, double& Loaded, double& Layouts) {
    Grid->Hide();
    const int loads = Loads;
    const long long placed = Grid->Placed;
    Operation();
    Loaded = Loads - loads;
    Layouts = static_cast<double>(Grid->Placed - placed) * Rooms / Appts;
    Grid->Show();
  }

  TDayPlan Plan;
  TKORVAServer* Server = nullptr;
  host::TForm* Form = nullptr;
  TCountingDays* Grid = nullptr;
  int Loads = 0;
};

void BM_WeekOn(benchmark::State& State) {
  TView v(1920, 1080);
  v.Grid->SetMinColWidth(40);
  v.Grid->Cols()->BeginUpdate();
  for (int d = 0; d < 7; ++d)
    for (int r = 0; r < Rooms; ++r)
      v.Grid->Cols()->Add()->SetSchedule(Cat("Room ", r), WorkloadDay + d);
  v.Grid->Cols()->EndUpdate();
  v.Grid->SetTopRow(14);
  auto weekOn = [&] {
    TKORVADaysCols& cols = *v.Grid->Cols();
    cols.BeginUpdate();
    for (int i = 0; i < cols.Count(); ++i)
      cols.Items(i)->SetSchedDate(cols.Items(i)->SchedDate() + 7);
    cols.EndUpdate();
  };
  // Each move goes to dates not loaded yet; the week left behind is freed untimed.
  auto freeOld = [&] { v.Server->Flush(true); };
  double loads = 0, layouts = 0;
  v.Count(weekOn, loads, layouts);
  freeOld();
  for (auto _ : State) {
    weekOn();
    State.PauseTiming();
    freeOld();
    State.ResumeTiming();
  }
  State.counters["columns"] = v.Grid->Cols()->Count();
  State.counters["loads"] = loads;
  State.counters["layouts"] = layouts;
}
BENCHMARK(BM_WeekOn)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The view of the notes scrolled a row down and back up, with (Paint) or without the
/// repaint that follows.
void ScrollRow(benchmark::State& State, bool Paint) {
  TView v(1920, 1080);
  TKORVADays& g = *v.Grid;
  for (int r = 0; r < Rooms; ++r) g.Template()->CompNames()->Add(Cat("Room ", r));
  g.Template()->SetCompDate(WorkloadDay);
  g.Template()->SetActiveTemplate(agtComparative);
  // The rows from 07:00 to 21:00 fill the data area.
  g.SetRowHeight(g.GetDataHeight() / 28);
  g.SetTopRow(14);
  host::Application().ProcessMessages();
  auto rowDownAndUp = [&] {
    g.SetTopRow(g.TopRow() + 1);
    g.SetTopRow(g.TopRow() - 1);
  };
  double loads = 0, layouts = 0;
  v.Count(rowDownAndUp, loads, layouts);
  for (auto _ : State) {
    rowDownAndUp();
    if (Paint) host::Application().ProcessMessages();
  }
  State.counters["loads"] = loads / 2;
  State.counters["layouts"] = layouts / 2;
}

void BM_ScrollRowAndPaint(benchmark::State& State) {
  ScrollRow(State, true);
}
BENCHMARK(BM_ScrollRowAndPaint)->Unit(benchmark::kMicrosecond);

void BM_ScrollRowOnly(benchmark::State& State) {
  ScrollRow(State, false);
}
BENCHMARK(BM_ScrollRowOnly)->Unit(benchmark::kMicrosecond);

/// Columns added one at a time to an empty grid, each given its schedule at once. The
/// schedules stay loaded in the server between runs (its cache frees nothing), so what is
/// measured is the grid: each new column's width, the shares of the others, the scroll
/// bars, the connection and the repaint request. The counters are those of the first pass,
/// which also loads the schedules.
void BM_AddColsOneByOne(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  TView v(1920, 1080);
  auto addAll = [&] {
    for (int i = 0; i < n; ++i)
      v.Grid->Cols()->Add()->SetSchedule(Cat("Room ", i % Rooms), WorkloadDay + i / Rooms);
  };
  double loads = 0, layouts = 0;
  v.Count(addAll, loads, layouts);
  for (auto _ : State) {
    State.PauseTiming();
    v.Grid->Cols()->Clear();
    State.ResumeTiming();
    addAll();
  }
  State.counters["loads"] = loads;
  State.counters["layouts"] = layouts;
}
BENCHMARK(BM_AddColsOneByOne)->ArgName("columns")->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korva::bench

BENCHMARK_MAIN();
