// The live views under a unit streaming 60 packets a second of 64 channels, with 50 alert
// rules: the transmission bar in each mode (gauges, labels, ten custom slots docked and in the
// floating panel) and the live data page (list and box views), over the real holders,
// offscreen. Reports the update and paint cost of one packet (target: under 4 ms, a quarter of
// a 60 Hz frame) and, for ten seconds of streaming, the longest stall of the event loop
// (target: under one frame, 16 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "widget_bench_main.h"
#include "components/icons/icons.h"
#include "core/di/locator.h"
#include "core/platform/standard_folders.h"
#include "core/storage/app_config_store.h"
#include "core/storage/kv_store.h"
#include "core/storage/perspective_store.h"
#include "core/storage/storage_bootstrap.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/live_data/data/device_live_data_repository.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/file_logging_switch.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "features/live_data/domain/live_view_records.h"
#include "features/live_data/presentation/live_data_screen.h"
#include "features/live_data/presentation/transmission_status_bar.h"
#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"

using namespace oskro;

namespace {

constexpr int kChannels = 64;
constexpr int kRules = 50;

// Runs the event loop in slices of up to 10 ms until the predicate holds or ms milliseconds (five
// seconds by default) have passed. On timeout it returns without any signal, so a caller that
// needs the condition has to check it afterwards.
template <class Predicate>
void spinUntil(Predicate done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The holders, a configuration of 64 logged inputs, 50 rules and the stored custom slots.
struct World {
  // Standard folders and the key-value store are rooted here. Members are destroyed in reverse
  // order, so this directory goes last, after the destructor body has already released everything
  // that points into it.
  QTemporaryDir root;
  std::unique_ptr<LiveDataAlertCubit> alerts;
  std::unique_ptr<DeviceLiveDataBloc> bloc;
  std::unique_ptr<ConfigurationCubit> configuration;
  // Its fallback holder is set at the end of the constructor to return the bloc.
  FileLoggingSwitch fileLogging;
  DeviceLiveDataChannels channels;
  // The next packet's sequence number. feed uses it for the timestamp and the channel values, then
  // increments it.
  std::uint32_t seq = 0;

  // The order matters. Folders and the store root come before the storage bootstrap, and the
  // display mode and custom slots are stored before any view is built, so views created later find
  // them.
  explicit World(LiveDataDisplayMode mode) {
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
    KvStore::setRoot(root.filePath("kv"));
    locator().reset();
    locator().registerSingleton<DeviceLiveDataRepository>(std::make_shared<DeviceLiveDataRepositoryMock>());
    bool started = false;
    // Each coroutine sets a local flag when its await finishes. The spinUntil after it turns the
    // event loop until that flag is set.
    [](bool& done) -> QCoro::Task<> {
      co_await StorageBootstrap::initForDevice();
      done = true;
    }(started);
    spinUntil([&] { return started; });
    AppConfig settings;
    settings.showLiveData = mode;
    bool saved = false;
    [](AppConfig s, bool& done) -> QCoro::Task<> {
      co_await AppConfigStore::save(s);
      done = true;
    }(settings, saved);
    spinUntil([&] { return saved; });
    CustomSlotsState custom;
    // The ten slot names are CH 0, CH 5, ..., CH 45. They match names pushed into channels below.
    for (int i = 0; i < 10; ++i) custom.slotNames << QStringLiteral("CH %1").arg(i * 5);
    custom.floating = mode == LiveDataDisplayMode::custom;
    bool stored = false;
    [](QString json, bool& done) -> QCoro::Task<> {
      co_await PerspectiveStore::save(kCustomSlotsCategory, kCustomSlotsRecord, json);
      done = true;
    }(encodeCustomSlotsState(custom), stored);
    spinUntil([&] { return stored; });

    alerts = std::make_unique<LiveDataAlertCubit>();
    // Rule i watches id 100 + (i*7)%64 under the matching name: i = 10 gives 70 % 64 = 6, so id
    // 106, "CH 6". Operators cycle with i % 4, and thresholds run 0 to 4,900, inside feed's 0 to
    // 4,999 range.
    for (int i = 0; i < kRules; ++i)
      alerts->addRule(LiveDataAlertRule{QString::number(i), 100 + (i * 7) % kChannels,
                                        QStringLiteral("CH %1").arg((i * 7) % kChannels), LiveDataAlertOperator(i % 4),
                                        double(i * 100), true});
    bloc = std::make_unique<DeviceLiveDataBloc>(alerts.get());
    configuration = std::make_unique<ConfigurationCubit>();
    auto config = ConfigDeserialize::empty();
    for (int i = 0; i < kChannels; ++i) {
      auto input = std::make_unique<AnalogInput>(i + 1);
      input->setItemName(QStringLiteral("CH_%1").arg(i));
      // The pointer is taken before the move, because the unique_ptr is empty afterwards. It is
      // used to set dataloggerId = 100 + i, the same id used in channels and in feed.
      IODevice* raw = input.get();
      config->ioDeviceModel().addDevice(std::move(input));
      static_cast<AnalogInput*>(raw)->dataloggerId = 100 + i;
      channels.push_back({100 + i, QStringLiteral("CH %1").arg(i)});
    }
    configuration->updateConfig(config);
    // Waits up to five seconds for the DeviceLiveDataStopped state before the constructor goes on.
    bloc->add(DeviceLiveDataStart{channels, false});
    spinUntil([&] { return std::holds_alternative<DeviceLiveDataStopped>(bloc->state()); });
    fileLogging.setFallbackHolder([this] { return bloc.get(); });
  }
  // The bloc is reset first, since it was built with a pointer to alerts. The stores, the locator
  // and the folders are reset after it.
  ~World() {
    bloc.reset();
    StorageBootstrap::resetForTests();
    AppConfigStore::resetForTests();
    PerspectiveStore::resetForTests();
    KvStore::reset();
    alerts.reset();
    locator().reset();
    platform::setStandardFolders(nullptr);
  }
  // The fourth holder is left null.
  LiveDataHolders holders() { return {bloc.get(), alerts.get(), configuration.get(), nullptr, &fileLogging}; }
  // Channel i gets (i*997 + seq*13) % 5000; for example seq 1, channel 2 gives 2007. The packet is
  // only added here; the bloc handles it when the event loop next turns.
  void feed() {
    auto packet = std::make_shared<DataLoggerDataModel>();
    packet->seqNo = seq;
    packet->timestamp = seq * 16;
    for (int i = 0; i < kChannels; ++i) packet->data.push_back({100 + i, int((i * 997 + seq * 13) % 5000)});
    ++seq;
    bloc->add(DeviceLiveDataReceivedLogData{packet});
  }
};

// One packet: the holders publish it, the views update, the window paints.
void runPackets(benchmark::State& state, World& world, QWidget* window) {
  // Each iteration feeds one packet, turns the event loop twice, sends the window's pending update
  // request so the paint happens inside the timed iteration, then turns the loop once more.
  for (auto _ : state) {
    world.feed();
    // The packet's states, then the paint of what changed (the window's update request).
    QApplication::processEvents();
    QApplication::processEvents();
    QApplication::sendPostedEvents(window->windowHandle(), QEvent::UpdateRequest);
    QApplication::processEvents();
  }
}

// Ten seconds at 60 packets a second: the longest gap between two turns of the event loop.
void longestStall(benchmark::State& state, World& world) {
  QTimer feeder;
  feeder.setTimerType(Qt::PreciseTimer);
  // A 16 ms precise timer gives about 62.5 packets a second. Each packet is fed from inside the
  // event loop, so its cost shows up in the turn being measured.
  QObject::connect(&feeder, &QTimer::timeout, [&] { world.feed(); });
  double longest = 0;
  for (auto _ : state) {
    feeder.start(16);
    // One second to settle (first paints, glyph caches), then ten seconds measured.
    QElapsedTimer warm;
    warm.start();
    while (warm.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 1);
    QElapsedTimer total, turn;
    total.start();
    turn.start();
    while (total.elapsed() < 10000) {
      QApplication::processEvents(QEventLoop::AllEvents, 1);
      // A turn covers everything processEvents did between two returns: the timer's feed, state
      // handling and paints. The maximum is kept across all iterations.
      longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
      turn.restart();
    }
    feeder.stop();
  }
  state.counters["longest stall ms"] = longest;
}

// The bar sits at the bottom, below a stretch, in a window 860 pixels tall. The constructor waits
// until the bar has applied its settings and loaded the custom slots, then until one fed packet
// has reached it.
struct BarWindow {
  QWidget window;
  TransmissionStatusBar* bar;
  BarWindow(World& world, int width) {
    window.resize(width, 860);
    auto* layout = new QVBoxLayout(&window);
    layout->addStretch(1);
    bar = new TransmissionStatusBar(world.holders(), {}, &window);
    layout->addWidget(bar);
    window.show();
    spinUntil([&] { return bar->settingsApplied() && bar->customLoaded(); });
    world.feed();
    spinUntil([&] { return bar->latest().has_value(); });
  }
};

// width changes the bar's layout: CompactLabels uses gauge mode at 780 pixels. In custom mode the
// run is marked as an error if no floating panel was created.
void BM_Bar(benchmark::State& state, LiveDataDisplayMode mode, int width, bool stall) {
  World world(mode);
  BarWindow w(world, width);
  if (mode == LiveDataDisplayMode::custom && !w.bar->floatingPanel()) state.SkipWithError("no floating panel");
  if (stall)
    longestStall(state, world);
  else
    runPackets(state, world, &w.window);
}

// The screen is built over gauge-mode holders. It shows tab 1, in box or list view, and after one
// packet tab 1 is expected to list all 64 channels.
void BM_Screen(benchmark::State& state, bool boxes, bool stall) {
  World world(LiveDataDisplayMode::showAsGauge);
  QWidget window;
  window.resize(900, 700);
  auto* layout = new QVBoxLayout(&window);
  auto* screen = new LiveDataScreen(world.holders(), &window);
  layout->addWidget(screen);
  window.show();
  screen->selectTab(1);
  screen->setBoxView(boxes);
  world.feed();
  spinUntil([&] { return !screen->latestValues().empty(); });
  if (screen->channelsOfTab(1).size() != kChannels) state.SkipWithError("channels missing");
  if (stall)
    longestStall(state, world);
  else
    runPackets(state, world, &window);
}

}  // namespace

// Each timed case reports in milliseconds. The stall cases run a single iteration, because one
// iteration already takes eleven seconds: one second to settle and ten measured.
BENCHMARK_CAPTURE(BM_Bar, Gauges, LiveDataDisplayMode::showAsGauge, 1400, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bar, Labels, LiveDataDisplayMode::showAsLabel, 1400, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bar, CompactLabels, LiveDataDisplayMode::showAsGauge, 780, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bar, CustomFloating10Slots, LiveDataDisplayMode::custom, 1400, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Screen, List64, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Screen, Boxes64, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bar, GaugesStall10s, LiveDataDisplayMode::showAsGauge, 1400, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bar, CustomStall10s, LiveDataDisplayMode::custom, 1400, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Screen, BoxesStall10s, true, true)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return oskro::bench::runWidgetBenchmarks(argc, argv); }
