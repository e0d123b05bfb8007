// The firmware loader's holder and upload sequencer playing 5,000 steps of 1 KiB to an
// in-process unit that acknowledges every step with `ok` from the event loop. Reports steps per
// second and the holder's cost per step near step 10 and near step 5,000 (which stays flat: the
// log is shared, not copied per step), beside the line time of one 1 KiB step at 921,600 baud.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include "core/base/firmware_upload_flag.h"
#include "core/di/locator.h"
#include "features/loader/data/device_loader_repository.h"
#include "features/loader/data/loader_repository.h"
#include "features/loader/domain/loader_bloc.h"

using namespace oskro;

namespace {

constexpr int kSteps = 5000;
constexpr int kStepBytes = 1024;
// 10 bits per byte on the line (start, 8 data, stop).
constexpr double kLineSecondsPerStep = kStepBytes * 10.0 / 921600.0;

// The unit: every written step is acknowledged from the event loop.
class AcknowledgingUnit final : public DeviceLoaderRepository {
 public:
  QCoro::Task<quint32> ping(quint32 seqNo) override { co_return seqNo; }
  QCoro::Task<FirmwareVersionModel> getDeviceFirmware() override { co_return FirmwareVersionModel{}; }
  void resetDeviceToBootloader() override {}
  void resetDevice() override {}
  DeviceMode getDeviceMode() const override { return DeviceMode::bootloader; }
  void sendPackageToDevice(const QByteArray&) override {
    if (stamps) stamps->push_back(clock.nsecsElapsed());
    QMetaObject::invokeMethod(this, [this] { emit packageReceived(cmd::ok); }, Qt::QueuedConnection);
  }
  std::vector<qint64>* stamps = nullptr;
  QElapsedTimer clock;
};

// The server: versions, an agreement, and the upload request handed over on demand.
class InProcessServer final : public LoaderRepository {
 public:
  QCoro::Task<QStringList> fetchServerVersions() override { co_return QStringList{"1.0.0"}; }
  QCoro::Task<QString> readCurrentFirmwareVersion() override { co_return QString(); }
  QCoro::Task<QString> uploadFirmwareFromServer(QString) override { co_return QStringLiteral("<p>ok</p>"); }
  QCoro::Task<FirmwareDataModel> confirmEule(bool) override { co_return FirmwareDataModel{}; }
  QCoro::Task<> sendPackageToServer(QByteArray) override { co_return; }
  void upload(const DeviceFirmwareUpload& request) { emit firmwareReceived(request); }
};

template <typename Done>
void spin(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

double meanGapMicros(const std::vector<qint64>& stamps, std::size_t from, std::size_t to) {
  return double(stamps[to] - stamps[from]) / double(to - from) / 1000.0;
}

void BM_Loader_Upload5000Steps(benchmark::State& state) {
  std::vector<FirmwareUploadStepModel> steps;
  for (int i = 1; i <= kSteps; ++i) steps.push_back({i, QByteArray(kStepBytes, char(i)), false});
  const DeviceFirmwareUpload request(steps, kSteps, [](const QString&, bool) {});
  double nearTen = 0, nearEnd = 0, seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto unit = std::make_shared<AcknowledgingUnit>();
    auto server = std::make_shared<InProcessServer>();
    locator().registerSingleton<DeviceLoaderRepository>(unit);
    locator().registerSingleton<LoaderRepository>(server);
    LoaderBloc bloc;
    bloc.add(ConnectToServer{});
    spin([&] { return std::holds_alternative<LoaderLoaded>(bloc.state()); });
    bloc.add(UploadFirmwareFromServer{});
    spin([&] { return std::holds_alternative<LoaderEulaDialog>(bloc.state()); });
    bloc.add(AcceptEula{});
    spin([&] {
      const auto* l = std::get_if<LoaderLoaded>(&bloc.state());
      return l && l->status == LoaderStatus::waitingResponseFromServer;
    });
    std::vector<qint64> stamps;
    stamps.reserve(kSteps);
    unit->stamps = &stamps;
    unit->clock.start();
    state.ResumeTiming();
    server->upload(request);
    spin([&] {
      const auto* l = std::get_if<LoaderLoaded>(&bloc.state());
      return l && l->progress == 1.0;
    });
    state.PauseTiming();
    seconds += double(unit->clock.nsecsElapsed()) / 1e9;
    nearTen += meanGapMicros(stamps, 5, 15);
    nearEnd += meanGapMicros(stamps, kSteps - 11, kSteps - 1);
    if (std::get<LoaderLoaded>(bloc.state()).logs.size() < kSteps) state.SkipWithError("log lines missing");
    auto closing = bloc.close();
    spin([&] { return bloc.isClosed(); });
    locator().reset();
    setFirmwareUploadRunning(false);
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["steps/s"] = kSteps * runs / seconds;
  state.counters["us/step near 10"] = nearTen / runs;
  state.counters["us/step near 5000"] = nearEnd / runs;
  state.counters["% of 1 KiB line time near 5000"] = 100.0 * (nearEnd / runs) / (kLineSecondsPerStep * 1e6);
}
BENCHMARK(BM_Loader_Upload5000Steps)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
