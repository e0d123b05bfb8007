// The map tuner against the simulated unit on a pseudo-terminal: one request and its answer
// through the serial data source (requests per second, CPU per request), and the time that
// sending a whole 32 x 32 map takes (1 + 32 + 32 + 1024 requests, one after the other).

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "features/map_tuning/data/map_tuner_repository.h"
#include "features/map_tuning/domain/map_tuning_pending_changes.h"
#include "model/controllers/map_data_table_model.h"
#include "shell/domain/service_registration.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"

using namespace oskro;

namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "map_tuner_unit_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication instance(argc, argv);
  return instance;
}

constexpr int kSide = 32;

// A connected unit that holds one 32 x 32 map under id 11.
struct Connected {
  test::SimulatedUnit unit;
  std::shared_ptr<IMapTunerRepository> repository;
  Connected() {
    std::vector<std::int32_t> axis(kSide);
    for (int i = 0; i < kSide; ++i) axis[std::size_t(i)] = i * 10;
    unit.setTunerMap(11, {axis, axis, std::vector<std::int32_t>(kSide * kSide, 0)});
    auto port = std::make_shared<test::IdentifiedPort>(
        unit.makePort(), SerialPortInfo{unit.portName(), "", unit.identity().vendorId, unit.identity().productId,
                                        "ZOZ7", "", ""});
    port->openReadWrite();
    test::runTask(configureSerialPort(port));
    repository = locator().get<IMapTunerRepository>();
  }
  ~Connected() {
    repository.reset();
    test::runTask(configureSerialPort(nullptr));
    locator().reset();
  }
};

void BM_MapTuner_SetValueRoundTrip(benchmark::State& state) {
  app();
  Connected c;
  std::int64_t n = 0;
  for (auto _ : state) {
    auto r = test::runTask(c.repository->setMapValue({11, n % kSide, (n / kSide) % kSide, n}));
    if (!r.ok() || !r.value->isSuccess()) state.SkipWithError("set refused");
    ++n;
  }
  state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // CPU per request: the CPU column (both ends of the link run in this process).
}
BENCHMARK(BM_MapTuner_SetValueRoundTrip)->UseRealTime();

void BM_MapTuner_LastValueRoundTrip(benchmark::State& state) {
  app();
  Connected c;
  c.unit.setLastLookup(11, 55, 155);
  for (auto _ : state) {
    auto r = test::runTask(c.repository->getMapLastValue(11));
    if (!r.ok()) state.SkipWithError("no answer");
  }
  state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapTuner_LastValueRoundTrip)->UseRealTime();

void BM_MapTuner_UpdateDeviceMap32x32(benchmark::State& state) {
  app();
  Connected c;
  MapDataTableModel map;
  MapMetaData meta;
  meta.mapId = QStringLiteral("bench");
  meta.scaling = 10;
  for (int i = 0; i < kSide; ++i) {
    meta.xValues.append(i * 10);
    meta.yValues.append(i * 10);
  }
  map.setMapMetaData(meta);
  map.setMapId(11);
  for (auto _ : state) {
    auto r = test::runTask(updateDeviceMap(map, *c.repository), std::chrono::minutes(5));
    if (!r.ok() || !*r.value) state.SkipWithError("map not sent");
  }
  state.counters["requests/map"] = 1 + 2 * kSide + kSide * kSide;
}
BENCHMARK(BM_MapTuner_UpdateDeviceMap32x32)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
