// Day-view painting with the day-2000 workload of the benchmark notes (20 resource columns,
// 2,000 appointments, 1920 x 1080, half-hour rows, 07:00 to 21:00 in view):
//   - Repaint: a full repaint of the grid into its paint buffer and onto the screen;
//   - FromData: the grid connecting its 20 columns to the schedules the server holds,
//     laying them out and painting (the template switched on);
//   - Move: appointment e0 moved 90 minutes later through SetStartEnd, until the grid has
//     taken the refresh notification, rebuilt the maps of the columns showing its schedule
//     and repainted; `layout_us` is the part until the maps are rebuilt;
//   - Memset: filling the same buffer with memset, the floor of any repaint.
//
//   paint_bench
//   paint_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "bench/days/DayWorkload.h"
#include "days/KORVADays.h"
#include "host/controls/Forms.h"
#include "host/controls/HeadlessBackend.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace korva::bench {
namespace {

using TClock = std::chrono::steady_clock;

constexpr int Width = 1920, Height = 1080, Rooms = 20, Appts = 2000;

/// The grid, telling when it has laid out its columns after a refresh and when its paint
/// starts.
class TTimedDays : public TKORVADays {
public:
  using TKORVADays::TKORVADays;
  TClock::time_point LaidOut, PaintStart;
  int Paints = 0;

  void RefreshControl() override {
    TKORVADays::RefreshControl();
    LaidOut = TClock::now();
  }

protected:
  void Paint() override {
    PaintStart = TClock::now();
    ++Paints;
    TKORVADays::Paint();
  }
};

/// The day-2000 view on a headless screen.
struct TPaintView {
  TPaintView() {
    host::Application().SetBackend(
        std::make_unique<host::THeadlessBackend>(host::TSize{Width, Height}));
    Server = host::New<TKORVAServer>(nullptr);
    HoldDay(*Server, Holder, Appts, Rooms);

    Form = host::Application().CreateForm<host::TForm>();
    Form->SetBounds(0, 0, Width, Height);
    Form->Show();
    Grid = new TTimedDays(Form);
    Grid->SetParent(Form);
    Grid->SetBorderStyle(host::TBorderStyle::bsNone);
    Grid->SetBounds(0, 0, Width, Height);
    Grid->SetGranularity(30);
    Grid->SetServer(Server);
    std::string names;
    for (int r = 0; r < Rooms; ++r) names += Cat("Room ", r) + "\n";
    Grid->Template()->CompNames()->SetText(names);
    Grid->Template()->SetCompDate(WorkloadDay);
    Connect();
  }
  ~TPaintView() {
    host::Application().DestroyComponents();
    Holder.SetServer(nullptr);
    host::Free(Server);
    host::Application().SetBackend(nullptr);
  }
  /// The template on: the columns connect and lay out; 07:00 to 21:00 in view.
  void Connect() {
    Grid->Template()->SetActiveTemplate(agtComparative);
    Grid->SetRowHeight(Grid->GetDataHeight() / 28);
    Grid->SetTopRow(14);
  }
  void Disconnect() {
    Grid->Template()->SetActiveTemplate(agtNone);
    Grid->Cols()->Clear();
  }
  void Repaint() {
    Grid->Invalidate();
    host::Application().ProcessMessages();
  }

  TKORVAServer* Server = nullptr;
  TDayHolder Holder;
  host::TForm* Form = nullptr;
  TTimedDays* Grid = nullptr;
};

TPaintView& View() {
  static TPaintView view;
  return view;
}

void BM_Repaint(benchmark::State& State) {
  TPaintView& v = View();
  v.Repaint();
  for (auto _ : State) v.Repaint();
  State.counters["appts"] = v.Server->ApptCount();
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

void BM_FromData(benchmark::State& State) {
  TPaintView& v = View();
  for (auto _ : State) {
    State.PauseTiming();
    v.Disconnect();
    host::Application().ProcessMessages();
    State.ResumeTiming();
    v.Connect();
    v.Repaint();
  }
  State.counters["paints"] = v.Grid->Paints;
}
BENCHMARK(BM_FromData)->Unit(benchmark::kMillisecond);

void BM_Move(benchmark::State& State) {
  TPaintView& v = View();
  v.Repaint();
  TKORVAAppt* e0 = v.Server->FindAppt("e0");
  const TDateTime start = e0->StartTime(), end = e0->EndTime();
  const TDateTime later = 90.0 / 1440;
  double layout = 0;
  for (auto _ : State) {
    const TClock::time_point t0 = TClock::now();
    e0->SetStartEnd(WorkloadDay, start + later, WorkloadDay, end + later);
    host::Application().ProcessMessages();
    const TClock::time_point t1 = TClock::now();
    State.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    layout += std::chrono::duration<double, std::micro>(v.Grid->LaidOut - t0).count();
    // Back, outside the measure.
    e0->SetStartEnd(WorkloadDay, start, WorkloadDay, end);
    host::Application().ProcessMessages();
  }
  State.counters["layout_us"] = layout / static_cast<double>(State.iterations());
}
BENCHMARK(BM_Move)->UseManualTime()->Unit(benchmark::kMillisecond);

// The move's layout work alone: SetStartEnd through the refresh to the rebuilt maps.
void BM_MoveLayout(benchmark::State& State) {
  TPaintView& v = View();
  v.Repaint();
  TKORVAAppt* e0 = v.Server->FindAppt("e0");
  const TDateTime start = e0->StartTime(), end = e0->EndTime();
  const TDateTime later = 90.0 / 1440;
  for (auto _ : State) {
    const TClock::time_point t0 = TClock::now();
    e0->SetStartEnd(WorkloadDay, start + later, WorkloadDay, end + later);
    State.SetIterationTime(std::chrono::duration<double>(TClock::now() - t0).count());
    e0->SetStartEnd(WorkloadDay, start, WorkloadDay, end);
  }
  v.Repaint();
}
BENCHMARK(BM_MoveLayout)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Memset(benchmark::State& State) {
  // Painted first: run before the others (repetitions interleaved), the buffer would still
  // be empty and its iteration count estimated from clearing nothing.
  View().Repaint();
  host::TBitmap& b = View().Grid->PaintBuffer();
  for (auto _ : State) {
    std::memset(b.Bits(), 0xFF, sizeof(std::uint32_t) * b.Width() * b.Height());
    benchmark::ClobberMemory();
  }
  State.counters["pixels"] = b.Width() * b.Height();
}
BENCHMARK(BM_Memset)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korva::bench

BENCHMARK_MAIN();
