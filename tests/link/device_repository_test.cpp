/*
 * Tests DeviceRepositoryImpl against a simulated unit reached through SerialDeviceDataSource on
 * the unit's port. UnitLink builds the chain of port, data source and repository as registration
 * does, and disposes the source when it goes. The tests check the exact bytes each call sends and
 * how answers map to values or error texts. Refusals are injected with sendResponse while the unit
 * is kept silent. They also cover transport failures, device mode from the USB identity, the
 * enumeration helpers and the mock's fixed answers.
 */
#include <gtest/gtest.h>

#include "core/base/timing.h"
#include "link/device_repository.h"
#include "link/serial_device_data_source.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;
using test::runTask;
using test::SimulatedUnit;

namespace {

// Serializes the command as it travelled, so tests can compare its hex form.
QByteArray bytesOf(const cmd::Command& command) {
  const std::string s = command.SerializeAsString();
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// A simulated unit, the data source on its pseudo-terminal and the repository on top.
struct UnitLink {
  // Set up as the service registration does: the port opened, the data source's disconnected
  // flag cleared, its reader started.
  explicit UnitLink(SimulatedUnit::UsbIdentity identity = SimulatedUnit::kCobsUnit, QString product = {},
                    bool open = true)
      : unit(identity) {
    SerialPortInfo info{unit.portName(), "sim", identity.vendorId, identity.productId, "ZOZ7", product, "maker"};
    port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    if (open) {
      EXPECT_TRUE(port->openReadWrite());
    }
    source = std::make_shared<SerialDeviceDataSource>(port, unit.useCobs());
    source->resetConnectionState();
    if (open) runTask(source->startListening());
    repository = std::make_unique<DeviceRepositoryImpl>(source);
  }
  // Disposal runs to completion, so the reader stops before the port and the unit are destroyed.
  ~UnitLink() { runTask(source->dispose()); }

  timing::ScaleGuard fast{0.05};
  SimulatedUnit unit;
  std::shared_ptr<test::IdentifiedPort> port;
  std::shared_ptr<SerialDeviceDataSource> source;
  std::unique_ptr<DeviceRepositoryImpl> repository;
};

}  // namespace

TEST(DeviceRepository, SegmentCommandsGoOutByteForByte) {
  UnitLink link;
  // A write with no segment named goes to segment 0, as the stored segment and the second command
  // show.
  link.unit.setSegment(6, QByteArray::fromHex("0a0b0c"));

  auto read = runTask(link.repository->readConfiguration(SegmentType::transmissionConfig));
  ASSERT_TRUE(read.ok()) << read.error.value_or("");
  EXPECT_EQ(*read.value, QByteArray::fromHex("0a0b0c"));

  auto written = runTask(link.repository->writeConfiguration(QByteArray::fromHex("0102")));
  ASSERT_TRUE(written.ok());
  EXPECT_TRUE(written.value->isSuccess());
  EXPECT_EQ(link.unit.segment(0), QByteArray::fromHex("0102"));

  auto erased = runTask(link.repository->eraseConfiguration(SegmentType::staticAdaptation));
  ASSERT_TRUE(erased.ok());
  EXPECT_TRUE(erased.value->isSuccess());

  // Exactly one command per call: none retried, none added.
  ASSERT_EQ(link.unit.commands().size(), 3u);
  // read segment 6, write segment 0 with two bytes, erase segment 7
  EXPECT_EQ(bytesOf(link.unit.commands()[0]).toHex(), "ba09020806");
  EXPECT_EQ(bytesOf(link.unit.commands()[1]).toHex(), "b209060800120201" "02");
  EXPECT_EQ(bytesOf(link.unit.commands()[2]).toHex(), "c209020807");
}

TEST(DeviceRepository, EmptySegmentComesBackEmpty) {
  UnitLink link;
  link.unit.setSegment(6, QByteArray());
  auto read = runTask(link.repository->readConfiguration(SegmentType::transmissionConfig));
  ASSERT_TRUE(read.ok()) << read.error.value_or("");
  EXPECT_TRUE(read.value->isEmpty());
}

// The unit's content comes back as it is, also from a unit that reports no result; a refused
// read raises its text, whatever bytes the refusal carries.
TEST(DeviceRepository, RefusedReadRaisesInsteadOfGivingItsBytes) {
  UnitLink link;
  // Silent: the unit sends no answers of its own. Each request is started before its answer is
  // pushed, so the answer arrives while the request waits. A missing result counts as success,
  // while any refusal gives the error text and drops the bytes it carried.
  link.unit.setSilent(true);
  struct Case {
    const char* name;
    std::optional<cmd::CommandResult> result;
    QByteArray data;
    std::optional<QByteArray> expected;  // none: refused
  } cases[] = {
      {"ok", cmd::ok, QByteArray("abc"), QByteArray("abc")},
      {"ok and empty", cmd::ok, QByteArray(), QByteArray()},
      {"no result", std::nullopt, QByteArray("abc"), QByteArray("abc")},
      {"refused with bytes", cmd::flashWriteError, QByteArray("abc"), std::nullopt},
      {"not supported", cmd::notSupported, QByteArray(), std::nullopt},
  };
  for (const auto& c : cases) {
    cmd::Response answer;
    auto* read = answer.mutable_readconfiguration();
    read->set_segment(5);
    if (c.result) read->set_result(*c.result);
    read->set_data(c.data.toStdString());
    auto pending = link.repository->readConfiguration(SegmentType::valveAdaptation);
    link.unit.sendResponse(answer);
    auto got = runTask(std::move(pending));
    if (c.expected) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error.value_or("");
      EXPECT_EQ(*got.value, *c.expected) << c.name;
    } else {
      EXPECT_EQ(got.error, "Error occurred during read configuration") << c.name;
    }
  }
}

TEST(DeviceRepository, RefusedWriteAndEraseGiveTheirTexts) {
  UnitLink link;
  // A refused write still finishes the task; the refusal is reported as the error text inside the
  // value.
  link.unit.refuseWrites(1, cmd::flashWriteError);
  auto written = runTask(link.repository->writeConfiguration(QByteArray("abc"), SegmentType::config));
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(written.value->error, "Error occuried during write configuration");

  // The unit answers erases itself; the refusal comes as an answer of our own.
  link.unit.setSilent(true);
  cmd::Response refusal;
  refusal.mutable_eraseconfiguration()->set_result(cmd::flashEraseError);
  auto pending = link.repository->eraseConfiguration(SegmentType::dynamicAdaptation);
  link.unit.sendResponse(refusal);
  auto erased = runTask(std::move(pending));
  ASSERT_TRUE(erased.ok()) << erased.error.value_or("");
  EXPECT_EQ(erased.value->error, "Error occuried during erase configuration");
}

TEST(DeviceRepository, AdaptationStartAndStatus) {
  UnitLink link;

  // Each start returns the status it implies right away.
  auto dynamic = runTask(link.repository->startAdaptation(AdaptationType::dynamic));
  ASSERT_TRUE(dynamic.ok()) << dynamic.error.value_or("");
  EXPECT_EQ(*dynamic.value, AdaptationStatus::dynamicAdaptation);
  ASSERT_EQ(link.unit.commands().size(), 1u);
  EXPECT_EQ(bytesOf(link.unit.commands()[0]).toHex(), "c209020804");  // erase segment 4, no status asked

  auto outputs = runTask(link.repository->startAdaptation(AdaptationType::outputsOnly));
  ASSERT_TRUE(outputs.ok()) << outputs.error.value_or("");
  EXPECT_EQ(*outputs.value, AdaptationStatus::outputWaiting);
  // Outputs-only sends a calibration mode command, then a status request, giving three commands in
  // all.
  ASSERT_EQ(link.unit.commands().size(), 3u);
  EXPECT_EQ(bytesOf(link.unit.commands()[1]).toHex(), "820a020801");  // calibration mode 1
  EXPECT_TRUE(link.unit.commands()[2].has_calibrationstatus());

  // A number the enumeration does not list stays unset and reads as invalid.
  link.unit.setCalibrationStatus(9);
  auto unknown = runTask(link.repository->adaptationStatus());
  ASSERT_TRUE(unknown.ok()) << unknown.error.value_or("");
  EXPECT_EQ(*unknown.value, AdaptationStatus::invalid);
}

TEST(DeviceRepository, PortThatCannotOpen) {
  // Built closed, and then its opens fail. A status query reports busy instead of failing. A read
  // fails with the open error, and nothing reaches the unit.
  UnitLink link(SimulatedUnit::kCobsUnit, {}, false);
  link.port->setFailOpen(true);
  auto status = runTask(link.repository->adaptationStatus());
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(*status.value, AdaptationStatus::busy);
  auto read = runTask(link.repository->readConfiguration(SegmentType::config));
  ASSERT_TRUE(read.finished);
  EXPECT_EQ(read.error, "Serial port open failed");
  EXPECT_TRUE(link.unit.commands().empty());
}

TEST(DeviceRepository, TransportFailuresPropagate) {
  UnitLink link;
  link.unit.setSilent(true);
  auto read = runTask(link.repository->readConfiguration(SegmentType::config));
  // The shortened timing makes the command timeout arrive quickly.
  EXPECT_EQ(read.error, "Timeout for Command");
  // Once the link is marked lost, the port counts as not open: nothing is sent.
  link.source->markDisconnected();
  const auto sent = link.unit.commands().size();
  auto write = runTask(link.repository->writeConfiguration(QByteArray("x")));
  EXPECT_EQ(write.error, "Serial port open failed");
  EXPECT_EQ(link.unit.commands().size(), sent);
}

// The call completes without waiting for an answer. The command reaches the unit afterwards, so
// the test waits for it.
TEST(DeviceRepository, ResetIsSentWithoutWaiting) {
  UnitLink link;
  auto reset = runTask(link.repository->resetDevice());
  ASSERT_TRUE(reset.ok());
  ASSERT_TRUE(test::waitUntil([&] { return !link.unit.commands().empty(); }));
  EXPECT_EQ(bytesOf(link.unit.commands()[0]).toHex(), "4a00");
}

// The mode comes from the USB identity and product text alone; the port is never opened. A product
// text naming a bootloader turns an identity that otherwise reads as application into bootloader.
TEST(DeviceRepository, DeviceModeFromUsbIdentity) {
  struct Case {
    int productId;
    QString product;
    DeviceMode mode;
  };
  const Case cases[] = {
      {0xE4C0, "", DeviceMode::bootloader},
      {0xEEEF, "", DeviceMode::application},
      {0xEEEF, "ZOZ BootLoader v2", DeviceMode::bootloader},
      {0xE4C1, "Transmission unit", DeviceMode::application},
  };
  for (const auto& c : cases) {
    UnitLink link({0x04D8, c.productId}, c.product, false);
    EXPECT_EQ(link.repository->getDeviceMode(), c.mode) << c.productId << " " << c.product.toStdString();
    EXPECT_FALSE(link.port->isOpen());
  }
}

TEST(DeviceRepository, EnumerationsAndTheirTexts) {
  EXPECT_EQ(toString(SegmentType::dynamicAdaptationBackup), "SegmentType.dynamicAdaptationBackup");
  EXPECT_EQ(toString(AdaptationStatus::busy), "AdaptationStatus.busy");
  std::vector<int> numbers;
  for (auto s : allSegmentTypes()) numbers.push_back(segmentNumber(s));
  // Segment numbers come out in ascending order.
  EXPECT_EQ(numbers, (std::vector<int>{0, 3, 4, 5, 6, 7}));
  EXPECT_EQ(adaptationStatusFromValue(8), AdaptationStatus::dynamicAdaptation);
  try {
    adaptationStatusFromValue(9);
    FAIL() << "9 is no adaptation status";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid value: 9");
  }
}

TEST(DeviceRepositoryMock, StandsInWithoutEffect) {
  DeviceRepositoryMock mock;
  EXPECT_EQ(mock.getDeviceMode(), DeviceMode::application);
  EXPECT_TRUE(runTask(mock.readConfiguration(SegmentType::config)).value->isEmpty());
  EXPECT_TRUE(runTask(mock.writeConfiguration(QByteArray("x"))).value->isSuccess());
}
