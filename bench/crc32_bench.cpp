// Throughput of the configuration checksum over segment-sized images.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <vector>

#include "core/utils/crc32.h"

static void BM_Crc32_Bytes(benchmark::State& state) {
  QByteArray data(static_cast<int>(state.range(0)), '\0');
  for (int i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
  for (auto _ : state) benchmark::DoNotOptimize(oskro::Crc32::compute(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.size());
}
BENCHMARK(BM_Crc32_Bytes)->Arg(64)->Arg(4096)->Arg(128 * 1024);

// The same over a sequence of integers (only the low 8 bits of each count).
static void BM_Crc32_IntSequence(benchmark::State& state) {
  std::vector<int> data(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int>(i * 31 + 7);
  for (auto _ : state) benchmark::DoNotOptimize(oskro::Crc32::compute(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Crc32_IntSequence)->Arg(128 * 1024);
