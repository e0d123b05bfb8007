// The data logger's heavy paths: reading ";" logs (device format with 60 channels, export
// format with empty cells), the memory of a held channel, a chart rebuild over eight
// 10-million-sample series, the calculated channels, and one live flush of 200 channels.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "features/datalogger/data/semicolon_log_parser.h"
#include "features/datalogger/domain/calculated_channels.h"
#include "features/datalogger/domain/chart_series_data.h"
#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/data_logger_export.h"

using namespace oskro;

namespace {

// Creates one QCoreApplication for the process on the first call; the benchmarks that use the
// holder or events call it first.
QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "datalogger_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

QByteArray deviceLog(int channels, int lines) {
  QByteArray text = "#;timestamp;";
  for (int c = 0; c < channels; ++c) text += "CHANNEL " + QByteArray::number(c) + ';';
  text += '\n';
  for (int i = 0; i < lines; ++i) {
    text += QByteArray::number(i) + ';' + QByteArray::number(i * 10) + ';';
    for (int c = 0; c < channels; ++c) text += QByteArray::number((c * 7919 + i * 31) % 20000 - 5000) + ';';
    text += '\n';
  }
  return text;
}

// Samples of channel c fall at (i × channels + c) × 1000. For 60 channels, channel 0 is at 0,
// 60000, … and channel 1 at 1000, 61000, …, so no two channels share a timestamp.
SeriesMap sparseSeries(int channels, int samplesPerChannel) {
  SeriesMap m;
  for (int c = 0; c < channels; ++c) {
    LogSeries s;
    for (int i = 0; i < samplesPerChannel; ++i) s.appendReal((qint64(i) * channels + c) * 1000, i * 0.25 + c);
    m.insertOrAssign(QStringLiteral("Channel %1").arg(c), s);
  }
  return m;
}

// Timestamps are consecutive values multiplied by 1000, and the value is a sawtooth, (i % 5000) ×
// scale. Reserving first avoids regrowth across millions of appends.
LogSeries ramp(qint64 n, double scale) {
  LogSeries s;
  s.reserve(n);
  for (qint64 i = 0; i < n; ++i) s.appendReal((1'700'000'000'000 + i) * 1000, static_cast<double>(i % 5000) * scale);
  return s;
}

void BM_ParseDeviceLog60Channels(benchmark::State& state) {
  const QByteArray text = deviceLog(60, 60000);
  for (auto _ : state) benchmark::DoNotOptimize(parseSemicolonLogSync(text));
  state.SetBytesProcessed(state.iterations() * text.size());
  state.counters["MB"] = text.size() / 1e6;
}
BENCHMARK(BM_ParseDeviceLog60Channels)->Unit(benchmark::kMillisecond);

void BM_ParseExportWithEmptyCells(benchmark::State& state) {
  // The export text comes from 60 channels of 5,000 samples each, which is 300,000 distinct
  // timestamps.
  const QByteArray text = *buildExportBytes(sparseSeries(60, 5000));
  for (auto _ : state) benchmark::DoNotOptimize(parseSemicolonLogSync(text));
  state.SetBytesProcessed(state.iterations() * text.size());
  state.counters["MB"] = text.size() / 1e6;
}
BENCHMARK(BM_ParseExportWithEmptyCells)->Unit(benchmark::kMillisecond);

// A file holder with one channel of 10,000,000 samples: the bytes its series holds per sample.
void BM_HeldChannelBytesPerSample(benchmark::State& state) {
  app();
  const qint64 n = 10'000'000;
  double perSample = 0;
  for (auto _ : state) {
    DataLoggerCubit holder;
    SeriesMap m;
    m.insertOrAssign("A", ramp(n, 1.0));
    holder.setFileInputs(m);
    // Divides the heap bytes of the held series by the sample count. With a single iteration, the
    // one holder's figure is the one reported.
    perSample = static_cast<double>(holder.state().series.find("A")->heapBytes()) / static_cast<double>(n);
  }
  state.counters["bytes_per_sample"] = perSample;
}
BENCHMARK(BM_HeldChannelBytesPerSample)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RebuildEightSeriesOf10M(benchmark::State& state) {
  app();
  const LogSeries big = ramp(10'000'000, 0.5);
  SeriesMap m;
  // Eight entries are all copied from one series.
  for (int i = 0; i < 8; ++i) m.insertOrAssign(QStringLiteral("S%1").arg(i), big);  // shared columns
  ChartSeriesData data;
  for (auto _ : state) {
    data.rebuildBuffersAndTimeline(m);
    benchmark::DoNotOptimize(data.timeline().data());
  }
  // Delivers events queued during the rebuilds before the benchmark ends.
  QCoreApplication::processEvents();
}
BENCHMARK(BM_RebuildEightSeriesOf10M)->Unit(benchmark::kMillisecond);

SeriesMap calculatedInputs(qint64 n) {
  SeriesMap m;
  m.insertOrAssign("Input Shaft RPM", ramp(n, 1.0));
  m.insertOrAssign("Tailshaft Speed", ramp(n, 0.5));
  m.insertOrAssign("Gear Ratio", ramp(n, 0.2));
  m.insertOrAssign("Target Gear", ramp(n, 0.001));
  m.insertOrAssign("Current Gear", ramp(n, 0.0009));
  return m;
}

void BM_CalculatedChannelsLive10k(benchmark::State& state) {
  const SeriesMap inputs = calculatedInputs(10000);
  for (auto _ : state) {
    // Each iteration works on a fresh copy, so computeAll starts from the five inputs alone and
    // never from a map holding earlier results.
    SeriesMap m = inputs;
    calculated::computeAll(m);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_CalculatedChannelsLive10k)->Unit(benchmark::kMicrosecond);

void BM_CalculatedChannelsFile10M(benchmark::State& state) {
  const SeriesMap inputs = calculatedInputs(10'000'000);
  for (auto _ : state) {
    SeriesMap m = inputs;
    calculated::computeAll(m);
    benchmark::DoNotOptimize(m);
  }
  // Items processed counts samples per channel, 10 million per iteration.
  state.SetItemsProcessed(state.iterations() * 10'000'000);
}
BENCHMARK(BM_CalculatedChannelsFile10M)->Unit(benchmark::kMillisecond);

// One 33 ms batch at 60 Hz: two packets of 200 channels, into a store already near its limit.
void BM_LiveFlush200Channels(benchmark::State& state) {
  app();
  // The holder persists across iterations, so its store grows with every batch. The catalogue has
  // 200 channels with ids 0 to 199.
  DataLoggerCubit holder;
  QList<LogChannel> catalogue;
  for (int c = 0; c < 200; ++c) catalogue.append(LogChannel{c, QStringLiteral("CHANNEL %1").arg(c), {}});
  holder.setChannelCatalog(catalogue);
  DataLoggerDataModel packet;
  for (int c = 0; c < 200; ++c) packet.data.push_back(LogValue{c, c * 3});
  qint64 t = 1;
  for (auto _ : state) {
    // Each iteration appends two packets 16 time units apart and then flushes them. Timestamps
    // keep rising across iterations.
    for (int k = 0; k < 2; ++k) {
      packet.timestamp = t;
      t += 16;
      holder.appendPacket(packet);
    }
    holder.flushNow();
  }
}
BENCHMARK(BM_LiveFlush200Channels)->Unit(benchmark::kMicrosecond);

}  // namespace
