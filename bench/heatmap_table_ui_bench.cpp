// The heat map table widget offscreen, for a 32 x 32 map and the largest (256 x 256, the widest
// axis a map can have): a full repaint of what is shown (scrolled at its natural size, and the
// whole grid fitted into the view), the update and repaint after one changed cell, and one
// step of the live marker. Target for each: one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "widget_bench_main.h"
#include "components/icons/icons.h"
#include "features/map_tuning/presentation/tuner_heatmap_table.h"

using namespace oskro;

namespace {

TunerHeatmapTableParams mapOf(int n, bool fit) {
  TunerHeatmapTableParams p;
  QList<double> axis;
  for (int i = 0; i < n; ++i) axis << i * 10.0;
  for (int r = 0; r < n; ++r) {
    QList<double> row;
    for (int c = 0; c < n; ++c) row << (r * 7 + c * 3) % 200 + 0.5;
    p.gridValues << row;
  }
  p.xAxisValues = axis;
  p.yAxisValues = axis;
  p.xLabels = QStringList(n, QString());
  p.yLabels = QStringList(n, QString());
  p.xTitle = QStringLiteral("Engine speed");
  p.yTitle = QStringLiteral("Load");
  p.colorMin = 0;
  p.colorMax = 200;
  p.decimals = 1;
  p.fitToTab = fit;
  p.showLive = true;
  p.liveX = 15;
  p.liveY = 15;
  p.liveZ = 1;
  p.liveAnimationDuration = std::chrono::milliseconds(0);
  p.onCellChanged = [](int, int, double, std::optional<heatmap::IncrementType>) {};
  return p;
}

std::unique_ptr<TunerHeatmapTable> shown(const TunerHeatmapTableParams& p) {
  auto table = std::make_unique<TunerHeatmapTable>(p);
  table->resize(1200, 800);
  table->show();
  QApplication::processEvents();
  return table;
}

void BM_FullRepaint(benchmark::State& state) {
  const int n = int(state.range(0));
  auto table = shown(mapOf(n, state.range(1) != 0));
  for (auto _ : state) table->canvas()->repaint();
  state.counters["cells"] = double(n) * n;
}

void BM_OneChangedCell(benchmark::State& state) {
  const int n = int(state.range(0));
  auto p = mapOf(n, state.range(1) != 0);
  auto table = shown(p);
  int i = 0;
  for (auto _ : state) {
    p.gridValues[n / 2][n / 2] = ++i;
    table->setParams(p);
    table->canvas()->repaint(table->cellRect(n / 2, n / 2));
  }
}

void BM_LiveMarkerStep(benchmark::State& state) {
  const int n = int(state.range(0));
  auto p = mapOf(n, state.range(1) != 0);
  auto table = shown(p);
  int i = 0;
  for (auto _ : state) {
    p.liveX = (++i % n) * 10.0;
    p.liveY = (i * 3 % n) * 10.0;
    table->setParams(p);
    QApplication::processEvents();
  }
}

}  // namespace

BENCHMARK(BM_FullRepaint)->ArgsProduct({{32, 256}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneChangedCell)->ArgsProduct({{32, 256}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveMarkerStep)->ArgsProduct({{32, 256}, {0, 1}})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return oskro::bench::runWidgetBenchmarks(argc, argv); }
