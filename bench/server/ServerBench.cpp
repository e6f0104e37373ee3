// The data server with large data: 50 resources x 40 days (2,000 schedules) holding 1,000
// or 100,000 appointments of one to three days, loaded through OnNeedAppts the way an
// application loads its storage; then the cost of single operations at both sizes.
//
//   server_bench                      all figures
//   server_bench --benchmark_filter=Load
#include "bench/Workload.h"
#include "server/KORVAServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korva::bench {
namespace {

constexpr int Resources = 50;
constexpr int Days = 40;
constexpr int FirstDay = 45306; // 2024-01-15

struct TStored {
  std::string ID, Resource, Text;
  int Day, Days;
  double From, To;
};

/// The application's storage: the records, and for each (resource, day) the rows a query
/// for that schedule returns (a record spanning three days is a row of three queries), read
/// in order as a database cursor hands them out.
struct TStorage {
  explicit TStorage(int Count) {
    TLcg rng;
    Records.reserve(static_cast<std::size_t>(Count));
    std::vector<std::pair<std::pair<int, int>, int>> cover; // (resource, day) and record
    cover.reserve(static_cast<std::size_t>(Count) * 3);
    for (int i = 0; i < Count; ++i) {
      TStored r;
      r.ID = Cat("e", i);
      const int res = static_cast<int>(rng.Draw() * Resources);
      r.Resource = Cat("Room ", res);
      r.Day = FirstDay + static_cast<int>(rng.Draw() * Days);
      r.Days = 1 + static_cast<int>(rng.Draw() * 3);
      const int start = 7 * 60 + static_cast<int>(rng.Draw() * 48) * 15;
      const int length = 30 + static_cast<int>(rng.Draw() * 7) * 15;
      r.From = start / 1440.0;
      r.To = (start + length) / 1440.0;
      r.Text = Cat("Appt ", i) + " Dr. Smith";
      Records.push_back(r);
      for (int d = 0; d < r.Days; ++d) cover.push_back({{res, r.Day + d}, i});
    }
    // Each query's rows (and their texts) are laid out together, as a fetched result is,
    // and built without freeing memory on the way, so that the server's own allocations
    // start from a heap like an application's at startup.
    std::stable_sort(cover.begin(), cover.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = 0, end; k < cover.size(); k = end) {
      for (end = k; end < cover.size() && cover[end].first == cover[k].first;) ++end;
      std::vector<TStored>& rows = Rows[cover[k].first];
      rows.reserve(end - k);
      for (std::size_t j = k; j < end; ++j)
        rows.push_back(Records[static_cast<std::size_t>(cover[j].second)]);
    }
  }
  std::vector<TStored> Records;
  std::map<std::pair<int, int>, std::vector<TStored>> Rows;
};

/// A client that holds every schedule it asked for.
class TViewer : public TKORVAComponent {
public:
  TViewer() : TKORVAComponent(nullptr) {}
};

/// A server loaded with the whole workload; one per size, kept for all benchmarks.
struct TLoaded {
  explicit TLoaded(int Count) : Storage(Count), Server(host::New<TKORVAServer>(nullptr)) {
    Server->OnNeedAppts = [this](TObject*, TKORVASched* S) { Fill(S); };
    Viewer.SetServer(Server);
    const auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < Resources; ++r)
      for (int d = 0; d < Days; ++d) Viewer.RetrieveSchedule(Cat("Room ", r), FirstDay + d);
    LoadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  ~TLoaded() {
    Viewer.SetServer(nullptr);
    host::Free(Server);
  }
  void Fill(TKORVASched* S) {
    const int res = std::stoi(S->SchedName().substr(5));
    auto it = Storage.Rows.find({res, static_cast<int>(S->SchedDate())});
    if (it == Storage.Rows.end()) return;
    for (const TStored& r : it->second) {
      TKORVAAppt* a = nullptr;
      bool isNew = false;
      Server->RequestAppt(r.ID, a, isNew);
      if (!isNew) continue;
      a->SetStartEnd(r.Day, r.From, r.Day + r.Days - 1, r.To);
      a->SetDescription(r.Text);
      a->AddSchedule(r.Resource);
    }
  }
  TStorage Storage;
  TKORVAServer* Server;
  TViewer Viewer;
  double LoadSeconds = 0;
};

TLoaded& Loaded(int Count) {
  static std::map<int, std::unique_ptr<TLoaded>> cache;
  auto& slot = cache[Count];
  if (!slot) slot = std::make_unique<TLoaded>(Count);
  return *slot;
}

void BM_Load(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  double total = 0;
  for (auto _ : State) {
    TLoaded loaded(n);
    total += loaded.LoadSeconds;
    State.SetIterationTime(loaded.LoadSeconds);
  }
  State.counters["us_per_appt"] = total * 1e6 / (static_cast<double>(State.iterations()) * n);
}
BENCHMARK(BM_Load)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FindAppt(benchmark::State& State) {
  TLoaded& l = Loaded(static_cast<int>(State.range(0)));
  // 1,024 IDs spread over the whole list, so that the benchmark's own data stays in cache.
  const auto& recs = l.Storage.Records;
  std::vector<std::string> ids;
  for (std::size_t k = 0; k < 1024; ++k) ids.push_back(recs[(k * 7919) % recs.size()].ID);
  std::size_t i = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(l.Server->FindAppt(ids[i++ & 1023]));
  }
}
BENCHMARK(BM_FindAppt)->Arg(1000)->Arg(100000);

void BM_FindSchedule(benchmark::State& State) {
  TLoaded& l = Loaded(static_cast<int>(State.range(0)));
  int i = 0;
  std::vector<std::string> names;
  for (int r = 0; r < Resources; ++r) names.push_back(Cat("room ", r));
  for (auto _ : State) {
    benchmark::DoNotOptimize(l.Server->FindSchedule(names[i % Resources], FirstDay + i % Days));
    i += 13;
  }
}
BENCHMARK(BM_FindSchedule)->Arg(1000)->Arg(100000);

void BM_RequestNewSchedule(benchmark::State& State) {
  TLoaded& l = Loaded(static_cast<int>(State.range(0)));
  int day = FirstDay + 1000;
  std::vector<std::pair<std::string, int>> made;
  for (auto _ : State) {
    l.Viewer.RetrieveSchedule("Room 7", day);
    made.emplace_back("Room 7", day++);
  }
  // Not timed (the loop is over): release them and free them in one forced flush.
  for (const auto& [name, d] : made) l.Viewer.ReleaseSchedule(name, d);
  l.Server->Flush(true);
}
BENCHMARK(BM_RequestNewSchedule)->Arg(1000)->Arg(100000);

void BM_SetStartEndThreeDays(benchmark::State& State) {
  TLoaded& l = Loaded(static_cast<int>(State.range(0)));
  const TStored* rec = nullptr;
  for (const TStored& r : l.Storage.Records)
    if (r.Days == 3 && r.Day + 3 < FirstDay + Days) {
      rec = &r;
      break;
    }
  TKORVAAppt* a = l.Server->FindAppt(rec->ID);
  int shift = 0;
  for (auto _ : State) {
    shift ^= 1; // one day later and back: one schedule left, one joined each time
    a->SetStartEnd(rec->Day + shift, rec->From, rec->Day + shift + 2, rec->To);
  }
}
BENCHMARK(BM_SetStartEndThreeDays)->Arg(1000)->Arg(100000);

void BM_ForcedFlush(benchmark::State& State) {
  // Every schedule is held and every appointment shown: nothing to free.
  TLoaded& l = Loaded(static_cast<int>(State.range(0)));
  for (auto _ : State) l.Server->Flush(true);
}
BENCHMARK(BM_ForcedFlush)->Arg(1000)->Arg(100000);

void BM_RefreshAppts(benchmark::State& State) {
  // Reloads every appointment: its cost grows with their number by nature.
  TLoaded& l = Loaded(static_cast<int>(State.range(0)));
  for (auto _ : State) l.Server->RefreshAppts();
  State.counters["ns_per_appt"] =
      benchmark::Counter(static_cast<double>(State.iterations()) * l.Server->ApptCount(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefreshAppts)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korva::bench

BENCHMARK_MAIN();
