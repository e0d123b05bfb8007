// The fresh live reading of the precondition check against the real live data holder and the
// simulated unit, and the unit's calibration runs as the adaptation views meet them.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../adaptation_test_config.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/platform/standard_folders.h"
#include "core/storage/database_helper.h"
#include "features/adaptation/domain/adaptation_precondition.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/live_data/domain/device_live_data_bloc.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "shell/domain/service_registration.h"
#include "support/reference_db.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::runTask;
using test::SimulatedUnit;
using test::waitUntil;

class FreshLiveReading : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(test::SuiteReferenceDatabase::install()); }
  static void TearDownTestSuite() { test::SuiteReferenceDatabase::remove(); }
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    // Standard folders are rooted in this test's temporary directory, and the locator is cleared
    // so services from another test do not carry over.
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(root.path()));
    locator().reset();
    // The simulated unit's port, identified by the unit's vendor and product ids, is opened and
    // installed as the serial port the services use.
    auto port = std::make_shared<test::IdentifiedPort>(
        unit.makePort(), SerialPortInfo{unit.portName(), "", unit.identity().vendorId, unit.identity().productId,
                                        "ZOZ7", "", ""});
    ASSERT_TRUE(port->openReadWrite());
    runTask(configureSerialPort(port));
    // Default options: engine speed on channel 11 and brake on 12, the channels the unit gets
    // values for next.
    auto built = runTask(test::buildAdaptationConfig());
    ASSERT_TRUE(built.ok()) << built.error.value_or("");
    config = *built.value;
    // Channel 11 reads 1200 and channel 12 reads 1, which the first test expects as rpm 1200 with
    // the brake applied.
    unit.setLoggerValue(11, 1200);
    unit.setLoggerValue(12, 1);
  }
  void TearDown() override {
    // The holder is closed and any poll still in flight is awaited before the port is removed, so
    // no poll runs against a cleared port.
    runTask(bloc.close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitUntil([&] { return !bloc.pollInFlight(); }));
    runTask(configureSerialPort(nullptr));
    locator().reset();
    platform::setStandardFolders(nullptr);
  }
  QCoro::Task<std::optional<DeviceLiveDataResponseModel>> read() {
    // The config is captured by value, so the provider keeps it alive for the whole read.
    auto c = config;
    return readFreshAdaptationLiveData(&bloc, [c] { return c; });
  }
  // Counts the commands of one kind that the unit has received so far.
  int count(cmd::Command::ReqCase kind) const {
    int n = 0;
    for (const auto& c : unit.commands()) n += c.req_case() == kind;
    return n;
  }

  // Members are built in order and destroyed in reverse: the scale guard comes before everything
  // else, and the alerts outlive the holder that takes their address.
  timing::ScaleGuard fast{0.05};
  QTemporaryDir root;
  SimulatedUnit unit;
  LiveDataAlertCubit alerts;
  DeviceLiveDataBloc bloc{&alerts};
  std::shared_ptr<ConfigDeserialize> config;
};

TEST_F(FreshLiveReading, StartsTheRequiredChannelsAndReadsOnePacket) {
  auto reading = runTask(read());
  ASSERT_TRUE(reading.ok());
  ASSERT_TRUE(*reading.value);
  EXPECT_EQ((*reading.value)->rpm, 1200);
  EXPECT_TRUE((*reading.value)->brake);
  EXPECT_TRUE(hasRequiredAdaptationChannels(bloc.requestedChannels()));
  // One logger start for the first read, which found the required channels missing.
  EXPECT_EQ(count(cmd::Command::kLoggerStart), 1);
  // The next reading finds the channels and only asks for a packet.
  unit.setLoggerValue(12, 0);
  // The brake now reads 0 on the same channels.
  reading = runTask(read());
  ASSERT_TRUE(reading.ok() && *reading.value);
  EXPECT_FALSE((*reading.value)->brake);
  EXPECT_EQ(count(cmd::Command::kLoggerStart), 1);
}

TEST_F(FreshLiveReading, KeepsTheChannelsTheHolderAlreadyAcquires) {
  // The holder already acquires oil temperature and engine speed before the read.
  bloc.add(DeviceLiveDataStart{{{40, "Oil temperature"}, {11, "Engine RPM"}}, false});
  ASSERT_TRUE(waitUntil([&] { return !bloc.requestedChannels().empty(); }));
  auto reading = runTask(read());
  ASSERT_TRUE(reading.ok() && *reading.value);
  EXPECT_EQ((*reading.value)->rpm, 1200);
  const auto& channels = bloc.requestedChannels();
  // The two channels already there plus at least the brake.
  ASSERT_GE(channels.size(), 3u);
  EXPECT_EQ(channels[0].name, "Oil temperature") << "the live screen's channels stay";
  EXPECT_EQ(channels[1].name, "Engine RPM");
  EXPECT_TRUE(std::any_of(channels.begin() + 2, channels.end(), [](const auto& c) { return c.name == "Brake"; }))
      << "the missing ones follow";
  // Engine speed is not requested twice.
  EXPECT_EQ(std::count_if(channels.begin(), channels.end(), [](const auto& c) { return c.channelId == 11; }), 1);
}

TEST_F(FreshLiveReading, NothingWithoutTheChannelsOrWithoutAnAnswer) {
  // Without the brake bound the required channels are incomplete: the task succeeds with no
  // reading.
  auto noBrake = runTask(test::buildAdaptationConfig({.brake = false}));
  auto c = *noBrake.value;
  auto reading = runTask(readFreshAdaptationLiveData(&bloc, [c] { return c; }));
  ASSERT_TRUE(reading.ok());
  EXPECT_FALSE(*reading.value);
  reading = runTask(readFreshAdaptationLiveData(&bloc, [] { return std::shared_ptr<ConfigDeserialize>(); }));
  EXPECT_FALSE(*reading.value) << "no configuration";

  // The unit answers every command except data requests, so the logger starts but no packet comes.
  unit.setMisbehaviour([](const cmd::Command& command) {
    return command.req_case() == cmd::Command::kLoggerGetData ? SimulatedUnit::Misbehaviour::silent
                                                              : SimulatedUnit::Misbehaviour::answer;
  });
  reading = runTask(read());
  ASSERT_TRUE(reading.ok());
  EXPECT_FALSE(*reading.value) << "no packet within 2 s";
}

// --- the unit's calibration runs ---------------------------------------------------------

TEST_F(FreshLiveReading, CalibrationRunsGoThroughTheirPhasesAndMisbehaveOnDemand) {
  DeviceConfigurationCubit holder;
  // Queries the unit once per call.
  const auto status = [&] { return *runTask(holder.getAdaptationStatus()).value; };
  unit.setCalibrationPhases(std::chrono::milliseconds(400), std::chrono::milliseconds(1200));
  // The gear goes out on channel 30 and steps through −1, 1, 2, 300 ms each.
  unit.setAdaptationGears(30, {-1, 1, 2}, std::chrono::milliseconds(300));
  // Starting answers controllerWaiting; the status then moves to controllerAdaptation while the
  // run goes on.
  EXPECT_EQ(*runTask(holder.startAdaptation(AdaptationType::controlersOnly)).value, AdaptationStatus::controllerWaiting);
  ASSERT_TRUE(waitUntil([&] { return status() == AdaptationStatus::controllerAdaptation; }));
  // With the unit at calibration status 1, the holder reports idle.
  ASSERT_TRUE(waitUntil([&] { return unit.calibrationStatus() == 1; }));
  EXPECT_EQ(status(), AdaptationStatus::idle);

  // The gear channel stepped through the sequence.
  bloc.add(DeviceLiveDataStart{{{30, "Adaptation Gear"}}, false});
  ASSERT_TRUE(waitUntil([&] { return unit.loggerRunning(); }));
  std::optional<int> gear;
  QObject::connect(&bloc, &DeviceLiveDataBloc::liveData, [&](const DataLoggerPacket& p) {
    gear = DeviceLiveDataResponseModel::fromPacket(*p, bloc.requestedChannels()).adaptationGear;
  });
  bloc.add(DeviceLiveDataRequestLogData{});
  ASSERT_TRUE(waitUntil([&] { return gear.has_value(); }));
  EXPECT_EQ(*gear, 2) << "the last gear of the run";

  // A run that ends in invalid, one stuck in busy.
  unit.setCalibrationEndStatus(0);
  runTask(holder.startAdaptation(AdaptationType::outputsOnly));
  ASSERT_TRUE(waitUntil([&] { return unit.calibrationStatus() == 0; }));
  EXPECT_EQ(status(), AdaptationStatus::invalid);
  unit.setCalibrationEndStatus(2);
  runTask(holder.startAdaptation(AdaptationType::outputsOnly));
  ASSERT_TRUE(waitUntil([&] { return unit.calibrationStatus() == 2; }));
  EXPECT_EQ(status(), AdaptationStatus::busy);

  // Status requests unanswered twice: those queries time out (invalid), the third answers.
  unit.setCalibrationStatus(1);
  // The next two status requests go unanswered, so those queries come back invalid; the third is
  // answered with 1, read as idle.
  unit.dropCalibrationStatusRequests(2);
  EXPECT_EQ(status(), AdaptationStatus::invalid);
  EXPECT_EQ(status(), AdaptationStatus::invalid);
  EXPECT_EQ(status(), AdaptationStatus::idle);

  // A reset ends a run; with a reboot set, the line goes as well.
  unit.setCalibrationPhases(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
  runTask(holder.startAdaptation(AdaptationType::outputsOnly));
  EXPECT_EQ(unit.calibrationStatus(), 3);
  // The reset then reboots the unit after 200 ms; afterwards it counts one reboot and is back at
  // status 1.
  unit.setRebootOnReset(std::chrono::milliseconds(200));
  ASSERT_TRUE(*runTask(holder.resetDevice()).value);
  ASSERT_TRUE(waitUntil([&] { return unit.reboots() == 1; }));
  EXPECT_EQ(unit.calibrationStatus(), 1);
}

}  // namespace
}  // namespace oskro
