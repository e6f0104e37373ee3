// A 1920 x 1080 frame: full-frame FillRect against memset of the same buffer, full-frame
// BitBlt against memcpy, and 10,000 short text runs with a warm glyph cache (reported per
// glyph). Goals: fill and blit within 1.5 times the memory operation; cached text at no
// more than 0.15 us per glyph.
#include "host/graphics/Graphics.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

using namespace korva::host;

namespace {

constexpr int FrameW = 1920, FrameH = 1080;
constexpr std::size_t FrameBytes = std::size_t{FrameW} * FrameH * 4;

void FillRectFrame(benchmark::State& state) {
  TBitmap frame(FrameW, FrameH);
  TCanvas& c = frame.Canvas();
  int i = 0;
  for (auto _ : state) {
    c.Brush().SetColor(static_cast<TColor>(0x102030 + (i++ & 0xF)));
    c.FillRect({0, 0, FrameW, FrameH});
    benchmark::DoNotOptimize(frame.Bits());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FrameBytes));
}
BENCHMARK(FillRectFrame)->Unit(benchmark::kMillisecond);

void MemsetFrame(benchmark::State& state) {
  std::vector<std::uint32_t> frame(std::size_t{FrameW} * FrameH);
  int i = 0;
  for (auto _ : state) {
    std::memset(frame.data(), 0x20 + (i++ & 0xF), FrameBytes);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FrameBytes));
}
BENCHMARK(MemsetFrame)->Unit(benchmark::kMillisecond);

void BitBltFrame(benchmark::State& state) {
  TBitmap src(FrameW, FrameH), dst(FrameW, FrameH);
  src.Canvas().Brush().SetColor(clTeal);
  src.Canvas().FillRect({0, 0, FrameW, FrameH});
  for (auto _ : state) {
    BitBlt(dst.Canvas(), 0, 0, FrameW, FrameH, src.Canvas(), 0, 0, SRCCOPY);
    benchmark::DoNotOptimize(dst.Bits());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FrameBytes));
}
BENCHMARK(BitBltFrame)->Unit(benchmark::kMillisecond);

// Most of a frame, row by row (a partial repaint served from a paint buffer).
void BitBltInner(benchmark::State& state) {
  TBitmap src(FrameW, FrameH), dst(FrameW, FrameH);
  src.Canvas().Brush().SetColor(clTeal);
  src.Canvas().FillRect({0, 0, FrameW, FrameH});
  for (auto _ : state) {
    BitBlt(dst.Canvas(), 8, 8, FrameW - 16, FrameH - 16, src.Canvas(), 8, 8, SRCCOPY);
    benchmark::DoNotOptimize(dst.Bits());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * std::size_t{FrameW - 16} * (FrameH - 16) * 4));
}
BENCHMARK(BitBltInner)->Unit(benchmark::kMillisecond);

void MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint32_t> src(std::size_t{FrameW} * FrameH, 0x808000), dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), FrameBytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FrameBytes));
}
BENCHMARK(MemcpyFrame)->Unit(benchmark::kMillisecond);

// 10,000 runs of short appointment-like texts laid over the frame in reading order, as a
// view paints them (cells of 96 x 16 pixels, starting again at the top when the frame is
// full), on a transparent background.
void TextRunsWarm(benchmark::State& state) {
  TBitmap frame(FrameW, FrameH);
  TCanvas& c = frame.Canvas();
  c.Brush().SetColor(clWindow);
  c.FillRect({0, 0, FrameW, FrameH});
  c.Brush().SetStyle(bsClear);
  c.Font().SetName("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const std::string texts[] = {"Meeting 10:30", "Lunch", "Call Anna", "Review Q3 plan",
                               "Dentist 14:00", "Standup"};
  std::size_t glyphs = 0;
  for (const auto& t : texts) c.TextOut(0, 0, t); // warm the glyph cache
  for (auto _ : state) {
    glyphs = 0;
    for (int i = 0; i < 10000; ++i) {
      const std::string& t = texts[i % 6];
      const int cell = i % ((FrameW / 96) * (FrameH / 16));
      c.TextOut((cell % (FrameW / 96)) * 96, (cell / (FrameW / 96)) * 16, t);
      glyphs += t.size();
    }
    benchmark::ClobberMemory();
  }
  state.counters["glyphs"] = static_cast<double>(glyphs);
  state.counters["us_per_glyph"] = benchmark::Counter(
      static_cast<double>(glyphs) * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(TextRunsWarm)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
