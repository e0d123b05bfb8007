// Frame building and extraction of the serial link, both framings: one payload of 65,535 bytes
// (the largest a COBS frame can carry) and a stream of 30-byte payloads (typical live-data
// answers). Reports bytes per second of payload and frames per second.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <vector>

#include "link/serial_frames.h"

using namespace oskro::frames;

namespace {

// Payload bytes shaped like serialized messages: mostly non-zero, a zero now and then.
QByteArray payload(qsizetype size) {
  QByteArray out(size, Qt::Uninitialized);
  std::uint32_t x = 12345;
  for (qsizetype i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    const auto b = std::uint8_t(x >> 16);
    out[i] = char(b % 16 == 0 ? 0 : b);
  }
  return out;
}

void counters(benchmark::State& state, qsizetype payloadBytesPerIteration, int framesPerIteration) {
  state.SetBytesProcessed(std::int64_t(state.iterations()) * payloadBytesPerIteration);
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * framesPerIteration,
                                                  benchmark::Counter::kIsRate);
  state.counters["MB/s"] = benchmark::Counter(
      double(state.iterations()) * double(payloadBytesPerIteration) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Encode65535(benchmark::State& state) {
  const bool cobs = state.range(0) != 0;
  const QByteArray p = payload(65535);
  for (auto _ : state) {
    auto frame = buildFrame(p, cobs);
    benchmark::DoNotOptimize(frame);
  }
  counters(state, p.size(), 1);
}

void BM_Extract65535(benchmark::State& state) {
  const bool cobs = state.range(0) != 0;
  const QByteArray p = payload(65535);
  const QByteArray frame = *buildFrame(p, cobs);
  FrameExtractor extractor(cobs);
  qsizetype got = 0;
  for (auto _ : state) {
    // Delivered in reads of 16 kB, as the port reader does.
    for (qsizetype i = 0; i < frame.size(); i += 16384) {
      extractor.feed(QByteArrayView(frame).sliced(i, std::min<qsizetype>(16384, frame.size() - i)),
                     [&](QByteArray out) { got += out.size(); });
    }
  }
  if (got != qsizetype(state.iterations()) * p.size()) state.SkipWithError("payload lost");
  counters(state, p.size(), 1);
}

constexpr int kStreamFrames = 1000;

void BM_EncodeStream30(benchmark::State& state) {
  const bool cobs = state.range(0) != 0;
  const QByteArray p = payload(30);
  for (auto _ : state) {
    for (int i = 0; i < kStreamFrames; ++i) {
      auto frame = buildFrame(p, cobs);
      benchmark::DoNotOptimize(frame);
    }
  }
  counters(state, p.size() * kStreamFrames, kStreamFrames);
}

void BM_ExtractStream30(benchmark::State& state) {
  const bool cobs = state.range(0) != 0;
  const QByteArray p = payload(30);
  QByteArray stream;
  for (int i = 0; i < kStreamFrames; ++i) stream += *buildFrame(p, cobs);
  FrameExtractor extractor(cobs);
  std::int64_t frames = 0;
  for (auto _ : state) {
    for (qsizetype i = 0; i < stream.size(); i += 4096) {
      extractor.feed(QByteArrayView(stream).sliced(i, std::min<qsizetype>(4096, stream.size() - i)),
                     [&](QByteArray) { ++frames; });
    }
  }
  if (frames != std::int64_t(state.iterations()) * kStreamFrames) state.SkipWithError("frames lost");
  counters(state, p.size() * kStreamFrames, kStreamFrames);
}

}  // namespace

// Argument: 1 = COBS framing, 0 = length framing.
BENCHMARK(BM_Encode65535)->Arg(1)->Arg(0);
BENCHMARK(BM_Extract65535)->Arg(1)->Arg(0);
BENCHMARK(BM_EncodeStream30)->Arg(1)->Arg(0);
BENCHMARK(BM_ExtractStream30)->Arg(1)->Arg(0);
