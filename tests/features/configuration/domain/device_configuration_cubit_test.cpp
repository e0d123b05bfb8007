/*
 * Exercises DeviceConfigurationCubit as it reads, writes, erases and resets a unit's configuration
 * segment and publishes its progress as DeviceConfigurationState values. Each test talks to a
 * SimulatedUnit through a real SerialDeviceDataSource and DeviceRepositoryImpl registered in the
 * locator, so commands take the same path they would with a connected unit. The simulated unit
 * logs every command it receives and can refuse, stay silent or hang up on request. Checks compare
 * the exact sequence of published states and the commands the unit saw. Separate tests cover state
 * equality and text forms, and how isConnected follows the registered repository.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <vector>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "link/device_repository.h"
#include "link/serial_device_data_source.h"
#include "link/unit_operation_gate.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_serializer.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;
using test::runTask;
using test::SimulatedUnit;
using test::waitUntil;

namespace {

// The configuration segment is seeded in SetUp and read back in the checks under this one index.
constexpr std::uint32_t kConfigSegment = 0;

QByteArray bytesOfLength(int n) {
  QByteArray bytes(n, Qt::Uninitialized);
  // The content repeats every 40 bytes starting at '0', so n = 3 gives "012"; different sizes give
  // different images.
  for (int i = 0; i < n; ++i) bytes[i] = char(0x30 + i % 40);
  return bytes;
}

// A simulated unit behind the real data source and repository, registered in the service
// container as the connected unit's repository; and the states a holder publishes.
class DeviceConfigurationCubitTest : public ::testing::Test {
 protected:
  // The port is opened, the source reset and listening, and the repository registered before any
  // test starts. The segment is seeded with a known image so tests can tell whether an erase or a
  // write reached it. The state connection comes last, so setup emits nothing into states.
  void SetUp() override {
    SerialPortInfo info{unit.portName(), "sim", 0x04D8, 0xE4C1, "ZOZ7", {}, "maker"};
    port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    ASSERT_TRUE(port->openReadWrite());
    source = std::make_shared<SerialDeviceDataSource>(port, unit.useCobs());
    source->resetConnectionState();
    runTask(source->startListening());
    locator().registerSingleton<DeviceRepository>(std::make_shared<DeviceRepositoryImpl>(source));
    unit.setSegment(kConfigSegment, QByteArray("old configuration image"));
    QObject::connect(&cubit, &DeviceConfigurationCubit::stateChanged,
                     [this](const DeviceConfigurationState& s) { states.push_back(s); });
  }
  void TearDown() override {
    // The repository is unregistered before the source is disposed, so nothing looks up a
    // repository whose source is gone.
    locator().unregister<DeviceRepository>();
    runTask(source->dispose());
  }

  std::vector<cmd::Command::ReqCase> commandKinds() const {
    std::vector<cmd::Command::ReqCase> kinds;
    // The commands in the order the unit received them, reduced to their kind.
    for (const auto& c : unit.commands()) kinds.push_back(c.req_case());
    return kinds;
  }
  int count(cmd::Command::ReqCase kind) const {
    int n = 0;
    for (const auto& c : unit.commands()) n += c.req_case() == kind;
    return n;
  }
  // A failed write of `image` as the write-failure dialog hands it back for a retry.
  DeviceConfigurationWriteFailed imageToWrite(const QByteArray& image) {
    // Uses the fixture's config and an empty message; retryWrite takes the image to write from it.
    return DeviceConfigurationWriteFailed{config, QString(), true, image};
  }

  // Waits, including retry pauses, run at 2% of their length.
  timing::ScaleGuard fast{0.02};
  SimulatedUnit unit;
  std::shared_ptr<test::IdentifiedPort> port;
  std::shared_ptr<SerialDeviceDataSource> source;
  // Built before SetUp registers a repository; the last test shows that connectivity follows
  // whatever is registered when asked.
  DeviceConfigurationCubit cubit;
  std::vector<DeviceConfigurationState> states;
  std::shared_ptr<ConfigDeserialize> config = ConfigDeserialize::empty();
};

using Loading = DeviceConfigurationLoading;
using Loaded = DeviceConfigurationLoaded;
using Notification = DeviceConfigurationShowNotification;
using Retry = DeviceConfigurationWritingRetry;
using WriteFailed = DeviceConfigurationWriteFailed;
using Initial = DeviceConfigurationInitial;
using ResetSuccess = DeviceConfigurationResetSuccess;

// Expected states, copied exactly as the holder publishes them; states compare by value.
const Loading kDownloading{"Downloading configuration..."};
const Loading kWriting{"Writing configuration..."};
const Loading kErasing{"Erasing configuration..."};
const Notification kEmptyWarning{NotificationType::warning, "Exception: Device configuration is empty and cleaned!"};
const Notification kWritten{NotificationType::success, "Device configuration has been written!"};
const Notification kErased{NotificationType::success, "Device configuration has benn erased!"};
const QString kWriteRefused = "Exception: Error occuried during write configuration";
const QString kEraseRefused = "Exception: Error occuried during erase configuration";

}  // namespace

TEST_F(DeviceConfigurationCubitTest, ReadKeepsFifteenBytesOrFewerAsAnEmptySegment) {
  struct Case {
    int size;
    bool defer;
    bool returnsBytes;
    std::vector<DeviceConfigurationState> expected;
  };
  // A segment of 15 bytes or fewer still publishes Loaded, then a warning, and returns no bytes.
  // With defer, a longer read publishes only the downloading state and leaves Loaded to the
  // caller; a short read publishes in full either way.
  const Case cases[] = {
      {16, false, true, {kDownloading, Loaded{bytesOfLength(16)}}},
      {16, true, true, {kDownloading}},
      {15, false, false, {kDownloading, Loaded{bytesOfLength(15)}, kEmptyWarning}},
      {15, true, false, {kDownloading, Loaded{bytesOfLength(15)}, kEmptyWarning}},
      {0, false, false, {kDownloading, Loaded{QByteArray()}, kEmptyWarning}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, defer " << c.defer);
    // Every case starts from the same unrelated loaded state, which is then dropped from the
    // record.
    cubit.completeConfigurationRead("unrelated earlier state");
    states.clear();
    unit.setSegment(kConfigSegment, bytesOfLength(c.size));
    auto read = runTask(cubit.readConfiguration(c.defer));
    ASSERT_TRUE(read.ok());
    // The outer optional is the task's result; the inner one holds the bytes, empty when the read
    // counts as empty or failed.
    EXPECT_EQ(read.value->has_value(), c.returnsBytes);
    if (c.returnsBytes) {
      EXPECT_EQ(**read.value, bytesOfLength(c.size));
    }
    EXPECT_EQ(states, c.expected);
  }
  // The caller publishes a deferred read itself.
  states.clear();
  // Completing a deferred read publishes just Loaded with the given bytes.
  cubit.completeConfigurationRead(bytesOfLength(16));
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{Loaded{bytesOfLength(16)}}));
}

TEST_F(DeviceConfigurationCubitTest, ReadFailuresBecomeWarnings) {
  unit.setSilent(true);
  auto timedOut = runTask(cubit.readConfiguration());
  ASSERT_TRUE(timedOut.ok());
  EXPECT_FALSE(timedOut.value->has_value());
  // A silent unit becomes a warning, not an error, and no bytes.
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{
                        kDownloading, Notification{NotificationType::warning, "Exception: Timeout for Command"}}));

  states.clear();
  unit.setSilent(false);
  unit.hangUp();
  auto hungUp = runTask(cubit.readConfiguration());
  ASSERT_TRUE(hungUp.ok());
  EXPECT_FALSE(hungUp.value->has_value());
  ASSERT_EQ(states.size(), 2u);
  const auto* warning = std::get_if<Notification>(&states[1]);
  ASSERT_NE(warning, nullptr) << toString(states[1]).toStdString();
  EXPECT_EQ(warning->notificationType, NotificationType::warning);
  // The hang-up text comes from the link, so only its prefix is fixed.
  EXPECT_TRUE(warning->message.startsWith("Exception: ")) << warning->message.toStdString();
}

TEST_F(DeviceConfigurationCubitTest, WriteErasesWaitsAndWritesTheImageOnce) {
  const QByteArray image = bytesOfLength(300);
  auto write = runTask(cubit.retryWrite(imageToWrite(image)));
  ASSERT_TRUE(write.ok());
  EXPECT_TRUE(*write.value);
  EXPECT_EQ(unit.segment(kConfigSegment), image);
  // One erase, then one write carrying the whole 300-byte image.
  EXPECT_EQ(commandKinds(), (std::vector<cmd::Command::ReqCase>{cmd::Command::kEraseConfiguration,
                                                                cmd::Command::kWriteConfiguration}));
  // After success the holder returns to the state the write started from, initial here.
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{kWriting, kWritten, Initial{}}));

  // Started from a loaded state, the write ends loaded with the written bytes.
  cubit.completeConfigurationRead("what was read before");
  states.clear();
  const QByteArray second = bytesOfLength(40);
  ASSERT_TRUE(*runTask(cubit.retryWrite(imageToWrite(second))).value);
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{kWriting, kWritten, Loaded{second}}));
}

TEST_F(DeviceConfigurationCubitTest, WriteConfigurationWritesTheSerializedImage) {
  const QByteArray image = ConfigSerializer(*config).encrypt();
  // The bytes written are the serializer's encrypt output for the given configuration.
  ASSERT_TRUE(*runTask(cubit.writeConfiguration(config)).value);
  EXPECT_EQ(unit.segment(kConfigSegment), image);
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{kWriting, kWritten, Initial{}}));

  // Without a configuration nothing happens.
  states.clear();
  // A null configuration gives false and publishes nothing.
  EXPECT_FALSE(*runTask(cubit.writeConfiguration(nullptr)).value);
  EXPECT_TRUE(states.empty());
}

TEST_F(DeviceConfigurationCubitTest, RefusedWritesAreRetriedUpToTenAttempts) {
  // Accepted at the third attempt.
  unit.refuseWrites(2);
  const QByteArray image = bytesOfLength(64);
  ASSERT_TRUE(*runTask(cubit.retryWrite(imageToWrite(image))).value);
  // Attempts 1 and 2 are refused and attempt 3 succeeds. Only the retries are announced, as
  // attempts 2 and 3 of 10; the first attempt is not.
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{kWriting, Retry{2, 10}, Retry{3, 10}, kWritten, Initial{}}));
  EXPECT_EQ(count(cmd::Command::kWriteConfiguration), 3);
  EXPECT_EQ(unit.segment(kConfigSegment), image);

  // Refused every time: nine retries, then the unit's last refusal.
  states.clear();
  unit.refuseWrites(100);
  // Ten refused attempts with pauses need more than the default wait, so a 30 s limit is given.
  auto write = runTask(cubit.retryWrite(imageToWrite(bytesOfLength(70))), std::chrono::seconds(30));
  ASSERT_TRUE(write.ok());
  EXPECT_FALSE(*write.value);
  std::vector<DeviceConfigurationState> expected{kWriting};
  for (int attempt = 2; attempt <= 10; ++attempt) expected.push_back(Retry{attempt, 10});
  // The failure is marked as erased, because the erase went through before the writes.
  expected.push_back(WriteFailed{config, kWriteRefused, true, bytesOfLength(70)});
  EXPECT_EQ(states, expected);
  // Three writes from the first part plus ten here.
  EXPECT_EQ(count(cmd::Command::kWriteConfiguration), 3 + 10);
  EXPECT_TRUE(unit.segment(kConfigSegment).isEmpty()) << "the erase went through";
  EXPECT_EQ(toString(states[1]), "DeviceConfigurationState.writingRetry(attempt: 2, maxAttempts: 10)");

  // Retry writes exactly the same bytes again, erase included.
  const auto failed = std::get<WriteFailed>(states.back());
  unit.refuseWrites(0);
  states.clear();
  ASSERT_TRUE(*runTask(cubit.retryWrite(failed)).value);
  EXPECT_EQ(unit.segment(kConfigSegment), bytesOfLength(70));
  // The last command the unit received carries exactly the failed image.
  EXPECT_EQ(unit.commands().back().writeconfiguration().data(), bytesOfLength(70).toStdString());
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{kWriting, kWritten, Initial{}}));
}

TEST_F(DeviceConfigurationCubitTest, WriteEndsAtOnceOnARefusedEraseATimeoutOrAHangUp) {
  // A refused erase: nothing is written and the segment is untouched.
  unit.refuseErases(1);
  ASSERT_FALSE(*runTask(cubit.retryWrite(imageToWrite(bytesOfLength(20)))).value);
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{
                        kWriting, WriteFailed{config, kEraseRefused, false, bytesOfLength(20)}}));
  EXPECT_EQ(count(cmd::Command::kWriteConfiguration), 0);
  // After a refused erase no write is sent, the failure is not marked as erased, and the old image
  // is kept.
  EXPECT_EQ(unit.segment(kConfigSegment), QByteArray("old configuration image"));

  // The first attempt times out: no retry.
  states.clear();
  // The unit goes silent as soon as a write arrives, so that write times out. This connection
  // stays for the rest of the test.
  QObject::connect(&unit, &SimulatedUnit::commandReceived, &unit, [this](const cmd::Command& c) {
    if (c.has_writeconfiguration()) unit.setSilent(true);
  });
  ASSERT_FALSE(*runTask(cubit.retryWrite(imageToWrite(bytesOfLength(20)))).value);
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{
                        kWriting, WriteFailed{config, "Exception: Timeout for Command", true, bytesOfLength(20)}}));
  // A timeout ends the write at once: one write, with no retry.
  EXPECT_EQ(count(cmd::Command::kWriteConfiguration), 1);
}

TEST_F(DeviceConfigurationCubitTest, HangUpDuringTheWriteFailsWithoutRetrying) {
  QObject::connect(&unit, &SimulatedUnit::commandReceived, &unit, [this](const cmd::Command& c) {
    // The hang-up is queued so that it runs after the unit has finished handling the command.
    if (c.has_writeconfiguration()) unit.setSilent(true), QMetaObject::invokeMethod(&unit, [this] { unit.hangUp(); }, Qt::QueuedConnection);
  });
  ASSERT_FALSE(*runTask(cubit.retryWrite(imageToWrite(bytesOfLength(20)))).value);
  ASSERT_EQ(states.size(), 2u);
  const auto* failed = std::get_if<WriteFailed>(&states[1]);
  ASSERT_NE(failed, nullptr) << toString(states[1]).toStdString();
  // The erase had succeeded before the write was cut off.
  EXPECT_TRUE(failed->configurationErased);
  EXPECT_TRUE(failed->message.startsWith("Exception: ")) << failed->message.toStdString();
  EXPECT_EQ(count(cmd::Command::kWriteConfiguration), 1);
}

TEST_F(DeviceConfigurationCubitTest, EraseOutcomes) {
  // Accepted: success, 1 s later back to the loaded state it started from.
  cubit.completeConfigurationRead("loaded");
  states.clear();
  ASSERT_TRUE(*runTask(cubit.eraseConfiguration()).value);
  // Success is followed by the loaded state the erase started from.
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{kErasing, kErased, Loaded{"loaded"}}));
  EXPECT_TRUE(unit.segment(kConfigSegment).isEmpty());

  // Refused by the unit, or no answer: an error notification, never left in loading.
  states.clear();
  unit.refuseErases(1);
  EXPECT_FALSE(*runTask(cubit.eraseConfiguration()).value);
  // Erase failures are error notifications, unlike read failures, which are warnings.
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{kErasing, Notification{NotificationType::error, kEraseRefused}}));

  states.clear();
  unit.setSilent(true);
  EXPECT_FALSE(*runTask(cubit.eraseConfiguration()).value);
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{
                        kErasing, Notification{NotificationType::error, "Exception: Timeout for Command"}}));
}

TEST_F(DeviceConfigurationCubitTest, ResetIsSentAndPublishedAsInitialThenResetSuccess) {
  cubit.completeConfigurationRead("loaded");
  states.clear();
  ASSERT_TRUE(*runTask(cubit.resetDevice()).value);
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{Initial{}, ResetSuccess{}}));
  // The reset command is polled for rather than counted at once.
  ASSERT_TRUE(waitUntil([&] { return count(cmd::Command::kReset) == 1; }));

  // A port that cannot be opened: an error notification instead.
  states.clear();
  // With the source marked disconnected the port cannot be opened, so reset fails with that
  // message and no Initial.
  source->markDisconnected();
  EXPECT_FALSE(*runTask(cubit.resetDevice()).value);
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{
                        Notification{NotificationType::error, "Exception: Serial port open failed"}}));
}

TEST_F(DeviceConfigurationCubitTest, AdaptationIsForwardedAndFailuresGiveInvalid) {
  unit.setCalibrationStatus(4);
  // The status set on the unit is reported back as outputAdaptation, and successful adaptation
  // calls publish nothing.
  EXPECT_EQ(*runTask(cubit.getAdaptationStatus()).value, AdaptationStatus::outputAdaptation);
  EXPECT_EQ(*runTask(cubit.startAdaptation(AdaptationType::controlersOnly)).value, AdaptationStatus::controllerWaiting);
  EXPECT_TRUE(states.empty());

  unit.setSilent(true);
  // A silent unit gives invalid and an error notification.
  EXPECT_EQ(*runTask(cubit.getAdaptationStatus()).value, AdaptationStatus::invalid);
  EXPECT_EQ(states, (std::vector<DeviceConfigurationState>{
                        Notification{NotificationType::error, "Exception: Timeout for Command"}}));
}

TEST_F(DeviceConfigurationCubitTest, UnitChangingOperationsNeverOverlapAcrossHolders) {
  DeviceConfigurationCubit other;
  std::vector<DeviceConfigurationState> otherStates;
  QObject::connect(&other, &DeviceConfigurationCubit::stateChanged,
                   [&](const DeviceConfigurationState& s) { otherStates.push_back(s); });
  const QString busy = "Exception: The device is busy: the configuration write is still running. "
                       "Try again when it has finished.";

  // A write refused a few times is in its retry pauses for a while.
  unit.refuseWrites(3);
  // run awaits the write in the background and stores its result in the shared TaskResult, so the
  // test can make other calls while the write is pending.
  auto write = std::make_shared<test::TaskResult<bool>>();
  auto run = [](QCoro::Task<bool> task, std::shared_ptr<test::TaskResult<bool>> result) -> QCoro::Task<> {
    result->value = co_await std::move(task);
    result->finished = true;
  };
  run(cubit.retryWrite(imageToWrite(bytesOfLength(30))), write);
  // Once the first write has reached the unit, the write is under way and holds the gate.
  ASSERT_TRUE(waitUntil([&] { return count(cmd::Command::kWriteConfiguration) >= 1; }));

  EXPECT_FALSE(*runTask(other.eraseConfiguration()).value);
  EXPECT_FALSE(*runTask(other.resetDevice()).value);
  EXPECT_FALSE(*runTask(other.retryWrite(imageToWrite(bytesOfLength(5)))).value);
  EXPECT_FALSE(*runTask(cubit.resetDevice()).value) << "the same holder is refused too";
  EXPECT_EQ(*runTask(other.startAdaptation(AdaptationType::outputsOnly)).value, AdaptationStatus::invalid);
  // Erase and reset give the same error, published once; the write's refusal is a warning; the
  // adaptation start is an error. The refused reset from cubit itself is not recorded here.
  EXPECT_EQ(otherStates, (std::vector<DeviceConfigurationState>{Notification{NotificationType::error, busy},
                                                                 Notification{NotificationType::warning, busy},
                                                                 Notification{NotificationType::error, busy}}))
      << "erase and reset refused (the same notification twice publishes once), write, adaptation start";
  // Reads do not change the unit and still run.
  EXPECT_TRUE(runTask(other.getAdaptationStatus()).ok());

  ASSERT_TRUE(waitUntil([&] { return write->finished; }, 10000));
  EXPECT_TRUE(*write->value);
  // The only erase is the write's own, and no reset ever reached the unit.
  EXPECT_EQ(count(cmd::Command::kEraseConfiguration), 1);
  EXPECT_EQ(count(cmd::Command::kReset), 0);
  EXPECT_EQ(unit.segment(kConfigSegment), bytesOfLength(30));
  // The gate is empty again once the write has finished.
  EXPECT_FALSE(UnitOperationGate::running().has_value());

  // Once the write has ended the others run.
  ASSERT_TRUE(*runTask(other.resetDevice()).value);
  EXPECT_TRUE(std::holds_alternative<ResetSuccess>(other.state()));
}

TEST(DeviceConfigurationState, EqualityAndTextForms) {
  auto a = ConfigDeserialize::empty();
  auto b = ConfigDeserialize::empty();
  EXPECT_EQ(DeviceConfigurationState(WriteFailed{a, "m", false, {}}), DeviceConfigurationState(WriteFailed{a, "m", false, {}}));
  // Configurations inside states compare by pointer, so two empty ones differ.
  EXPECT_NE(DeviceConfigurationState(WriteFailed{a, "m", false, {}}), DeviceConfigurationState(WriteFailed{b, "m", false, {}}))
      << "configurations compare by identity";
  EXPECT_EQ(DeviceConfigurationState(Loaded{"\x01\x02"}), DeviceConfigurationState(Loaded{"\x01\x02"}));
  // Byte payloads compare by content.
  EXPECT_NE(DeviceConfigurationState(Loaded{"\x01\x02"}), DeviceConfigurationState(Loaded{"\x01\x03"}));

  EXPECT_EQ(toString(Initial{}), "DeviceConfigurationState.initial()");
  EXPECT_EQ(toString(kWriting), "DeviceConfigurationState.loading(message: Writing configuration...)");
  // Loaded bytes are listed as unsigned decimal values.
  EXPECT_EQ(toString(Loaded{QByteArray("\x01\xff", 2)}), "DeviceConfigurationState.loaded(data: [1, 255])");
  EXPECT_EQ(toString(kWritten),
            "DeviceConfigurationState.showNotification(notificationType: NotificationType.success, "
            "message: Device configuration has been written!)");
  EXPECT_EQ(toString(WriteFailed{a, "m", false, {}}),
            "DeviceConfigurationState.writeFailed(config: Instance of 'ConfigDeserialize', message: m)");
  EXPECT_EQ(toString(ResetSuccess{}), "DeviceConfigurationState.resetSuccess()");
}

TEST(DeviceConfigurationCubitConnection, FollowsTheRegisteredRepository) {
  DeviceConfigurationCubit cubit;
  locator().unregister<DeviceRepository>();
  // In these cases only the real repository implementation counts as connected, even over a null
  // data source; with none registered, or a mock, isConnected is false.
  EXPECT_FALSE(cubit.isConnected());
  locator().registerSingleton<DeviceRepository>(std::make_shared<DeviceRepositoryMock>());
  EXPECT_FALSE(cubit.isConnected());
  locator().registerSingleton<DeviceRepository>(
      std::make_shared<DeviceRepositoryImpl>(std::shared_ptr<SerialDeviceDataSource>()));
  EXPECT_TRUE(cubit.isConnected());
  // Unregistered so that later tests find no repository left behind.
  locator().unregister<DeviceRepository>();
}
