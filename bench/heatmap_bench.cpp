// The value operations of the heat map grid over a full selection of a 32 x 32 and a
// 256 x 256 grid: committing a typed value into every cell, pasting a block as large as the
// grid, interpolating diagonally and stepping every cell (operations per second).

#include <benchmark/benchmark.h>

#include "features/map_tuning/domain/heatmap/heatmap_operations.h"

using namespace oskro::heatmap;

namespace {

// Every cell gets a distinct value, r * side + c: on a 32 grid, row 1 column 2 holds 34.
QList<QList<double>> values(int side) {
  QList<QList<double>> g;
  for (int r = 0; r < side; ++r) {
    QList<double> row;
    for (int c = 0; c < side; ++c) row.append(r * side + c);
    g.append(row);
  }
  return g;
}

// The callback counts by reference, so `reports` must outlive the grid. Each benchmark declares it
// before its grid for that reason.
HeatmapGrid::Options counting(std::int64_t& reports) {
  HeatmapGrid::Options o;
  o.decimals = 2;
  o.onCellChanged = [&reports](int, int, double, std::optional<IncrementType>) { ++reports; };
  return o;
}

void rate(benchmark::State& state) {
  // kIsRate divides the iteration count by elapsed time, giving operations per second; `cells`
  // records side squared.
  state.counters["operations/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cells"] = double(state.range(0) * state.range(0));
}

void BM_Heatmap_CommitIntoSelection(benchmark::State& state) {
  std::int64_t reports = 0;
  HeatmapGrid grid(values(int(state.range(0))), counting(reports));
  grid.selectAll();
  int n = 0;
  for (auto _ : state) {
    // The typed value cycles through 0 to 6, so consecutive commits change the cells instead of
    // rewriting the same value.
    grid.startEdit(0, 0, QString::number(n++ % 7), true);
    grid.commitEdit();
  }
  rate(state);
}
BENCHMARK(BM_Heatmap_CommitIntoSelection)->Arg(32)->Arg(256);

void BM_Heatmap_PasteWholeGrid(benchmark::State& state) {
  const int side = int(state.range(0));
  std::int64_t reports = 0;
  HeatmapGrid grid(values(side), counting(reports));
  // Two blocks whose cells differ by half a step, so alternating pastes change every cell. Cell
  // (1, 2) is 1.5 in the first block and 2.0 in the second.
  QStringList lines[2];
  for (int k = 0; k < 2; ++k)
    for (int r = 0; r < side; ++r) {
      QStringList fields;
      for (int c = 0; c < side; ++c) fields << QString::number((r + c + k) * 0.5);
      lines[k] << fields.join(u'\t');
    }
  const QString texts[2] = {lines[0].join(u'\n'), lines[1].join(u'\n')};
  grid.selectAll();
  int n = 0;
  for (auto _ : state) paste(grid, texts[n++ % 2], 0);
  rate(state);
}
BENCHMARK(BM_Heatmap_PasteWholeGrid)->Arg(32)->Arg(256);

void BM_Heatmap_InterpolateDiagonal(benchmark::State& state) {
  std::int64_t reports = 0;
  HeatmapGrid grid(values(int(state.range(0))), counting(reports));
  grid.selectAll();
  for (auto _ : state) interpolateDiagonal(grid);
  rate(state);
}
BENCHMARK(BM_Heatmap_InterpolateDiagonal)->Arg(32)->Arg(256);

void BM_Heatmap_IncrementSelection(benchmark::State& state) {
  std::int64_t reports = 0;
  HeatmapGrid grid(values(int(state.range(0))), counting(reports));
  grid.selectAll();
  StepSettings s;
  int n = 0;
  for (auto _ : state)
    applyIncrement(grid, n++ % 2 ? IncrementType::increaseNormal : IncrementType::decreaseNormal, s);
  rate(state);
}
BENCHMARK(BM_Heatmap_IncrementSelection)->Arg(32)->Arg(256);

}  // namespace
