// Reading files with many siblings: registry files with many keys or values under one
// key, form files with many components under one owner. Names are found through an
// index, and a component inserted or freed is announced only to those that listen, so
// the time per item stays the same as the count grows.
#include "host/stream/FormFile.h"
#include "host/sys/Regedit4.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace korva::host;

namespace {

std::string SiblingKeys(int n) {
  std::string text = "REGEDIT4\r\n\r\n";
  for (int i = 0; i < n; ++i)
    text +=
        "[HKEY_CURRENT_USER\\Software\\Many\\Key" + std::to_string(i) + "]\r\n\"v\"=\"x\"\r\n\r\n";
  return text;
}

std::string SiblingValues(int n) {
  std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Many]\r\n";
  for (int i = 0; i < n; ++i) text += "\"Value" + std::to_string(i) + "\"=\"x\"\r\n";
  return text;
}

std::string SiblingComponents(int n) {
  std::string text = "object Root: TComponent\n";
  for (int i = 0; i < n; ++i)
    text += "  object Item" + std::to_string(i) + ": TComponent\n    Tag = " + std::to_string(i) +
            "\n  end\n";
  return text + "end\n";
}

void BM_Registry(benchmark::State& state, std::string (*make)(int)) {
  const std::string text = make(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TRegTree tree;
    std::string error;
    if (!ParseRegedit4(text, tree, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(tree);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK_CAPTURE(BM_Registry, Keys, SiblingKeys)
    ->RangeMultiplier(4)
    ->Range(5000, 80000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Registry, Values, SiblingValues)
    ->RangeMultiplier(4)
    ->Range(5000, 80000)
    ->Unit(benchmark::kMillisecond);

// From a large form to files of generated components far beyond any form.
void ComponentCounts(benchmark::internal::Benchmark* B) {
  for (int n : {2500, 16384, 40000, 160000}) B->Arg(n);
  B->Unit(benchmark::kMillisecond);
}

// Reading only; freeing the components is measured apart, below.
void BM_FormComponents(benchmark::State& state) {
  const std::string text = SiblingComponents(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto root = CreateComponentFromString(text);
    benchmark::DoNotOptimize(root.get());
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormComponents)->Apply(ComponentCounts);

void BM_FreeComponents(benchmark::State& state) {
  const std::string text = SiblingComponents(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto root = CreateComponentFromString(text);
    state.ResumeTiming();
    root.reset();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FreeComponents)->Apply(ComponentCounts);

void BM_FormIntoExisting(benchmark::State& state) {
  const std::string text = SiblingComponents(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TComponent root(nullptr);
    LoadComponentFromString(root, text);
    benchmark::DoNotOptimize(&root);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormIntoExisting)->Apply(ComponentCounts);

} // namespace

BENCHMARK_MAIN();
