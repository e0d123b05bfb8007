// The 3D surface offscreen for a 32 x 32 map and the largest (256 x 256, the widest axis a map
// can have): building and sorting the quads, painting a frame from built quads, and a whole
// repaint of the view (build, sort and paint together, as every frame does), and the frame
// without the surface, to tell the surface's share. Target for each:
// one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "widget_bench_main.h"
#include "features/map_tuning/domain/surface_3d.h"
#include "features/map_tuning/presentation/map_surface_3d_view.h"

using namespace oskro;

namespace {

constexpr QSize kSize(1200, 800);

MapSurface3DView::Params mapOf(int n) {
  MapSurface3DView::Params p;
  for (int r = 0; r < n; ++r) {
    QList<double> row;
    for (int c = 0; c < n; ++c) row << (r * 7 + c * 3) % 200 + 0.5;
    p.rows << row;
    p.yLabels << QString::number(r * 10);
    p.yValues << r * 10.0;
    p.xLabels << QString::number(r * 10);
    p.xValues << r * 10.0;
  }
  p.zMin = 0;
  p.zMax = 200;
  p.liveX = n * 5.0;
  p.liveY = n * 5.0;
  p.liveZ = 42;
  p.hasLiveValue = true;
  return p;
}

void BM_BuildAndSortQuads(benchmark::State& state) {
  const auto p = mapOf(int(state.range(0)));
  const auto proj = surface3d::Projection::make(QSizeF(kSize), 0.6, 0.5, 1.0);
  for (auto _ : state) benchmark::DoNotOptimize(surface3d::buildQuads(p.rows, p.zMin, p.zMax, proj));
  state.counters["quads"] = double(state.range(0) - 1) * double(state.range(0) - 1);
}

// Paints frames of the map into an image; with or without its surface.
void paintFrames(benchmark::State& state, bool withSurface) {
  const auto p = mapOf(int(state.range(0)));
  const auto proj = surface3d::Projection::make(QSizeF(kSize), 0.6, 0.5, 1.0);
  const auto quads = withSurface ? surface3d::buildQuads(p.rows, p.zMin, p.zMax, proj) : std::vector<surface3d::Quad>{};
  QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
  const Surface3DFrame frame = surfaceFrameOf(p, quads, proj, QSizeF(kSize));
  for (auto _ : state) {
    image.fill(Qt::black);
    QPainter painter(&image);
    paintSurface3D(painter, frame);
  }
}

void BM_PaintBuiltQuads(benchmark::State& state) { paintFrames(state, true); }

// The same frame without the surface: floor, legend, labels and live point alone.
void BM_PaintWithoutSurface(benchmark::State& state) { paintFrames(state, false); }

void BM_ViewRepaint(benchmark::State& state) {
  MapSurface3DView view;
  view.setParams(mapOf(int(state.range(0))));
  view.resize(kSize);
  view.show();
  QApplication::processEvents();
  for (auto _ : state) view.repaint();
}

}  // namespace

BENCHMARK(BM_BuildAndSortQuads)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintBuiltQuads)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWithoutSurface)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewRepaint)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return oskro::bench::runWidgetBenchmarks(argc, argv); }
