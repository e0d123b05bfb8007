// The live-data path for one logger answer of 64 channels: decode the unit's Response, label
// the values by channel, publish the packet through the acquisition holder with 50 alert rules
// evaluated, and append its line to the device log file (written and flushed). Reports packets
// per second and the share of one core that a unit polled at 60 Hz costs.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/base/command_messages.h"
#include "core/di/locator.h"
#include "core/platform/standard_folders.h"
#include "features/live_data/data/device_live_data_repository.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/live_data_alert_cubit.h"

using namespace oskro;

namespace {

constexpr int kChannels = 64;
constexpr int kRules = 50;

std::string loggerAnswer(std::uint32_t seq) {
  cmd::Response response;
  auto* data = response.mutable_loggerdata();
  data->set_seqno(seq);
  data->set_timestamp(seq * 33);
  for (int i = 0; i < kChannels; ++i) data->add_data((i % 2 ? -1 : 1) * (i * 997 + int(seq)));
  return response.SerializeAsString();
}

DeviceLiveDataChannels channels() {
  DeviceLiveDataChannels out;
  for (int i = 0; i < kChannels; ++i) out.push_back({100 + i, QStringLiteral("CHANNEL %1").arg(i)});
  return out;
}

void counters(benchmark::State& state) {
  state.counters["packets/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // Seconds of CPU per packet, times 60 packets per second.
  state.counters["core share at 60 Hz"] = benchmark::Counter(
      double(state.iterations()) / 60.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Decoding and labelling alone.
void BM_LiveData_DecodeAndLabel(benchmark::State& state) {
  const std::string bytes = loggerAnswer(7);
  const DeviceLiveDataChannels order = channels();
  for (auto _ : state) {
    cmd::Response response;
    response.ParseFromArray(bytes.data(), int(bytes.size()));
    DataLoggerPacket packet = packetFromLoggerData(response.loggerdata());
    benchmark::DoNotOptimize(DeviceLiveDataBloc::normalizePacket(packet, order));
  }
  counters(state);
}
BENCHMARK(BM_LiveData_DecodeAndLabel);

// Evaluating 50 rules against a labelled packet.
void BM_LiveData_Evaluate50Rules(benchmark::State& state) {
  const std::string bytes = loggerAnswer(7);
  cmd::Response response;
  response.ParseFromArray(bytes.data(), int(bytes.size()));
  DataLoggerPacket packet = DeviceLiveDataBloc::normalizePacket(packetFromLoggerData(response.loggerdata()), channels());
  std::vector<LiveDataAlertRule> rules;
  for (int i = 0; i < kRules; ++i) {
    rules.push_back(LiveDataAlertRule{QString::number(i), 100 + (i * 7) % kChannels, QStringLiteral("CHANNEL"),
                                      LiveDataAlertOperator(i % 4), double(i * 1000), true});
  }
  LiveDataAlertEvaluator evaluator;
  for (auto _ : state) benchmark::DoNotOptimize(evaluator.evaluate(*packet, rules));
  counters(state);
}
BENCHMARK(BM_LiveData_Evaluate50Rules);

// The whole path through the holder: decode, label, log file line, stream, 50 rules, state.
void BM_LiveData_WholePath(benchmark::State& state) {
  QTemporaryDir root;
  platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
  locator().reset();
  locator().registerSingleton<DeviceLiveDataRepository>(std::make_shared<DeviceLiveDataRepositoryMock>());

  LiveDataAlertCubit alerts;
  for (int i = 0; i < kRules; ++i) {
    alerts.addRule(LiveDataAlertRule{QString::number(i), 100 + (i * 7) % kChannels, QStringLiteral("CHANNEL"),
                                     LiveDataAlertOperator(i % 4), double(i * 1000), true});
  }
  DeviceLiveDataBloc bloc(&alerts);
  // The stand-alone repository refuses the start; the requested channels still give the order.
  bloc.add(DeviceLiveDataStart{channels(), false});
  while (!std::holds_alternative<DeviceLiveDataStopped>(bloc.state())) QCoreApplication::processEvents();
  bloc.setFileLoggingEnabled(true);
  if (bloc.logFilePath().isEmpty()) state.SkipWithError("no log file");
  std::uint64_t received = 0;
  QObject::connect(&bloc, &DeviceLiveDataBloc::liveData, [&](const DataLoggerPacket&) { ++received; });

  std::uint32_t seq = 0;
  std::vector<std::string> answers;
  for (int i = 0; i < 64; ++i) answers.push_back(loggerAnswer(std::uint32_t(i)));
  for (auto _ : state) {
    const std::string& bytes = answers[seq++ % answers.size()];
    cmd::Response response;
    response.ParseFromArray(bytes.data(), int(bytes.size()));
    DataLoggerPacket packet = packetFromLoggerData(response.loggerdata());
    bloc.add(DeviceLiveDataReceivedLogData{DeviceLiveDataBloc::normalizePacket(packet, bloc.requestedChannels())});
    QCoreApplication::processEvents();
  }
  if (received != std::uint64_t(state.iterations())) state.SkipWithError("packets lost");
  counters(state);
  bloc.close();
  locator().reset();
  platform::setStandardFolders(nullptr);
}
BENCHMARK(BM_LiveData_WholePath);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
