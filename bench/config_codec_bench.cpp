// Reading and writing a large configuration: 200 inputs of every kind, 100 outputs,
// 8 CAN networks carrying 300 signal inputs, and 4 controllers with 60 maps of
// 32 x 32 cells. Reports the time per read and per write, the image size, and the
// process's peak resident memory (high-water mark) after each benchmark.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "core/storage/sql_database_builder.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/map_data_table_model.h"
#include "model/config/config_deserializer.h"
#include "model/config/config_serializer.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/device_kinds.h"
#include "model/kinds/math_input.h"
#include "oskro_build_paths.h"

using namespace oskro;

namespace {

// kCanOutputs of the kOutputs are CAN outputs, which leaves 80 plain outputs.
constexpr int kInputs = 200;
constexpr int kOutputs = 100;
constexpr int kCanOutputs = 20;
constexpr int kNetworks = 8;
constexpr int kSignals = 300;
constexpr int kMaps = 60;
constexpr int kMapSize = 32;

// Runs a coroutine to completion from ordinary code, and the wrapper starts at once. If the task
// finishes without suspending, finished is already true and exec is skipped, because a quit issued
// before exec would not end the loop later. Exceptions are caught inside the wrapper and rethrown
// here, and the optional means T need not be default-constructible.
template <class T>
T run(QCoro::Task<T> task) {
  std::optional<T> value;
  std::exception_ptr error;
  QEventLoop loop;
  bool finished = false;
  [](QCoro::Task<T> t, std::optional<T>& v, std::exception_ptr& e, bool& done, QEventLoop& l) -> QCoro::Task<> {
    try {
      v.emplace(co_await std::move(t));
    } catch (...) {
      e = std::current_exception();
    }
    done = true;
    l.quit();
  }(std::move(task), value, error, finished, loop);
  if (!finished) loop.exec();
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}

double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Adds networks, inputs, CAN signals, outputs and maps in that order, then serialises and encrypts
// the result into the image.
QByteArray buildLargeImage() {
  const auto config = ConfigDeserialize::empty();
  IODeviceModel& model = config->ioDeviceModel();
  CanbusFactory& can = config->canbusFactory();
  for (int n = 1; n <= kNetworks; ++n) {
    auto network = can.createCanbusNetwork();
    // Networks take pins 1 to 8, which are the pins the signals and CAN outputs below refer to.
    network->setPin(n);
    network->baudrate->setValue(qint64{500});
    model.addDevice(std::move(network));
  }
  const int kinds[] = {0, 2, 3, 5, 6, 7, 8, 11, 12, 13, 15, 16, 17};
  IDevice* previous = nullptr;
  for (int i = 0; i < kInputs; ++i) {
    // Input kinds cycle through the table. Each math input gets the previous input as its left
    // operand, which chains references across the inputs.
    IDevice* input = model.addDevice(createInputKind(kinds[i % std::size(kinds)], model));
    if (auto* math = dynamic_cast<MathInput*>(input); math && previous) math->left->setValue(previous);
    previous = input;
  }
  for (int s = 0; s < kSignals; ++s) {
    auto signal = can.createCanbusInput();
    signal->setPin(1 + s % kNetworks);
    // Four consecutive signals share a frame identifier, so signals 0 to 299 get 0x100 to 0x14A,
    // spread over the networks by s % 8.
    signal->frameId->setValue(qint64{0x100 + s / 4});
    model.addDevice(std::move(signal));
  }
  const int outputKinds[] = {0, 1, 3, 4, 10};
  for (int j = 0; j < kOutputs - kCanOutputs; ++j)
    model.addDevice(createOutputKind(outputKinds[j % std::size(outputKinds)], model));
  for (int j = 0; j < kCanOutputs; ++j) {
    auto output = can.createCanbusOutput();
    output->setPin(1 + j % kNetworks);
    // Two outputs share each frame, giving identifiers 0x600 to 0x609.
    output->frameId->setValue(qint64{0x600 + j / 2});
    model.addDevice(std::move(output));
  }
  ControllerFactory& controllers = config->controllerFactory();
  while (controllers.mapListModel().mapList().size() < size_t(kMaps)) run(controllers.createControllerByType(1));
  int shaped = 0;
  for (MapDataTableModel* table : controllers.mapListModel().tables()) {
    if (shaped++ == kMaps) break;
    MapData& data = table->data();
    // Each of the first 60 maps is filled with its own first cell value, or 0 when the table is
    // empty. It is then replaced by a 32 × 32 grid with axes 0 to 31, and listeners are notified.
    const double cell = data.rows.isEmpty() || data.rows[0].isEmpty() ? 0.0 : data.rows[0][0];
    data.xValues.clear();
    data.yValues.clear();
    for (int k = 0; k < kMapSize; ++k) {
      data.xValues << k;
      data.yValues << k;
    }
    data.rows = QList<QList<double>>(kMapSize, QList<double>(kMapSize, cell));
    table->notifyListeners();
  }
  return ConfigSerializer(*config).encrypt();
}

const QByteArray& largeImage() {
  // Built once on first use and shared by both benchmarks. The first benchmark to run pays for the
  // build, and its peak memory includes it.
  static const QByteArray image = buildLargeImage();
  return image;
}

std::shared_ptr<ConfigDeserialize> read(const QByteArray& image) {
  return run(ConfigDeserializer().deserialize(image, false, ConfigDeviceType{}));
}

void BM_ConfigRead(benchmark::State& state) {
  const QByteArray& image = largeImage();
  // An untimed read checks that the image reads without problems and reports its device and map
  // counts.
  const auto check = read(image);
  if (check->hasReadProblems()) state.SkipWithError("the large image reads with problems");
  state.counters["devices"] = double(check->ioDeviceModel().devices().size());
  state.counters["maps"] = double(check->mapListModel().mapList().size());
  for (auto _ : state) {
    auto config = read(image);
    benchmark::DoNotOptimize(config.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * image.size());
  state.counters["image KiB"] = double(image.size()) / 1024.0;
  state.counters["peak RSS MiB"] = peakRssMiB();
}
BENCHMARK(BM_ConfigRead)->Unit(benchmark::kMillisecond);

void BM_ConfigWrite(benchmark::State& state) {
  const QByteArray& image = largeImage();
  const auto config = read(image);
  for (auto _ : state) {
    QByteArray written = ConfigSerializer(*config).encrypt();
    benchmark::DoNotOptimize(written.data());
  }
  // The write rate uses the size of the image that was read, not the size of the written bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * image.size());
  state.counters["peak RSS MiB"] = peakRssMiB();
}
BENCHMARK(BM_ConfigWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The QCoreApplication is created first because run drives coroutines on QEventLoop instances.
  QCoreApplication app(argc, argv);
  QTemporaryDir root;
  platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
  const QString db = root.filePath(QStringLiteral("data.db"));
  // Builds the reference database from the schema and seed files in the temporary root. A failure
  // ends the process with exit code 1 before any benchmark runs.
  const std::string error = buildSqlDatabase(
      {OSKRO_SOURCE_ASSETS_DIR "/db/schema.sql", OSKRO_SOURCE_ASSETS_DIR "/db/seed.sql"}, db.toStdString());
  if (!error.empty()) {
    std::fprintf(stderr, "reference database: %s\n", error.c_str());
    return 1;
  }
  DatabaseHelper::setShippedDatabasePath(db);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Recorded before any benchmark runs, and therefore before largeImage is first built.
  benchmark::AddCustomContext("baseline peak RSS MiB (before building the image)", std::to_string(peakRssMiB()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The database is closed and the folders are reset before root is destroyed and removes its
  // directory.
  DatabaseHelper::closeDatabase();
  platform::setStandardFolders(nullptr);
  return 0;
}
