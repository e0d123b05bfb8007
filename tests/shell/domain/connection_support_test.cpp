/*
 * Tests ConnectionSupport against a simulated unit that is registered as the connected serial
 * port. The fixture's connect builds a new simulated unit, wraps its port with USB identity
 * details, opens the port and registers it through configureSerialPort. TearDown unregisters the
 * port and resets the service locator, so each test starts with no port. The tests cover retries
 * and size limits when reading the transmission segment, bootloader detection with and without a
 * registered repository, and the naming of live data channels.
 */
#include "shell/domain/connection_support.h"

#include <gtest/gtest.h>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "shell/domain/service_registration.h"
#include "link/device_repository.h"
#include "link/discovery/serial_device.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"

namespace oskro {
namespace {

using test::runTask;
using test::SimulatedUnit;

// A simulated unit registered in the service container as the connected port.
class ConnectedUnit : public ::testing::Test {
 protected:
  // Calling connect again replaces the unit and registers its port in place of the previous one.
  // The loop below relies on this to start each case afresh.
  void connect(SimulatedUnit::UsbIdentity identity = SimulatedUnit::kCobsUnit, QString product = {}) {
    unit = std::make_unique<SimulatedUnit>(identity);
    SerialPortInfo info{unit->portName(), "sim", identity.vendorId, identity.productId, "ZOZ7", product, "maker"};
    auto port = std::make_shared<test::IdentifiedPort>(unit->makePort(), info);
    ASSERT_TRUE(port->openReadWrite());
    ASSERT_TRUE(runTask(configureSerialPort(port)).ok());
  }
  void TearDown() override {
    runTask(configureSerialPort(nullptr));
    locator().reset();
  }

  timing::ScaleGuard fast{0.02};
  std::unique_ptr<SimulatedUnit> unit;
};

TEST_F(ConnectedUnit, TransmissionSegmentIsTriedThreeTimesAndEmptyAnswersHoldNone) {
  const QByteArray image = SimulatedUnit::segmentImage(QByteArray(12, '\x01'));  // 20 bytes
  struct Case {
    const char* name;
    QByteArray content;
    int dropped;
    std::optional<QByteArray> expected;
    int reads;
    bool refused = false;
  };
  // The cases show that an empty answer is not retried. Up to three tries are made only when reads
  // are dropped, 16 bytes is the smallest content accepted, and a refusal is not asked again.
  const Case cases[] = {
      {"answers at once", image, 0, image, 1},
      {"fails twice, answers the third time", image, 2, image, 3},
      {"fails three times", image, 3, std::nullopt, 3},
      {"15 bytes: none, not asked again", QByteArray(15, '\x02'), 0, std::nullopt, 1},
      {"16 bytes are a segment", QByteArray(16, '\x02'), 0, QByteArray(16, '\x02'), 1},
      {"refused: none, not asked again", image, 0, std::nullopt, 1, true},
  };
  for (const Case& c : cases) {
    connect();
    unit->setSegment(6, c.content);
    // The given number of reads of segment 6 go unanswered before the unit replies.
    unit->dropReads(6, c.dropped);
    if (c.refused)
      unit->setMisbehaviour([](const cmd::Command& command) {
        return command.has_readconfiguration() ? SimulatedUnit::Misbehaviour::refuse : SimulatedUnit::Misbehaviour::answer;
      });
    auto result = runTask(ConnectionSupport::readTransmissionConfigSegmentIfAvailable());
    ASSERT_TRUE(result.ok()) << c.name;
    EXPECT_EQ(*result.value, c.expected) << c.name;
    int reads = 0;
    // Counts the reads of segment 6 in the unit's command log to check how many tries were made.
    for (const auto& command : unit->commands())
      if (command.has_readconfiguration() && command.readconfiguration().segment() == 6) ++reads;
    EXPECT_EQ(reads, c.reads) << c.name;
  }
}

TEST_F(ConnectedUnit, BootloaderFromTheRepositoryElseFromTheProductId) {
  SerialDevice device;
  device.productId = 0xE4C1;
  connect(SimulatedUnit::kCobsUnit, "Unit Bootloader v2");
  // With a port registered, the product description decides, even though the device's product id
  // is not one of the bootloader ids below.
  EXPECT_TRUE(ConnectionSupport::isDeviceInBootloader(device));
  connect(SimulatedUnit::kCobsUnit, "Unit");
  EXPECT_FALSE(ConnectionSupport::isDeviceInBootloader(device));
  // An identity with this product id and no product description still counts as a bootloader.
  connect({0x04D8, 0xE4C0});
  EXPECT_TRUE(ConnectionSupport::isDeviceInBootloader(device));

  // Without a repository only the product ids tell.
  runTask(configureSerialPort(nullptr));
  locator().reset();
  // With no port registered, the decision rests on the product id alone: 0xEEEF and 0xE4C0 count
  // as bootloader ids and 0xE4C1 does not.
  for (auto [pid, expected] : {std::pair{0xEEEF, true}, {0xE4C0, true}, {0xE4C1, false}}) {
    device.productId = pid;
    EXPECT_EQ(ConnectionSupport::isDeviceInBootloader(device), expected) << pid;
  }
}

TEST(ConnectionSupport, LiveDataChannelNames) {
  // Names are upper-cased with underscores turned into spaces, ids are kept, and an empty name
  // stays empty.
  const auto channels = ConnectionSupport::liveDataChannels({{3, "engine_rpm"}, {7, "Gear_Ratio_2"}, {9, ""}});
  ASSERT_EQ(channels.size(), 3u);
  EXPECT_EQ(channels[0].channelId, 3);
  EXPECT_EQ(channels[0].name, "ENGINE RPM");
  EXPECT_EQ(channels[1].name, "GEAR RATIO 2");
  EXPECT_EQ(channels[2].name, "");
}

}  // namespace
}  // namespace oskro
