// The CAN dump page's live table fed 10,000 frames a second, offscreen, over the real capture
// holder and the real page. Reports the cost of one table refresh (model update and paint) and,
// for two seconds of streaming, the longest stall of the event loop (target: under one frame,
// 16 ms) with the number of table refreshes (at most one per 16 ms) and of rows announced.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "widget_bench_main.h"
#include "components/icons/icons.h"
#include "core/platform/standard_folders.h"
#include "core/serial/serial_port_enumerator.h"
#include "features/can_dump/data/can_repository.h"
#include "features/can_dump/domain/candump_bloc.h"
#include "features/can_dump/presentation/can_dump_screen.h"
#include "features/can_dump/presentation/can_frame_table.h"
#include "link/discovery/serial_device_cubit.h"
#include "fed_can_repository.h"

using namespace oskro;

namespace {

constexpr int kIds = 64;

template <class Predicate>
void spinUntil(Predicate done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

using bench::FedRepository;

class NoPorts final : public SerialPortEnumerator {
 public:
  std::vector<SerialPortInfo> list() override { return {}; }
  std::shared_ptr<SerialPort> makePort(const QString&) override { return nullptr; }
};

CanFrame frameOf(std::uint64_t n) {
  CanFrame f;
  f.canId = int(n % 3);
  f.msgId = std::uint32_t(0x100 + n % kIds);
  f.timestamp = double(n) / 10000.0;
  f.dlc = 8;
  const char bytes[8] = {char(n), char(n >> 8), 3, 4, 5, 6, 7, char(n % 5)};
  f.data = CanPayload(QByteArray(bytes, 8));
  return f;
}

FrameRow rowOf(std::uint32_t id, std::uint64_t n) {
  FrameRow r;
  r.msgId = id;
  r.dlc = 8;
  r.timestamp = double(n);
  for (int i = 0; i < 8; ++i) r.cells.push_back(ByteCell{int((n * (i + 1) + id) & 0xFF), 0});
  return r;
}

// One refresh of a 64-row table in which half the rows changed, painted.
void BM_LiveTableRefresh(benchmark::State& state) {
  FastCanRowModel model;
  CanFrameTableView view;
  view.setModel(&model);
  view.resize(1100, 1800);
  view.show();
  std::uint64_t n = 0;
  for (auto _ : state) {
    std::vector<FrameRow> rows;
    rows.reserve(kIds);
    for (int i = 0; i < kIds; ++i) rows.push_back(rowOf(std::uint32_t(0x100 + i), i % 2 ? n : n / 2));
    model.setRows(std::move(rows));
    benchmark::DoNotOptimize(view.viewport()->grab());
    ++n;
  }
}
BENCHMARK(BM_LiveTableRefresh)->Unit(benchmark::kMillisecond);

// The page shown while the holder takes 10,000 frames a second for two seconds (the first
// 200 ms, showing the page, are not counted as stalls).
void BM_LiveStreamStall(benchmark::State& state) {
  QTemporaryDir root;
  platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
  for (auto _ : state) {
    auto repository = std::make_shared<FedRepository>();
    CandumpBloc bloc([repository] { return repository; }, nullptr);
    SerialDeviceCubit serial(std::make_shared<NoPorts>(), [](std::shared_ptr<SerialPort>) -> QCoro::Task<> { co_return; });
    auto* screen = new CanDumpScreen(bloc, serial, nullptr);
    screen->resize(1400, 900);
    screen->show();
    bloc.add(CandumpStart{});
    spinUntil([&] { return std::holds_alternative<CandumpStreaming>(bloc.state()); });
    int refreshes = 0, announced = 0, resets = 0;
    QObject::connect(screen->liveModel(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
      announced += b.row() - a.row() + 1;
    });
    QObject::connect(screen->liveModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    // Refreshes: one per pass that announced anything.
    int lastAnnounced = 0;
    std::uint64_t n = 0;
    double longest = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 previous = clock.nsecsElapsed();
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      if (now > 200'000'000) longest = std::max(longest, double(now - previous) / 1e6);  // after warm-up
      previous = now;
      // Catch up to 10 frames per elapsed millisecond.
      const std::uint64_t due = std::uint64_t(now / 100000);
      while (n < due) repository->feed(frameOf(n++));
      if (announced != lastAnnounced) {
        ++refreshes;
        lastAnnounced = announced;
      }
    });
    feeder.start(1);
    while (clock.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 1);
    feeder.stop();
    state.counters["frames"] = double(n);
    state.counters["longest stall ms"] = longest;
    state.counters["refreshes"] = refreshes;
    state.counters["rows announced"] = announced;
    state.counters["resets"] = resets;
    delete screen;
    spinUntil([&] { return std::holds_alternative<CandumpIdle>(bloc.state()); }, 2000);
  }
  platform::setStandardFolders(nullptr);
}
BENCHMARK(BM_LiveStreamStall)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return oskro::bench::runWidgetBenchmarks(argc, argv); }
