// The 3D surface offscreen at 1200 x 800 for a 32 x 32 map and the largest (256 x 256, the widest
// axis a map can have). The frames a user waits for: a drag step (the view turned by one pointer
// step and painted), a value change (one cell changed and painted) and a hover step (the pointer
// onto another cell, the box and the lighter cell painted; also the first one after a turn).
// Targets: a frame within 8 ms for 32 x 32 and 16 ms for 256 x 256, a hover step within 4 ms. The
// parts of a frame are measured alone to tell their shares: building and sorting every cell's
// quad, painting built quads, and the frame without the surface.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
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

// Every cell's quad, as a hover or a click needs them.
void BM_BuildAndSortQuads(benchmark::State& state) {
  const auto p = mapOf(int(state.range(0)));
  const auto proj = surface3d::Projection::make(QSizeF(kSize), 0.6, 0.5, 1.0);
  std::vector<surface3d::Quad> quads;
  for (auto _ : state) {
    surface3d::buildQuads(p.rows, p.zMin, p.zMax, proj, quads);
    benchmark::DoNotOptimize(quads.data());
  }
  state.counters["quads"] = double(state.range(0) - 1) * double(state.range(0) - 1);
}

// Paints frames of the map into a kept image, as the view does: floor and surface (cells too small
// to tell apart drawn merged), then what goes over them; with or without the surface.
void paintFrames(benchmark::State& state, bool withSurface) {
  const auto p = mapOf(int(state.range(0)));
  const auto proj = surface3d::Projection::make(QSizeF(kSize), 0.6, 0.5, 1.0);
  const int n = int(state.range(0));
  const auto quads = withSurface ? surface3d::buildQuads(p.rows, p.zMin, p.zMax, proj, surface3d::drawingStep(proj, n, n, 1))
                                 : std::vector<surface3d::Quad>{};
  QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
  std::vector<std::int32_t> ids;
  const Surface3DFrame frame = surfaceFrameOf(p, quads, proj, QSizeF(kSize));
  for (auto _ : state) {
    image.fill(Qt::black);
    renderSurfaceBase(image, ids, frame);
    QPainter painter(&image);
    paintSurfaceOverlay(painter, frame);
  }
}

void BM_PaintBuiltQuads(benchmark::State& state) { paintFrames(state, true); }

// The same frame without the surface: floor, legend, labels and live point alone.
void BM_PaintWithoutSurface(benchmark::State& state) { paintFrames(state, false); }

// The view with the map, shown offscreen at the benchmark's size.
void showView(MapSurface3DView& view, const MapSurface3DView::Params& params) {
  view.setParams(params);
  view.resize(kSize);
  view.show();
  QApplication::processEvents();
}

void BM_ViewRepaint(benchmark::State& state) {
  MapSurface3DView view;
  showView(view, mapOf(int(state.range(0))));
  for (auto _ : state) view.repaint();
}

void sendMove(QWidget& view, const QPointF& at, Qt::MouseButtons buttons) {
  QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(&view, &move);
}

// One step of a drag: the pointer one pixel further (back and forth), the view turned and painted.
void BM_DragFrame(benchmark::State& state) {
  MapSurface3DView view;
  showView(view, mapOf(int(state.range(0))));
  const QPointF start(600, 400);
  QMouseEvent press(QEvent::MouseButtonPress, start, view.mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&view, &press);
  int step = 0;
  for (auto _ : state) {
    sendMove(view, start + QPointF(++step % 2 ? 4 : 0, 0), Qt::LeftButton);
    view.repaint();
  }
}

// One cell changed, as the tuner page hands the view its map again, and painted.
void BM_ValueChangeFrame(benchmark::State& state) {
  MapSurface3DView view;
  auto params = mapOf(int(state.range(0)));
  showView(view, params);
  int step = 0;
  for (auto _ : state) {
    params.rows[3][5] = ++step % 2 ? 150 : 20;
    view.setParams(params);
    view.repaint();
  }
}

// The pointer from one cell to another without a button: the hit test and the frame it paints.
void BM_HoverStep(benchmark::State& state) {
  MapSurface3DView view;
  showView(view, mapOf(int(state.range(0))));
  view.repaint();
  // The two nearest cells that show at the centre of their quads.
  const auto& quads = view.quads();
  std::vector<QPointF> points;
  for (size_t i = quads.size(); i-- > 0 && points.size() < 2;) {
    const QPointF centre = (quads[i].p0 + quads[i].p1 + quads[i].p2 + quads[i].p3) / 4;
    if (surface3d::hitTest(quads, centre) == i) points.push_back(centre);
  }
  const QPointF a = points.at(0), b = points.at(1);
  int step = 0;
  for (auto _ : state) {
    sendMove(view, ++step % 2 ? a : b, Qt::NoButton);
    QApplication::processEvents();
    view.repaint();
  }
  state.counters["hoverFrames"] = double(view.hoverRebuilds());
}

// The first hover after the view turned: a large map's cells are drawn merged, so this hover also
// builds every cell's own quad for the hit test.
void BM_FirstHoverAfterATurn(benchmark::State& state) {
  MapSurface3DView view;
  showView(view, mapOf(int(state.range(0))));
  view.repaint();
  const QPointF start(600, 400);
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QMouseEvent press(QEvent::MouseButtonPress, start, view.mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    sendMove(view, start + QPointF(++step % 2 ? 4 : -4, 0), Qt::LeftButton);
    QMouseEvent release(QEvent::MouseButtonRelease, start, view.mapToGlobal(start), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    view.repaint();
    state.ResumeTiming();
    sendMove(view, QPointF(600, 300 + step % 2), Qt::NoButton);
    QApplication::processEvents();
    view.repaint();
  }
}

}  // namespace

BENCHMARK(BM_BuildAndSortQuads)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintBuiltQuads)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWithoutSurface)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewRepaint)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragFrame)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueChangeFrame)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverStep)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstHoverAfterATurn)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return oskro::bench::runWidgetBenchmarks(argc, argv); }
