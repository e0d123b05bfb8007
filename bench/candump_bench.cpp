// The CAN dump paths:
// - import: a generated dump of 2 million lines (the usual log form, our capture form and the
//   screen form mixed) parsed on one core; lines/s, MB/s and the peak memory of the process;
// - import by line form: 1 million lines of one form each (the compact log form, the log form
//   with a direction word, the long form with its ASCII column), one core; lines/s;
// - capture: framed `candump` answers as they come off the serial line, decoded by the data
//   source, turned into frames by the repository and taken by the capture holder (table update
//   as a new state per frame, frame stream, capture file); frames/s, none lost;
// - playback: one step and one seek in a playback of 1 million frames.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/base/command_messages.h"
#include "core/platform/standard_folders.h"
#include "features/can_dump/data/can_repository.h"
#include "features/can_dump/data/candump_import_service.h"
#include "features/can_dump/data/candump_log_service.h"
#include "features/can_dump/domain/candump_bloc.h"
#include "features/can_dump/domain/candump_state.h"
#include "features/can_dump/domain/imported_playback.h"
#include "link/serial_device_data_source.h"
#include "link/serial_frames.h"
#include "fed_can_repository.h"

using namespace oskro;

namespace {

// Function-local statics create one QCoreApplication on the first call and keep argc and argv
// alive for its whole lifetime, as Qt requires. The benchmarks that use events, signals or
// coroutines call this before they make any Qt object.
QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "candump_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

// Builds lines that rotate through four layouts by i % 4, reserving about 36 bytes per line up
// front. For i = 5 the second layout gives seconds 0, micros 2500, identifier 0x18DA0005 and
// middle byte 05, so the line is "0.002500 1 18DA0005 00110533".
QByteArray generatedDump(int lines) {
  QByteArray text;
  text.reserve(qsizetype(lines) * 36);
  char buffer[96];
  for (int i = 0; i < lines; ++i) {
    const double t = 1702566000.0 + i * 0.0005;
    switch (i % 4) {
      case 0:
        // Each line has a parenthesised time, a bus, an upper-case hex identifier that cycles over
        // 200 values from 0x100, and eight data bytes after '#'.
        text += QByteArray::number(t, 'f', 6).prepend('(') + ") can0 " + QByteArray::number(0x100 + i % 200, 16).toUpper() +
                "#1122334455667788\n";
        break;
      case 1: {
        const int n = std::snprintf(buffer, sizeof buffer, "%d.%06d 1 %08X 0011%02X33\n", i / 2000, (i % 2000) * 500,
                                    0x18DA0000 + i % 50, i & 0xFF);
        text.append(buffer, n);
        break;
      }
      case 2:
        // The '##' marker followed by a flags digit is how candump logs write CAN FD frames.
        text += QByteArray::number(t, 'f', 6).prepend('(') + ") can1 7DF##1AABBCCDDEEFF00112233\n";
        break;
      default:
        // A time without parentheses, then a bracketed length and space-separated bytes.
        text += QByteArray::number(t, 'f', 6) + " can0 123 [4] DE AD BE EF\n";
        break;
    }
  }
  return text;
}

void BM_ImportTwoMillionLines(benchmark::State& state) {
  // The dump is static, so the 2 million lines are built once, outside every timed iteration, and
  // shared by repetitions.
  static const QByteArray dump = generatedDump(2'000'000);
  std::size_t frames = 0;
  for (auto _ : state) {
    // Each iteration uses a fresh service and ignores the progress callback. DoNotOptimize on the
    // result keeps the parse from being discarded.
    auto result = CandumpImportService().loadFromTextWithProgress(dump, [](double) {});
    frames = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  // Every generated line carries one frame, so any other count means lines were dropped or merged.
  // Only the last iteration's count is checked.
  if (frames != 2'000'000) state.SkipWithError("lines lost");
  rusage usage{};
  // ru_maxrss is the process's high-water mark in kilobytes on Linux. It therefore includes the
  // dump and every benchmark that ran earlier, not only this parse.
  getrusage(RUSAGE_SELF, &usage);
  // An iteration-invariant rate multiplies the value by the iteration count and divides by elapsed
  // time, which gives lines and megabytes per second.
  state.counters["lines/s"] = benchmark::Counter(2'000'000.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB/s"] =
      benchmark::Counter(double(dump.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak RSS MB"] = double(usage.ru_maxrss) / 1024.0;
  // Reports the in-memory size of one frame record, so peak memory can be related to the frame
  // count.
  state.counters["bytes/frame"] = double(sizeof(CanFrame));
}
BENCHMARK(BM_ImportTwoMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// One million lines of one form, classic frames of 0 to 8 bytes on two buses, standard and
// extended identifiers alternating, as the tools that write the form lay them out.
enum class LineForm { compact, directionWord, longForm };

// Each line i has len = i % 9 bytes, an extended identifier when i is odd, bus i % 2, and a
// timestamp 500 µs after the previous line. For i = 10 that is one byte 0x46 (10 × 7) with
// standard identifier 0x10A on can0. The compact form ends "10A#46", and the direction-word form
// adds " R" because 10 % 3 is 1.
QByteArray dumpOfForm(LineForm form, int lines) {
  QByteArray text;
  text.reserve(qsizetype(lines) * 72);
  char buffer[160];
  for (int i = 0; i < lines; ++i) {
    const int len = i % 9;
    const bool extended = i % 2 == 1;
    const unsigned id = extended ? 0x18DA0000u + unsigned(i % 50) : 0x100u + unsigned(i % 200);
    const long long micros = 1702566000000000LL + i * 500LL;
    unsigned char data[8];
    for (int k = 0; k < len; ++k) data[k] = static_cast<unsigned char>(i * 7 + k * 31);
    int n = std::snprintf(buffer, sizeof buffer, "(%lld.%06lld) can%d ", micros / 1000000, micros % 1000000, i % 2);
    if (form == LineForm::longForm) {
      // "(t)  can0       123   [3]  11 22 33                  'ab.'"
      char idText[16];
      // The identifier text is formatted first so that %8s can right-align both 3-digit and
      // 8-digit identifiers in one column.
      std::snprintf(idText, sizeof idText, extended ? "%08X" : "%03X", id);
      n = std::snprintf(buffer, sizeof buffer, "(%lld.%06lld)  can%d  %8s   [%d]  ", micros / 1000000, micros % 1000000,
                        i % 2, idText, len);
      // Slots past the frame length are filled with three spaces each, so the quoted ASCII column
      // starts at the same offset on every line.
      for (int k = 0; k < 8; ++k)
        n += k < len ? std::snprintf(buffer + n, sizeof buffer - std::size_t(n), "%02X ", data[k])
                     : std::snprintf(buffer + n, sizeof buffer - std::size_t(n), "   ");
      buffer[n++] = ' ';
      buffer[n++] = ' ';
      buffer[n++] = '\'';
      // Bytes from 0x20 to 0x7E are shown as characters; every other byte is shown as '.'.
      for (int k = 0; k < len; ++k) buffer[n++] = data[k] >= 0x20 && data[k] < 0x7F ? char(data[k]) : '.';
      buffer[n++] = '\'';
    } else {
      // Standard identifiers get three hex digits and extended ones eight, then '#' and the bytes
      // with no separator. A zero-length frame ends at the '#'.
      n += std::snprintf(buffer + n, sizeof buffer - std::size_t(n), extended ? "%08X#" : "%03X#", id);
      for (int k = 0; k < len; ++k) n += std::snprintf(buffer + n, sizeof buffer - std::size_t(n), "%02X", data[k]);
      if (form == LineForm::directionWord) {
        buffer[n++] = ' ';
        // Every third line is marked T and the rest R.
        buffer[n++] = i % 3 == 0 ? 'T' : 'R';
      }
    }
    buffer[n++] = '\n';
    text.append(buffer, n);
  }
  return text;
}

void BM_ImportByLineForm(benchmark::State& state) {
  constexpr int kLines = 1'000'000;
  const auto form = LineForm(state.range(0));
  // The text is built per benchmark instance, outside the timed loop, so each of the three
  // registered forms parses its own text.
  const QByteArray dump = dumpOfForm(form, kLines);
  std::size_t frames = 0;
  for (auto _ : state) {
    auto result = CandumpImportService().loadFromTextWithProgress(dump, [](double) {});
    frames = result.size();
    benchmark::DoNotOptimize(result.data());
  }
  // Each generated line holds one frame, so a different count means lines were lost.
  if (frames != std::size_t(kLines)) state.SkipWithError("lines lost");
  state.SetLabel(form == LineForm::compact ? "compact" : form == LineForm::directionWord ? "direction word" : "long");
  state.counters["lines/s"] = benchmark::Counter(double(kLines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB/s"] =
      benchmark::Counter(double(dump.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
// Each Arg registers one run, and that run casts state.range(0) back to LineForm.
BENCHMARK(BM_ImportByLineForm)
    ->Arg(int(LineForm::compact))
    ->Arg(int(LineForm::directionWord))
    ->Arg(int(LineForm::longForm))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

using bench::FedRepository;

// Measures the path from serial bytes to table state. Setup, recording start and close are
// excluded with PauseTiming; only feeding the chunks and the events they trigger are timed.
void BM_CaptureSerialToTable(benchmark::State& state) {
  app();
  constexpr int kFrames = 20000;
  QByteArray wire;
  // The wire bytes are prepared once: 20,000 framed answers alternating between bus 0 and 1.
  // Identifiers are 0x100 + (7i mod 2000), and since 7 and 2000 share no factor, the frames cover
  // 2,000 distinct identifiers ten times each.
  for (int i = 0; i < kFrames; ++i) {
    cmd::Response r;
    auto* f = r.mutable_candump();
    f->set_canid(std::uint32_t(i % 2));
    f->set_msgid(std::uint32_t(0x100 + (i * 7) % 2000));
    f->set_timestamp(std::uint32_t(i));
    f->set_data(std::string{char(i), char(i >> 8), 3, 4, 5, 6, 7, 8});
    wire += *frames::buildFrame(QByteArray::fromStdString(r.SerializeAsString()), true);
  }
  QTemporaryDir dir;
  // Standard folders point into the temporary directory so files written while recording land
  // there. They are reset to null after the last iteration.
  platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
  std::size_t streamed = 0, tableStates = 0, rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto repository = std::make_shared<FedRepository>();
    CandumpBloc bloc([repository] { return repository; }, nullptr);
    // The counters are reset per iteration and captured by reference in the lambdas. The bloc and
    // its connections are destroyed at the end of each iteration.
    streamed = tableStates = 0;
    QObject::connect(&bloc, &CandumpBloc::frameCaptured, [&](const CanFrame&) { ++streamed; });
    QObject::connect(&bloc, &CandumpBloc::stateChanged, [&](const CandumpState& s) {
      // Counts only streaming states whose table is non-empty, so exactly one such state is
      // expected per captured frame.
      if (const auto* st = std::get_if<CandumpStreaming>(&s); st && !st->latestByMsgId.isEmpty()) {
        ++tableStates;
        rows = st->latestByMsgId.size();
      }
    });
    // Streaming must be reached before recording starts, so events are pumped until the state
    // switches.
    bloc.add(CandumpStart{});
    while (!std::holds_alternative<CandumpStreaming>(bloc.state())) QCoreApplication::processEvents();
    bool recorded = false;
    // An immediately invoked coroutine awaits startRecording and sets the flag when it finishes,
    // while the loop below pumps events until then.
    [](CandumpBloc& b, bool& done) -> QCoro::Task<> {
      co_await b.startRecording();
      done = true;
    }(bloc, recorded);
    while (!recorded) QCoreApplication::processEvents();
    frames::FrameExtractor extractor(true);
    state.ResumeTiming();
    // The bytes as the serial reader hands them over, in 4 KB chunks, decoded as the data
    // source decodes them; the event loop runs between chunks as it would between reads.
    for (qsizetype at = 0; at < wire.size(); at += 4096) {
      // The last chunk can be shorter than 4 KB, so min caps it at the bytes left and sliced never
      // runs past the end.
      extractor.feed(QByteArrayView(wire).sliced(at, std::min<qsizetype>(4096, wire.size() - at)),
                     [&](QByteArray payload) {
                       // The length fix is applied before parsing, as the data source does.
                       // Payloads that fail to parse or carry no candump answer are skipped.
                       SerialDeviceDataSource::fixEmbeddedCandumpLength(payload);
                       cmd::Response r;
                       if (!r.ParseFromArray(payload.constData(), int(payload.size())) || !r.has_candump()) return;
                       repository->feed(canFrameFromAnswer(r.candump()));
                     });
      // Running the event loop between chunks delivers the queued updates as it would between
      // serial reads.
      QCoreApplication::processEvents();
    }
    // One more pass delivers whatever the last chunk queued before timing pauses.
    QCoreApplication::processEvents();
    state.PauseTiming();
    // Closing is untimed but awaited to completion, so the next iteration starts with no open
    // capture.
    bool closed = false;
    [](CandumpBloc& b, bool& done) -> QCoro::Task<> {
      co_await b.close();
      done = true;
    }(bloc, closed);
    while (!closed) QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  // Checked after the last iteration: every fed frame must reach the stream and produce one table
  // state.
  if (streamed != std::size_t(kFrames) || tableStates != std::size_t(kFrames)) state.SkipWithError("frames lost");
  state.counters["frames/s"] = benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["rows"] = double(rows);
  platform::setStandardFolders(nullptr);
}
BENCHMARK(BM_CaptureSerialToTable)->Unit(benchmark::kMillisecond);

void BM_PlaybackStep(benchmark::State& state) {
  app();
  // The frames are static, so the million are built once. Each frame's bus cycles over 3 values
  // and its identifier is (13i mod 300).
  static std::vector<CanFrame> frames = [] {
    std::vector<CanFrame> out;
    out.reserve(1'000'000);
    for (int i = 0; i < 1'000'000; ++i)
      out.push_back(CanFrame::make(i % 3, std::uint32_t((i * 13) % 300), false, i * 0.001, QByteArray(8, char(i))));
    return out;
  }();
  ImportedPlayback playback;
  playback.setFrames(frames);
  // Playback starts mid-buffer and moves one frame forward per iteration, so each step is measured
  // from the previous position.
  std::size_t at = 500'000;
  playback.setCurrentIndex(at);
  for (auto _ : state) {
    playback.setCurrentIndex(++at);
    benchmark::DoNotOptimize(playback.rows().data());
  }
  // A value of 1 per iteration, taken as a rate, reports steps per second.
  state.counters["steps/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlaybackStep)->Unit(benchmark::kMicrosecond);

void BM_PlaybackSeek(benchmark::State& state) {
  app();
  std::vector<CanFrame> frames;
  frames.reserve(1'000'000);
  for (int i = 0; i < 1'000'000; ++i)
    frames.push_back(CanFrame::make(i % 3, std::uint32_t((i * 13) % 300), false, i * 0.001, QByteArray(8, char(i))));
  ImportedPlayback playback;
  playback.setFrames(std::move(frames));
  playback.setCurrentIndex(999'999);  // checkpoints made once
  std::uint64_t x = 12345;
  for (auto _ : state) {
    // A 64-bit linear congruential step. Its bits above 33, taken modulo 1,000,000, pick scattered
    // positions in a repeatable order.
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    playback.setCurrentIndex(std::size_t((x >> 33) % 1'000'000));
    benchmark::DoNotOptimize(playback.rows().data());
  }
  state.counters["seeks/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlaybackSeek)->Unit(benchmark::kMicrosecond);

}  // namespace
