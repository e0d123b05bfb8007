/*
 * Tests device discovery in two parts. The free helpers come first: device naming and filtering,
 * de-duplication by port, framing by USB identity, state getters and pictures. Then
 * SerialDeviceCubit runs against a SimulatedPortEnumerator. Its registration step is
 * configureSerialPort, so a connect places SerialDeviceDataSource and DeviceRepository in the
 * locator. The Discovery fixture clears the locator and the registration around each test.
 * StateLog records published states in order, so tests check whole sequences through connect,
 * unplug, reboot and failure.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/base/firmware_upload_flag.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "shell/domain/service_registration.h"
#include "link/device_repository.h"
#include "link/serial_device_data_source.h"
#include "link/discovery/serial_device_cubit.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;
using test::runTask;
using test::SimulatedUnit;
using test::waitUntil;

namespace {

// The serial number given here is what connectById looks for, and the port and identity come from
// the simulated unit.
SerialPortInfo infoFor(const SimulatedUnit& unit, const QString& serial) {
  return {unit.portName(), "USB serial", unit.identity().vendorId, unit.identity().productId, serial, "Unit", "Maker"};
}

// Records every published state as its text form.
struct StateLog {
  // Connecting with a context object ties the connection's lifetime to this log. When the log is
  // destroyed the lambda is no longer called.
  explicit StateLog(SerialDeviceCubit& cubit) {
    QObject::connect(&cubit, &SerialDeviceCubit::stateChanged, &context,
                     [this](const SerialDeviceState& s) { kinds.push_back(kind(s)); });
  }
  static std::string kind(const SerialDeviceState& s) {
    const QString text = toString(s);
    // Cuts the 18-character prefix and everything from the first parenthesis on. For example,
    // "SerialDeviceState.empty()" becomes "empty".
    return text.mid(18, text.indexOf('(') - 18).toStdString();  // after "SerialDeviceState."
  }
  QObject context;
  std::vector<std::string> kinds;
};

class Discovery : public ::testing::Test {
 protected:
  // Clears anything a previous test left in the locator or the port registration.
  void SetUp() override {
    locator().reset();
    runTask(configureSerialPort(nullptr));
    enumerator = std::make_shared<test::SimulatedPortEnumerator>();
  }
  void TearDown() override {
    // The cubit is destroyed first, so its scans stop before the registration and the locator are
    // cleared. The upload flag is reset because one test sets it.
    cubit.reset();
    runTask(configureSerialPort(nullptr));
    locator().reset();
    setFirmwareUploadRunning(false);
  }
  // Tests that plug a unit before calling this have it listed at the cubit's first scan.
  void start() { cubit = std::make_unique<SerialDeviceCubit>(enumerator, configureSerialPort); }

  timing::ScaleGuard fast{0.02};  // scans every 20-30 ms, back to the list after 30 ms
  std::shared_ptr<test::SimulatedPortEnumerator> enumerator;
  std::unique_ptr<SerialDeviceCubit> cubit;
};

}  // namespace

// Unsupported identities give no device. Supported ones are named from the serial number plus a
// kind word; the case with no serial number is named from the port. The description falls back to
// the port name.
TEST(SerialDevice, DisplayNamesAndSupportedIdentities) {
  struct Case {
    int vid, pid;
    QString serial, port;
    QString name;  // empty: not listed
  };
  const Case cases[] = {
      {0x04D8, 0xEEEF, "ZOZ123", "/dev/ttyACM0", "ZOZ123 Bootloader"},
      {0x04D8, 0xE4C0, "ZOZ123", "/dev/ttyACM0", "ZOZ123 Bootloader"},
      {0x04D8, 0xE4C2, "ZOZ123", "/dev/ttyACM0", "ZOZ123 Device"},
      {0x04D8, 0xEEF0, "DAV9", "/dev/ttyACM1", "DAV9 Device"},
      {0x0451, 0xBEF3, "", "COM7", "Unknown TMS COM7"},
      {0x04D8, 0x000A, "ZOZ1", "/dev/ttyACM0", ""},
      {0x0451, 0xBEF4, "ZOZ1", "/dev/ttyACM0", ""},
  };
  for (const auto& c : cases) {
    auto device = makeSerialDevice({c.port, "", c.vid, c.pid, c.serial, "", ""});
    if (c.name.isEmpty()) {
      EXPECT_EQ(device, nullptr) << c.pid;
    } else {
      ASSERT_NE(device, nullptr) << c.pid;
      EXPECT_EQ(device->name, c.name);
      EXPECT_EQ(device->description, c.port);  // no description: the port name
    }
  }
}

// One entry per port name. The later info for "A" replaces the earlier one but keeps the first
// position, so three inputs give two devices.
TEST(SerialDevice, DuplicatePortNamesKeepTheLaterEntryInTheFirstPlace) {
  const auto list = supportedDevices({{"A", "", 0x04D8, 0xE4C1, "ZOZ1", "", ""},
                                      {"B", "", 0x04D8, 0xE4C1, "ZOZ2", "", ""},
                                      {"A", "", 0x04D8, 0xE4C1, "ZOZ3", "", ""}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->serialNumber, "ZOZ3");
  EXPECT_EQ(list[1]->serialNumber, "ZOZ2");
}

TEST(SerialDevice, FramingByUsbIdentity) {
  EXPECT_TRUE(usesCobsFraming(0x0451, 0xBEF3));
  for (int pid : {0xE4C0, 0xE4C1, 0xE4C2, 0xE4C3}) EXPECT_TRUE(usesCobsFraming(0x04D8, pid));
  for (int pid : {0xEEEF, 0xEEF0, 0xE4C4}) EXPECT_FALSE(usesCobsFraming(0x04D8, pid));
  EXPECT_FALSE(usesCobsFraming(0x0451, 0xBEF4));
  // With no USB identity, COBS framing is not used.
  EXPECT_FALSE(usesCobsFraming(std::nullopt, std::nullopt));
}

// Whether a device counts as ZOZ or IOCan depends on both the serial number and the product id, as
// the pairs show. "X1" and "X2" differ only by id, and lower-case "zoz1" counts as neither. A
// disconnected state is never ZOZ and has no current device.
TEST(SerialDeviceState, GettersAndPictures) {
  struct Case {
    QString serial;
    int pid;
    bool zoz, ioCan;
  };
  const Case cases[] = {
      {"DAV-1", 0xE4C1, false, true}, {"ZOZ7", 0xEEF0, true, false}, {"X1", 0xE4C1, true, false},
      {"X2", 0xEEF0, false, true},    {"zoz1", 0xE4C2, false, false},
  };
  for (const auto& c : cases) {
    auto device = makeSerialDevice({"P", "", 0x04D8, c.pid, c.serial, "", ""});
    const SerialDeviceState connected = SerialDeviceConnected{device, {device}};
    EXPECT_TRUE(isConnected(connected));
    EXPECT_EQ(isZOZ(connected), c.zoz) << c.serial.toStdString();
    EXPECT_EQ(isIOCan(connected), c.ioCan) << c.serial.toStdString();
    const SerialDeviceState disconnected = SerialDeviceDisconnected{{device}, device};
    EXPECT_FALSE(isConnected(disconnected));
    EXPECT_FALSE(isZOZ(disconnected));
    EXPECT_EQ(currentDevice(disconnected), nullptr);
  }
  SerialDevice d;
  d.serialNumber = "xgcu1";
  EXPECT_EQ(DeviceToPicture::getDevicePhoto(d), "assets/images/devices/zoz.png");
  d.serialNumber = "xzozu1";
  EXPECT_EQ(DeviceToPicture::getDevicePhoto(d), "assets/images/devices/zoz.png");
  d.serialNumber = "duv-01";
  EXPECT_EQ(DeviceToPicture::getDevicePhoto(d), "assets/images/devices/duv.png");
  EXPECT_EQ(toString(SerialDeviceState{SerialDeviceEmpty{}}), "SerialDeviceState.empty()");
  EXPECT_EQ(toString(SerialDeviceState{SerialDeviceSuccess{}}), "SerialDeviceState.avaialableDevices(devices: [])");
}

// Before any scan the state is empty. Once a unit appears, the next scan lists it as disconnected;
// nothing is remembered, so nothing is connected.
TEST_F(Discovery, FirstScanPublishesEmptyOrDisconnected) {
  start();
  EXPECT_EQ(toString(cubit->state()), "SerialDeviceState.empty()");

  SimulatedUnit unit;
  enumerator->plug(infoFor(unit, "ZOZ1"));
  QSignalSpy spy(cubit.get(), &SerialDeviceCubit::stateChanged);
  ASSERT_TRUE(spy.wait(2000));
  ASSERT_TRUE(std::holds_alternative<SerialDeviceDisconnected>(cubit->state()));
  EXPECT_EQ(std::get<SerialDeviceDisconnected>(cubit->state()).devices.front()->name, "ZOZ1 Device");
}

TEST_F(Discovery, ConnectUnplugAndReplug) {
  SimulatedUnit unit;
  enumerator->plug(infoFor(unit, "ZOZ1"));
  start();
  StateLog log(*cubit);

  auto connected = runTask(cubit->connectById("ZOZ1"));
  ASSERT_TRUE(connected.ok()) << connected.error.value_or("");
  EXPECT_TRUE(*connected.value);
  EXPECT_TRUE(isConnected(cubit->state()));
  EXPECT_TRUE(isZOZ(cubit->state()));
  ASSERT_TRUE(locator().isRegistered<SerialDeviceDataSource>());
  auto source = locator().get<SerialDeviceDataSource>();
  EXPECT_TRUE(source->useCobs());
  EXPECT_EQ(source->port(), cubit->currentPort());
  // A connect registers a real repository over a data source that shares the cubit's port. The
  // read below proves the whole chain answers.
  EXPECT_NE(std::dynamic_pointer_cast<DeviceRepositoryImpl>(locator().get<DeviceRepository>()), nullptr);
  // The unit answers through the registered repository.
  unit.setSegment(0, QByteArray("cfg"));
  auto read = runTask(locator().get<DeviceRepository>()->readConfiguration(SegmentType::config));
  EXPECT_EQ(read.value.value_or(QByteArray()), QByteArray("cfg"));

  // Unplug: the port vanishes from the list.
  enumerator->unplugAll();
  unit.hangUp();
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SerialDeviceEmpty>(cubit->state()); }));
  EXPECT_EQ(cubit->rememberedSerialNumber(), "ZOZ1");
  EXPECT_FALSE(cubit->connectedSerialNumber().has_value());

  // Replug (a new port name): connected again without being asked.
  SimulatedUnit again;
  enumerator->plug(infoFor(again, "ZOZ1"));
  ASSERT_TRUE(waitUntil([&] { return isConnected(cubit->state()); }));
  EXPECT_FALSE(cubit->rememberedSerialNumber().has_value());
  EXPECT_EQ(currentDevice(cubit->state())->portName, again.portName());
  EXPECT_NE(locator().get<SerialDeviceDataSource>(), source);

  EXPECT_EQ(log.kinds, (std::vector<std::string>{"loading", "connected", "empty", "loading", "connected"}));
}

TEST_F(Discovery, UnitRebootingOnResetVanishesAndIsConnectedAgain) {
  SimulatedUnit unit;
  // The downtime is longer than a scan interval, so one scan sees an empty list. plugUnit ties the
  // listing to the unit: its port leaves the list while it reboots and returns under the new name.
  unit.setRebootOnReset(SimulatedUnit::kRebootDowntime);  // longer than a scan interval
  const QByteArray transmission = SimulatedUnit::segmentImage(QByteArray("\x0a\x02\x08\x01", 4));
  unit.setSegment(6, transmission);
  enumerator->plugUnit(unit, infoFor(unit, "ZOZ1"));
  start();
  ASSERT_TRUE(*runTask(cubit->connectById("ZOZ1")).value);
  const QString before = unit.portName();
  // The log starts after the connect, so only the states caused by the reset are recorded.
  StateLog log(*cubit);
  QSignalSpy vanished(&unit, &SimulatedUnit::portVanished);
  QSignalSpy returned(&unit, &SimulatedUnit::portReturned);

  runTask(locator().get<DeviceRepository>()->resetDevice());
  ASSERT_TRUE(vanished.wait(2000));
  EXPECT_EQ(vanished.front().front().toString(), before);
  EXPECT_TRUE(unit.isRebooting());
  EXPECT_TRUE(enumerator->list().empty());
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SerialDeviceEmpty>(cubit->state()); }));

  ASSERT_TRUE(returned.wait(2000));
  EXPECT_EQ(unit.reboots(), 1);
  ASSERT_EQ(enumerator->list().size(), 1u);
  EXPECT_EQ(enumerator->list().front().name, unit.portName());
  ASSERT_TRUE(waitUntil([&] { return isConnected(cubit->state()); }));
  EXPECT_EQ(currentDevice(cubit->state())->portName, unit.portName());
  // The unit came back with its segments, and answers on the new line.
  auto read = runTask(locator().get<DeviceRepository>()->readConfiguration(SegmentType::transmissionConfig));
  EXPECT_EQ(read.value.value_or(QByteArray()), transmission);
  EXPECT_EQ(log.kinds, (std::vector<std::string>{"empty", "loading", "connected"}));
}

// A unit that is gone and back between two scans is listed with the same serial number under a
// new port: the open port is the dead one, so it is connected again on the new one.
TEST_F(Discovery, UnitBackUnderANewPortBetweenTwoScansIsConnectedAgain) {
  SimulatedUnit unit;
  enumerator->plugUnit(unit, infoFor(unit, "ZOZ1"));
  start();
  ASSERT_TRUE(*runTask(cubit->connectById("ZOZ1")).value);
  const QString before = unit.portName();
  QSignalSpy returned(&unit, &SimulatedUnit::portReturned);
  // One millisecond is shorter than a scan interval, so the list may never read empty. The cubit
  // has to notice the changed port name for the same serial number and reconnect there.
  unit.reboot(std::chrono::milliseconds(1));  // far shorter than a scan interval
  ASSERT_TRUE(returned.wait(2000));
  ASSERT_NE(unit.portName(), before);
  ASSERT_TRUE(waitUntil([&] {
    return isConnected(cubit->state()) && cubit->currentPort() && cubit->currentPort()->name() == unit.portName();
  }, 5000));
  EXPECT_EQ(currentDevice(cubit->state())->portName, unit.portName());
  unit.setSegment(0, QByteArray("cfg"));
  auto read = runTask(locator().get<DeviceRepository>()->readConfiguration(SegmentType::config));
  EXPECT_EQ(read.value.value_or(QByteArray()), QByteArray("cfg")) << "the unit answers on its new line";
}

TEST_F(Discovery, DroppedSegmentReadsTimeOutThenAnswer) {
  SimulatedUnit unit;
  unit.setSegment(6, QByteArray("tc"));
  // One read of segment 6 is dropped. The first read times out, and the next one is answered, so a
  // timeout leaves the link usable.
  unit.dropReads(6, 1);
  enumerator->plug(infoFor(unit, "ZOZ1"));
  start();
  ASSERT_TRUE(*runTask(cubit->connectById("ZOZ1")).value);
  auto repository = locator().get<DeviceRepository>();
  EXPECT_FALSE(runTask(repository->readConfiguration(SegmentType::transmissionConfig)).ok());
  EXPECT_EQ(runTask(repository->readConfiguration(SegmentType::transmissionConfig)).value.value_or(""), "tc");
}

TEST_F(Discovery, DeviceNotListed) {
  start();
  auto result = runTask(cubit->connectById("ZOZ9"));
  EXPECT_FALSE(*result.value);
  ASSERT_TRUE(std::holds_alternative<SerialDeviceError>(cubit->state()));
  const auto& error = std::get<SerialDeviceError>(cubit->state());
  EXPECT_EQ(error.message, "Selected device not found.");
  EXPECT_TRUE(error.devices.empty());
  // An unknown serial number fails before any port is made.
  EXPECT_EQ(enumerator->portsMade(), 0);
}

TEST_F(Discovery, BothOpenAttemptsFail) {
  SimulatedUnit unit;
  enumerator->plug(infoFor(unit, "ZOZ1"));
  start();
  enumerator->setFailOpen(true);
  StateLog log(*cubit);
  auto result = runTask(cubit->connectById("ZOZ1"));
  EXPECT_FALSE(*result.value);
  // Two ports are made, one per open attempt, before the error is published. Afterwards the cubit
  // falls back to listing the available devices.
  EXPECT_EQ(enumerator->portsMade(), 2);
  ASSERT_TRUE(std::holds_alternative<SerialDeviceError>(cubit->state()));
  EXPECT_EQ(std::get<SerialDeviceError>(cubit->state()).message,
            "Failed to connect ZOZ1, Please try disconnect & connect device");
  // Nothing is open, so the unit must not count as connected later.
  EXPECT_FALSE(cubit->connectedSerialNumber().has_value());
  EXPECT_FALSE(cubit->isConnecting());
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SerialDeviceSuccess>(cubit->state()); }));
  EXPECT_EQ(log.kinds, (std::vector<std::string>{"loading", "error", "avaialableDevices"}));
  // A later scan with a changed list publishes disconnected, never connected.
  SimulatedUnit other;
  enumerator->plug(infoFor(other, "ZOZ2"));
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SerialDeviceDisconnected>(cubit->state()); }));
}

TEST_F(Discovery, FailureWhileConnectingNamesTheError) {
  SimulatedUnit unit;
  enumerator->plug(infoFor(unit, "ZOZ1"));
  start();
  // A registration that throws. Its message is appended to the error, and no port is kept as
  // current.
  auto failing = std::make_unique<SerialDeviceCubit>(
      enumerator, [](std::shared_ptr<SerialPort>) -> QCoro::Task<> {
        throw std::runtime_error("registration broke");
        co_return;
      });
  auto result = runTask(failing->connectById("ZOZ1"));
  EXPECT_FALSE(*result.value);
  ASSERT_TRUE(std::holds_alternative<SerialDeviceError>(failing->state()));
  EXPECT_EQ(std::get<SerialDeviceError>(failing->state()).message, "Failed to connect ZOZ1: registration broke");
  EXPECT_EQ(failing->currentPort(), nullptr);
  EXPECT_FALSE(failing->connectedSerialNumber().has_value());
}

TEST_F(Discovery, SecondConnectWhileConnectingIsRefused) {
  SimulatedUnit unit;
  enumerator->plug(infoFor(unit, "ZOZ1"));
  // A registration that takes a while, so that the first connect is still running.
  cubit = std::make_unique<SerialDeviceCubit>(enumerator, [](std::shared_ptr<SerialPort> port) -> QCoro::Task<> {
    co_await timing::sleep(std::chrono::milliseconds(2000));
    co_await configureSerialPort(port);
  });
  // The first connect is started but not awaited, so it is still connecting. The second is given 1
  // ms and must finish at once with false, publishing nothing. The first still completes with
  // true.
  auto first = cubit->connectById("ZOZ1");
  ASSERT_TRUE(cubit->isConnecting());
  QSignalSpy spy(cubit.get(), &SerialDeviceCubit::stateChanged);
  auto second = runTask(cubit->connectById("ZOZ1"), std::chrono::milliseconds(1));
  ASSERT_TRUE(second.finished);
  EXPECT_FALSE(*second.value);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_TRUE(*runTask(std::move(first)).value);
}

TEST_F(Discovery, NoScanDuringFirmwareUpload) {
  start();
  // While the upload flag is set, the enumerator is not even listed. A state is published only
  // after the flag clears.
  setFirmwareUploadRunning(true);
  const int calls = enumerator->listCalls();
  SimulatedUnit unit;
  enumerator->plug(infoFor(unit, "ZOZ1"));
  QSignalSpy spy(cubit.get(), &SerialDeviceCubit::stateChanged);
  EXPECT_FALSE(spy.wait(200));
  EXPECT_EQ(enumerator->listCalls(), calls);
  setFirmwareUploadRunning(false);
  EXPECT_TRUE(spy.wait(2000));
}

TEST_F(Discovery, DisconnectAsksFirst) {
  SimulatedUnit unit;
  enumerator->plug(infoFor(unit, "ZOZ1"));
  start();
  ASSERT_TRUE(*runTask(cubit->connectById("ZOZ1")).value);
  QObject view;
  // Builds a confirm callback that answers the disconnect question with a fixed yes or no.
  auto answer = [](bool yes) { return [yes]() -> QCoro::Task<bool> { co_return yes; }; };

  // A "no" leaves the connection and its registration untouched.
  runTask(cubit->disconnect(answer(false), &view));
  EXPECT_TRUE(isConnected(cubit->state()));
  EXPECT_TRUE(locator().isRegistered<SerialDeviceDataSource>());

  const auto device = currentDevice(cubit->state());
  runTask(cubit->disconnect(answer(true), &view));
  ASSERT_TRUE(std::holds_alternative<SerialDeviceDisconnected>(cubit->state()));
  EXPECT_EQ(std::get<SerialDeviceDisconnected>(cubit->state()).lastDevice, device);
  EXPECT_FALSE(locator().isRegistered<SerialDeviceDataSource>());
  // After a "yes", the data source is unregistered and the repository is replaced by the mock. The
  // state keeps the last device.
  EXPECT_NE(std::dynamic_pointer_cast<DeviceRepositoryMock>(locator().get<DeviceRepository>()), nullptr);
  // A manual disconnect is not undone by the next scans.
  QSignalSpy spy(cubit.get(), &SerialDeviceCubit::stateChanged);
  // The unit is still listed, yet no scan in the next 150 ms reconnects it or publishes any state.
  EXPECT_FALSE(spy.wait(150));
}
