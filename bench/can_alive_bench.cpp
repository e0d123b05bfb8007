// Captured CAN frames through the status bar's last-seen table: every frame is recorded, and
// the preset checks ask whether identifiers are alive on their bus.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "shell/domain/can_alive.h"

namespace {

struct Frame {
  std::uint32_t id;
  int bus;
};

// 4 buses, 2,000 identifiers, frames in a shuffled but repeating order.
std::vector<Frame> traffic() {
  std::vector<Frame> frames;
  std::mt19937 random(7);
  for (int i = 0; i < 1 << 16; ++i) frames.push_back({0x100 + std::uint32_t(random() % 2000), int(random() % 4)});
  return frames;
}

void BM_RecordFrames(benchmark::State& state) {
  const auto frames = traffic();
  oskro::CanAliveTable table;
  qint64 now = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    const Frame& f = frames[i++ & (frames.size() - 1)];
    table.record(f.id, f.bus, now += 3);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordFrames);

void BM_RecordAndCheckPresets(benchmark::State& state) {
  const auto frames = traffic();
  oskro::CanAliveTable table;
  qint64 now = 0;
  std::size_t i = 0;
  int alive = 0;
  for (auto _ : state) {
    const Frame& f = frames[i & (frames.size() - 1)];
    table.record(f.id, f.bus, now += 3);
    // A tick's worth of preset checks every 1,000 frames (16 presets).
    if ((++i % 1000) == 0)
      for (std::uint32_t p = 0; p < 16; ++p) alive += table.isAlive(0x100 + p * 100, int(p % 4), now);
  }
  benchmark::DoNotOptimize(alive);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordAndCheckPresets);

}  // namespace
