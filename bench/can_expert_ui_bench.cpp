// One recomputation of the CAN expert view, offscreen: 20 signals decoded over a full buffer of
// 50,000 frames, summaries and series rebuilt and handed to the charts and the table (target:
// under 30 ms, a tenth of the live refresh). The decoding alone is measured beside it.
#include <benchmark/benchmark.h>

#include "widget_bench_main.h"
#include "features/can_dump/domain/can_networks.h"
#include "features/can_dump/presentation/can_expert_mode_view.h"

using namespace oskro;

namespace {

constexpr int kFrames = 50000;
constexpr int kSignals = 20;

std::vector<CanFrame> frames() {
  std::vector<CanFrame> out;
  out.reserve(kFrames);
  for (int n = 0; n < kFrames; ++n) {
    const char bytes[8] = {char(n), char(n >> 8), char(n % 7), 4, 5, char(n % 3), 7, char(n % 5)};
    out.push_back(CanFrame::make(n % 2, std::uint32_t(0x100 + n % 10), false, n / 1000.0, QByteArrayView(bytes, 8)));
  }
  return out;
}

CanSignalList signalList() {
  CanSignalList out;
  for (int i = 0; i < kSignals; ++i) {
    auto s = std::make_shared<CanSignalDefinition>();
    s->id = QStringLiteral("sig-%1").arg(i);
    s->bus = i % 2;
    s->frame = 0x100 + (i % 10);
    s->offsetBits = (i % 4) * 8;
    s->lengthBits = i % 3 == 0 ? 16 : 8;
    s->plotIndex = i % 2;
    out.push_back(s);
  }
  return out;
}

void BM_ExpertRecompute(benchmark::State& state) {
  CanSignalListNotifier shared;
  shared.setValue(signalList());
  CanExpertViewArgs args;
  args.frames = frames();
  args.sharedSignals = &shared;
  CanExpertModeView view(args);
  view.resize(1400, 800);
  view.show();
  view.addPlot();
  for (auto _ : state) view.recompute();
}
BENCHMARK(BM_ExpertRecompute)->Unit(benchmark::kMillisecond);

void BM_DecodeOnly(benchmark::State& state) {
  const auto buffer = frames();
  const auto list = signalList();
  for (auto _ : state) {
    // As the view decodes: the buffer indexed by bus and identifier once per pass.
    const CanFrameIndex index(buffer);
    for (const auto& s : list) benchmark::DoNotOptimize(summarizeAnalysis(index, *s));
    benchmark::DoNotOptimize(buildSeries(index, list));
  }
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::runWidgetBenchmarks(argc, argv); }
