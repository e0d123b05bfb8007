// The device configuration form on the shipped ZOZ type of the reference database, offscreen:
// the form's rebuild after a state change (the tab, the card of all choices, the card of the 30 pin
// rows; target: within a 60 Hz frame, 16 ms), the holder's re-initialisation, and the configure flow.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "widget_bench_main.h"
#include "components/icons/icons.h"
#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/transmission_config_cubit.h"
#include "features/configuration/presentation/device_configuration_screen.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_parameters.h"

using namespace oskro;

namespace {

template <class Predicate>
void spinUntil(Predicate done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

template <class T>
void await(QCoro::Task<T> task) {
  bool finished = false;
  [](QCoro::Task<T> t, bool& done) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (...) {
    }
    done = true;
  }(std::move(task), finished);
  spinUntil([&] { return finished; });
}

// A ZOZ configuration loaded and followed by the holder, with a controller, presets and
// three pins bound.
struct World {
  QTemporaryDir root;
  ConfigurationCubit configuration;
  std::unique_ptr<TransmissionConfigCubit> cubit;

  World() {
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
    cubit = std::make_unique<TransmissionConfigCubit>(configuration, DatabaseHelper());
    QList<ConfigDeviceType> types;
    [](QList<ConfigDeviceType>& out) -> QCoro::Task<> { out = co_await DatabaseHelper().getDeviceList(); }(types);
    spinUntil([&] { return !types.isEmpty(); });
    await(configuration.createNewConfiguration(types.first()));
    spinUntil([&] { return !cubit->state().loading; });
    await(cubit->setTransmissionProtocol(1));
    cubit->setEcuProtocol(50);
    cubit->setShifterProtocol(40);
    auto config = ConfigurationStateX::config(configuration.state());
    const auto leaves = parameterLeaves(*config, QStringLiteral("Inputs"));
    const auto outputs = parameterLeaves(*config, QStringLiteral("Outputs"));
    cubit->setAnalogInputBinding(9, leaves.front());
    cubit->setDigitalInputBinding(2, leaves.back());
    cubit->setDigitalOutputBinding(3, outputs.front());
  }
  ~World() {
    cubit.reset();
    DatabaseHelper::closeDatabase();
    platform::setStandardFolders(nullptr);
  }
};

// The form after a state change: only the card whose inputs changed is drawn again.
enum class Change { tab, wheelSize, pinBinding };

void BM_FormRebuild(benchmark::State& state, Change change) {
  World world;
  DeviceConfigurationScreen screen(*world.cubit);
  screen.resize(1280, 760);
  screen.show();
  QApplication::processEvents();
  auto config = ConfigurationStateX::config(world.configuration.state());
  ControllerParameters* leaf = parameterLeaves(*config, QStringLiteral("Inputs")).front();
  int flip = 0;
  for (auto _ : state) {
    flip ^= 1;
    switch (change) {
      case Change::tab:  // the tab strip only
        world.cubit->setSelectedTab(flip);
        break;
      case Change::wheelSize:  // the "General" card: all choices
        world.cubit->setWheelSize(600 + flip);
        break;
      case Change::pinBinding:  // the "I/O Configuration" card: the 30 pin rows
        flip ? world.cubit->setAnalogInputBinding(1, leaf) : world.cubit->clearAnalogInputBinding(1);
        break;
    }
    screen.rebuildNow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["rows"] = screen.rows().size();
}

void BM_Init(benchmark::State& state) {
  World world;
  for (auto _ : state) await(world.cubit->init());
}

void BM_ConfigureFlow(benchmark::State& state) {
  World world;
  for (auto _ : state) {
    await(world.cubit->runConfigureFlow());
    spinUntil([&] { return !world.cubit->state().loading; });
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_FormRebuild, Tab, Change::tab)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormRebuild, GeneralCard, Change::wheelSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormRebuild, PinRowsCard, Change::pinBinding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Init)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigureFlow)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return oskro::bench::runWidgetBenchmarks(argc, argv); }
