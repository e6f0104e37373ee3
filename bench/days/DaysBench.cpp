// Day-view layout with the day-N workload of the benchmark notes (2024-01-15, appointments
// from 07:00 to 18:45 on a 15-minute grid, 30 to 120 minutes long, granularity 30):
//   - rebuilding the overlap maps of 20 columns holding 2,000 appointments;
//   - one column 500 deep and the same column 2,000 deep, to see how layout grows with a
//     column's depth;
//   - the map lookups a repaint of such a column makes (each appointment's map column and
//     its group's count at its first row).
//
//   days_bench
//   days_bench --benchmark_filter=Layout --benchmark_repetitions=9
#include "bench/days/DayWorkload.h"
#include "days/ApptMap.h"
#include "server/KORVAServer.h"
#include "tests/days/DayColumnFixture.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korva::bench {
namespace {

constexpr int Granularity = 30;

/// A client holding the schedules of its columns.
class TViewer : public TKORVAComponent {
public:
  TViewer() : TKORVAComponent(nullptr) {}
};

/// `day-N` with R resources: a server loaded through OnNeedAppts, one column (and its map)
/// per resource, the maps not yet built.
struct TDayView {
  TDayView(int N, int R) : Server(host::New<TKORVAServer>(nullptr)) {
    const auto byRoom = DayAppts(N, R);
    Server->OnNeedAppts = [&](TObject*, TKORVASched* S) { LoadDayAppts(*Server, S, byRoom); };
    Viewer.SetServer(Server);
    for (int r = 0; r < R; ++r) {
      TKORVASched* s = Viewer.RetrieveSchedule(Cat("Room ", r), WorkloadDay);
      Columns.push_back(std::make_unique<test::TDayColumn>(s, Granularity));
      Maps.push_back(std::make_unique<TApptMap>(Columns.back().get()));
    }
    Server->OnNeedAppts = nullptr;
  }
  ~TDayView() {
    Maps.clear();
    Viewer.SetServer(nullptr);
    host::Free(Server);
  }
  TKORVAServer* Server;
  TViewer Viewer;
  std::vector<std::unique_ptr<test::TDayColumn>> Columns;
  std::vector<std::unique_ptr<TApptMap>> Maps;
};

TDayView& View(int N, int R) {
  static std::map<std::pair<int, int>, std::unique_ptr<TDayView>> cache;
  auto& slot = cache[{N, R}];
  if (!slot) slot = std::make_unique<TDayView>(N, R);
  return *slot;
}

// Every map of the view rebuilt from its schedule, as the grid's refresh does.
void BM_Layout(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0)), r = static_cast<int>(State.range(1));
  TDayView& v = View(n, r);
  for (auto _ : State)
    for (auto& m : v.Maps) m->Refresh();
  // The widest group of the first column, and its fullest row: out of start order an
  // appointment can need a column beyond the most that overlap on one row.
  int widest = 0, fullest = 0;
  for (int row = 0; row < v.Columns[0]->RowCount(); ++row) {
    widest = std::max(widest, v.Maps[0]->ColCount(row));
    fullest = std::max(fullest, v.Maps[0]->Matrix().Get(row, -1));
  }
  State.counters["map_cols"] = widest;
  State.counters["overlap"] = fullest;
  State.counters["ns_per_appt"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_Layout)
    ->ArgNames({"appts", "columns"})
    ->Args({2000, 20})
    ->Args({500, 1})
    ->Args({2000, 1})
    ->Unit(benchmark::kMicrosecond);

// What painting a column asks of its map for each appointment: its map column and the
// count at its first row.
void BM_LocateAll(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0)), r = static_cast<int>(State.range(1));
  TDayView& v = View(n, r);
  for (auto& m : v.Maps) m->Refresh();
  for (auto _ : State)
    for (std::size_t c = 0; c < v.Maps.size(); ++c) {
      TKORVASched* s = v.Columns[c]->Sched;
      for (int i = 0; i < s->ApptCount(); ++i) {
        TKORVAAppt* a = s->GetAppt(i);
        int first, last;
        v.Columns[c]->CalcStartEndRows(a, first, last);
        benchmark::DoNotOptimize(v.Maps[c]->LocateMapCol(a, first));
        benchmark::DoNotOptimize(v.Maps[c]->ColCount(first));
      }
    }
}
BENCHMARK(BM_LocateAll)
    ->ArgNames({"appts", "columns"})
    ->Args({2000, 20})
    ->Args({500, 1})
    ->Args({2000, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace korva::bench

BENCHMARK_MAIN();
