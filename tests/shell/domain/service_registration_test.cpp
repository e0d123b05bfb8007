/*
 * Checks configureSerialPort, which rebuilds the locator's registrations for the current port, and
 * cleanupInjectionContainer, which empties it. Without a port the locator holds six stand-alone
 * mock repositories. With an open port it holds nine, including a SerialDeviceDataSource and real
 * device repositories, and passing nullptr again disposes them and closes the port. The calls are
 * coroutine tasks driven by runTask, and the fixture starts and ends every test with an emptied
 * locator.
 */
#include <gtest/gtest.h>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "shell/domain/service_registration.h"
#include "features/can_dump/data/can_repository.h"
#include "features/datalogger/data/device_data_logger_repository.h"
#include "features/faults/data/device_error_repository.h"
#include "link/device_repository.h"
#include "link/serial_device_data_source.h"
#include "features/live_data/data/device_live_data_repository.h"
#include "features/loader/data/device_loader_repository.h"
#include "features/loader/data/loader_repository.h"
#include "features/map_tuning/data/map_tuner_repository.h"
#include "core/storage/storage_paths.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"

using namespace oskro;
using test::runTask;
using test::SimulatedUnit;

namespace {

// The IdentifiedPort reports the unit's USB ids and the given serial; currentDeviceSerial later
// reads back that serial. The port is opened here because configureSerialPort is handed an already
// open port.
std::shared_ptr<SerialPort> openPortOf(const SimulatedUnit& unit, const QString& serial = "ZOZ5") {
  auto port = std::make_shared<test::IdentifiedPort>(
      unit.makePort(), SerialPortInfo{unit.portName(), "", unit.identity().vendorId, unit.identity().productId,
                                      serial, "", ""});
  EXPECT_TRUE(port->openReadWrite());
  return port;
}

class Registration : public ::testing::Test {
 protected:
  void SetUp() override { locator().reset(); }
  // Disconnecting first lets a data source left from the test be disposed and release its port;
  // only then is the locator emptied.
  void TearDown() override {
    runTask(configureSerialPort(nullptr));
    locator().reset();
  }
  timing::ScaleGuard fast{0.05};
};

}  // namespace

// The three kinds that need a port throw LocatorError rather than returning null, and no device
// serial is known.
TEST_F(Registration, WithoutPortOnlyTheSixStandAloneRepositories) {
  runTask(configureSerialPort(nullptr));
  EXPECT_EQ(locator().size(), 6u);
  EXPECT_NE(std::dynamic_pointer_cast<DeviceRepositoryMock>(locator().get<DeviceRepository>()), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<LoaderRepositoryMock>(locator().get<LoaderRepository>()), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<CanRepositoryMock>(locator().get<CanRepository>()), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<DeviceLiveDataRepositoryMock>(locator().get<DeviceLiveDataRepository>()),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<DeviceErrorRepositoryMock>(locator().get<DeviceErrorRepository>()), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<MapTunerRepositoryMock>(locator().get<IMapTunerRepository>()), nullptr);
  EXPECT_THROW(locator().get<SerialDeviceDataSource>(), LocatorError);
  EXPECT_THROW(locator().get<DeviceDataLoggerRepository>(), LocatorError);
  EXPECT_THROW(locator().get<DeviceLoaderRepository>(), LocatorError);
  EXPECT_FALSE(currentDeviceSerial().has_value());
}

TEST_F(Registration, PortGetsItsDataSourceAndTheUnitRepositories) {
  struct Case {
    SimulatedUnit::UsbIdentity identity;
    bool cobs;
  };
  // The data source's framing follows the USB identity: of these three, only 0x04D8/0xEEEF is
  // expected without COBS.
  for (const Case c : {Case{{0x04D8, 0xE4C1}, true}, Case{{0x04D8, 0xEEEF}, false}, Case{{0x0451, 0xBEF3}, true}}) {
    SimulatedUnit unit(c.identity);
    auto port = openPortOf(unit);
    runTask(configureSerialPort(port));
    // Nine registrations against six without a port; DeviceRepository now resolves to the real
    // implementation instead of the mock.
    EXPECT_EQ(locator().size(), 9u);
    auto source = locator().get<SerialDeviceDataSource>();
    EXPECT_EQ(source->useCobs(), c.cobs) << c.identity.productId;
    EXPECT_TRUE(source->isListening());
    EXPECT_FALSE(source->isDisconnected());
    EXPECT_EQ(currentDeviceSerial(), "ZOZ5");
    EXPECT_NE(std::dynamic_pointer_cast<DeviceRepositoryImpl>(locator().get<DeviceRepository>()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<DeviceDataLoggerRepositoryImpl>(locator().get<DeviceDataLoggerRepository>()),
              nullptr);
    // The test still holds `source` after the locator drops it, which is how it can see that the
    // object was released.
    runTask(configureSerialPort(nullptr));
    // The data source was disposed and the port released with it.
    EXPECT_TRUE(source->isReleased());
    EXPECT_FALSE(port->isOpen());
  }
}

// The old source and repository stay referenced, so they cannot be freed and their addresses
// reused; the inequality therefore shows that new objects were made.
TEST_F(Registration, EveryConnectMakesNewObjects) {
  SimulatedUnit first;
  runTask(configureSerialPort(openPortOf(first)));
  auto oldSource = locator().get<SerialDeviceDataSource>();
  auto oldRepository = locator().get<DeviceRepository>();
  runTask(configureSerialPort(nullptr));
  SimulatedUnit second;
  runTask(configureSerialPort(openPortOf(second)));
  EXPECT_NE(locator().get<SerialDeviceDataSource>(), oldSource);
  EXPECT_NE(locator().get<DeviceRepository>(), oldRepository);
}

TEST_F(Registration, OverlappingCallsRunOneAfterTheOther) {
  SimulatedUnit unit;
  auto port = openPortOf(unit);
  // Starts from the stand-alone set, so the expected end state after the overlap is that same set
  // of six.
  runTask(configureSerialPort(nullptr));
  // A connect and a disconnect started together: the disconnect waits for the connect.
  auto connect = configureSerialPort(port);
  auto disconnect = configureSerialPort(nullptr);
  runTask(std::move(connect));
  // On failure the task's error text is printed, or an empty string if it has none.
  auto done = runTask(std::move(disconnect));
  ASSERT_TRUE(done.ok()) << done.error.value_or("");
  EXPECT_EQ(locator().size(), 6u);
  EXPECT_FALSE(locator().isRegistered<SerialDeviceDataSource>());
  EXPECT_FALSE(port->isOpen());
}

// After cleanup even the stand-alone repositories are gone; a lookup throws instead of falling
// back to a mock.
TEST_F(Registration, CleanupEmptiesTheContainer) {
  runTask(configureSerialPort(nullptr));
  runTask(cleanupInjectionContainer());
  EXPECT_EQ(locator().size(), 0u);
  EXPECT_THROW(locator().get<DeviceRepository>(), LocatorError);
}
