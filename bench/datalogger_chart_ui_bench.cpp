// The data logger chart offscreen: a 1920 x 400 chart over a file of 10,000,000 samples per
// series (one series and eight): the rebuild of its buffers plus one paint (target: one frame,
// 16 ms), and one repaint alone after a crosshair move (well under that). Then a live tab of 8
// cards of 8 channels fed at 60 Hz: rebuild and paint per flush.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "widget_bench_main.h"
#include "components/icons/icons.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/presentation/data_logger_chart.h"
#include "features/datalogger/presentation/plot_column.h"

using namespace oskro;

namespace {

constexpr qint64 kBaseMs = 1'700'000'000'000;

SeriesMap bigFile(int seriesCount, qint64 samples) {
  SeriesMap out;
  for (int s = 0; s < seriesCount; ++s) {
    LogSeries series;
    series.reserve(samples);
    for (qint64 i = 0; i < samples; ++i)
      series.appendReal((kBaseMs + i) * 1000, std::sin(static_cast<double>(i) / (1000.0 + s * 37)) * (s + 1));
    out.insertOrAssign(QStringLiteral("Channel %1").arg(s), std::move(series));
  }
  return out;
}

void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A 1920 x 400 chart over the series, showing their whole range, with a canvas to paint on.
struct ChartWorld {
  explicit ChartWorld(const SeriesMap& series) {
    provideDataLoggerHolder(&scope, &holder);
    params.series = series;
    params.viewport = &viewport;
    chart = new DataLoggerChart(params, &scope);
    chart->resize(1920, 400);
    settle();
    viewport.showFullRange();
  }
  DataLoggerCubit holder;
  SharedViewportController viewport;
  QWidget scope;
  DataLoggerChartParams params;
  DataLoggerChart* chart = nullptr;
  QImage canvas{1920, 400, QImage::Format_ARGB32_Premultiplied};
};

void BM_FileChartRebuildAndPaint(benchmark::State& state) {
  const SeriesMap series = bigFile(static_cast<int>(state.range(0)), 10'000'000);
  ChartWorld w(series);
  auto& [holder, viewport, scope, p, chart, canvas] = w;
  for (auto _ : state) {
    ++p.dataRevision;
    chart->setParams(p);
    QPainter painter(&canvas);
    chart->painter()->paint(painter, QSizeF(1920, 400));
  }
}

void BM_FileChartCrosshairRepaint(benchmark::State& state) {
  const SeriesMap series = bigFile(static_cast<int>(state.range(0)), 10'000'000);
  ChartWorld w(series);
  auto& [holder, viewport, scope, p, chart, canvas] = w;
  qint64 step = 0;
  for (auto _ : state) {
    holder.setSelectedTimestamp((kBaseMs + (step++ * 7919) % 10'000'000) * 1000);  // the chart rebuilds its view
    QPainter painter(&canvas);
    chart->painter()->paint(painter, QSizeF(1920, 400));
  }
}

void BM_LiveTabFlush(benchmark::State& state) {
  DataLoggerCubit live;
  SharedViewportController viewport;
  QList<LogChannel> channels;
  for (int c = 0; c < 64; ++c) channels.append(LogChannel{100 + c, QStringLiteral("Channel %1").arg(c), {}});
  live.setChannelCatalog(channels);
  QWidget window;
  window.resize(1600, 1000);
  provideDataLoggerHolder(&window, &live);
  for (int card = 0; card < 8; ++card) {
    const QString id = live.addPlot();
    QStringList names;
    for (int c = 0; c < 8; ++c) names << QStringLiteral("Channel %1").arg(card * 8 + c);
    live.setChannelsForPlot(id, names);
  }
  MultiSplitColumn::Params cp;
  cp.plots = live.state().plots;
  cp.cardBuilder = [&](const PlotSpec& spec, auto start, auto end) {
    PlotCard::Params pc;
    pc.spec = spec;
    pc.viewport = &viewport;
    pc.liveRunning = true;
    pc.onDragStarted = start;
    pc.onDragEnded = end;
    return new PlotCard(pc, nullptr);
  };
  auto* column = new MultiSplitColumn(cp, &window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(column);
  window.show();
  settle();
  qint64 seq = 0;
  auto feed = [&] {
    DataLoggerDataModel packet;
    packet.seqNo = seq;
    packet.timestamp = seq * 16;
    for (int c = 0; c < 64; ++c) packet.data.push_back(LogValue{100 + c, static_cast<int>((c * 997 + seq * 13) % 5000)});
    ++seq;
    live.appendPacket(packet);
  };
  for (int i = 0; i < 600; ++i) feed();  // ten seconds already on screen
  live.flushNow();
  settle();
  for (auto _ : state) {
    feed();
    live.flushNow();  // the flush: every card rebuilds its chart
    QApplication::processEvents();
    QApplication::sendPostedEvents(window.windowHandle(), QEvent::UpdateRequest);
    QApplication::processEvents();
  }
}

// The value range of one series of 10,000,000 samples: found from scratch (arg 0: what every
// rebuild paid while the chart scanned all samples; now paid once per series, on the parse
// worker) and asked again of the same series (arg 1: what a rebuild pays now).
void BM_SeriesValueRange(benchmark::State& state) {
  const SeriesMap series = bigFile(1, 10'000'000);
  const LogSeries& whole = *series.find(QStringLiteral("Channel 0"));
  const bool fromScratch = state.range(0) == 0;
  (void)whole.valueRange();
  for (auto _ : state) {
    if (fromScratch) {
      state.PauseTiming();
      const LogSeries fresh = whole.mid(1);  // new columns, nothing known of them yet
      state.ResumeTiming();
      benchmark::DoNotOptimize(fresh.valueRange());
      state.PauseTiming();
    } else {
      benchmark::DoNotOptimize(whole.valueRange());
    }
    if (fromScratch) state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_SeriesValueRange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileChartRebuildAndPaint)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileChartCrosshairRepaint)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveTabFlush)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return oskro::bench::runWidgetBenchmarks(argc, argv); }
