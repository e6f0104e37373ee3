// The day printer with the day-2000 workload of the benchmark notes (20 resource columns,
// 2,000 appointments, half-hour rows, the grid's default look taken with SetProperties):
// 50 pages of A4 portrait at 300 dpi, the day in five bands of ten rows and the columns
// in ten bands of two.
//   - Prepare: dividing the day and recording the 50 pages as metafiles;
//   - PrepareToPdf: that and printing them to a PDF file (cairo), what an application
//     that prints a day waits for.
// `s_per_page` is the time of one page (the goal: at most 0.1 s).
//
//   daysprint_bench
//   daysprint_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "bench/days/DayWorkload.h"
#include "daysprint/KORVADaysPrinter.h"
#include "host/controls/Forms.h"
#include "host/controls/HeadlessBackend.h"
#include "host/printing/Printer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace korva::bench {
namespace {

constexpr int Rooms = 20, Appts = 2000, Pages = 50;

struct TPrintedDay {
  TPrintedDay() {
    setenv("CUPS_SERVER", "/nonexistent/korva-bench-cups.sock", 1);
    host::Application().SetBackend(
        std::make_unique<host::THeadlessBackend>(host::TSize{1920, 1080}));
    Pdf = (std::filesystem::temp_directory_path() / "korva-daysprint-bench.pdf").string();
    host::SetPrinter(std::make_unique<host::TPrinter>());
    host::Printer().SetPrinterIndex(host::Printer().AddPdfPrinter(
        "PDF", Pdf, host::TPageSetup::Make(host::PaperA4(), 300, {500, 500, 500, 500})));

    Server = host::New<TKORVAServer>(nullptr);
    HoldDay(*Server, Holder, Appts, Rooms);

    Form = host::Application().CreateForm<host::TForm>();
    Grid = new TKORVADays(Form);
    Grid->SetParent(Form);
    Grid->SetGranularity(30);
    Printer = host::New<TKORVADaysPrinter>(nullptr);
    Printer->SetServer(Server);
    Printer->SetProperties(Grid);
    Printer->SetColor(host::clWhite);
    for (int r = 0; r < Rooms; ++r)
      Printer->Cols()->Add()->SetSchedule(Cat("Room ", r), WorkloadDay);
    Printer->DaysPageLayout()->SetRowsPerPage(10);
    Printer->DaysPageLayout()->SetColsPerPage(2);
    Printer->DaysPageLayout()->SetAlwaysShowColHdr(true);
    Printer->DaysPageLayout()->SetAlwaysShowRowHdr(true);
  }
  ~TPrintedDay() {
    host::Free(Printer);
    host::Application().DestroyComponents();
    Holder.SetServer(nullptr);
    host::Free(Server);
    host::SetPrinter(nullptr);
    host::Application().SetBackend(nullptr);
    std::filesystem::remove(Pdf);
  }

  std::string Pdf;
  TKORVAServer* Server = nullptr;
  TDayHolder Holder;
  host::TForm* Form = nullptr;
  TKORVADays* Grid = nullptr;
  TKORVADaysPrinter* Printer = nullptr;
};

void Run(benchmark::State& State, bool ToPdf) {
  TPrintedDay day;
  for (auto _ : State) {
    day.Printer->Prepare();
    if (ToPdf) day.Printer->Print();
  }
  if (day.Printer->GetPageCount() != Pages) State.SkipWithError("not 50 pages");
  State.counters["s_per_page"] = benchmark::Counter(
      Pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Prepare(benchmark::State& State) {
  Run(State, false);
}
void BM_PrepareToPdf(benchmark::State& State) {
  Run(State, true);
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareToPdf)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korva::bench

BENCHMARK_MAIN();
