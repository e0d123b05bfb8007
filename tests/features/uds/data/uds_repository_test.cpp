// The UDS repository on a real data source against the simulated unit and its ISO-TP relay.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>

#include "core/base/timing.h"
#include "features/uds/data/uds_repository.h"
#include "link/serial_device_data_source.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_transmission_module.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::runTask;
using test::SimulatedUnit;
using test::waitUntil;

// Connects the simulated unit to the simulated module, opens a port on the unit, starts a
// listening data source on it and puts the repository on top. The repository is dropped before its
// source is disposed.
struct UnitRoute {
  UnitRoute() {
    unit.setIsoTpModule(&module);
    SerialPortInfo info{unit.portName(), "sim", unit.identity().vendorId, unit.identity().productId, "ZOZ7", {}, "maker"};
    auto port = std::make_shared<test::IdentifiedPort>(unit.makePort(), info);
    EXPECT_TRUE(port->openReadWrite());
    source = std::make_shared<SerialDeviceDataSource>(port, unit.useCobs());
    source->resetConnectionState();
    runTask(source->startListening());
    repository = std::make_unique<UdsRepository>(source);
  }
  ~UnitRoute() {
    // The repository goes first, so it is gone before its data source is disposed.
    repository.reset();
    runTask(source->dispose());
  }
  // Counts the commands the unit has received whose request is of the given kind.
  int commandsOf(cmd::Command::ReqCase kind) const {
    return int(std::count_if(unit.commands().begin(), unit.commands().end(),
                             [&](const cmd::Command& c) { return c.req_case() == kind; }));
  }

  // Members are destroyed in reverse order, so the unit goes before the module it was given.
  timing::ScaleGuard fast{0.05};
  test::SimulatedTransmissionModule module;
  SimulatedUnit unit;
  std::shared_ptr<SerialDeviceDataSource> source;
  std::unique_ptr<UdsRepository> repository;
};

TEST(UdsRepository, SendsTheThreeRequestsAsTheUnitExpectsThem) {
  UnitRoute route;
  route.repository->sendEnable();
  route.repository->sendIsoTp(QByteArray::fromHex("22f190"));
  // An empty message is still sent; it arrives as a command whose data field is present but empty.
  route.repository->sendIsoTp(QByteArray());
  route.repository->sendDisable();
  ASSERT_TRUE(waitUntil([&] { return route.unit.commands().size() == 4; }));
  const auto& c = route.unit.commands();
  EXPECT_EQ(c[0].req_case(), cmd::Command::kIsoTpEnableReq);
  ASSERT_EQ(c[1].req_case(), cmd::Command::kIsoTpSendMessageReq);
  EXPECT_EQ(c[1].isotpsendmessagereq().targetid(), 0x18u);
  EXPECT_EQ(QByteArray::fromStdString(c[1].isotpsendmessagereq().data()).toHex(), "22f190");
  // The exact bytes: case 250, target 0x18, the message.
  EXPECT_EQ(QByteArray::fromStdString(c[1].SerializeAsString()).toHex(), "d20f070818120322f190");
  EXPECT_TRUE(c[2].isotpsendmessagereq().has_data());
  // The empty data is still written as 12 00, which is why has_data was true above.
  EXPECT_EQ(QByteArray::fromStdString(c[2].SerializeAsString()).toHex(), "d20f0408181200");
  EXPECT_EQ(c[3].req_case(), cmd::Command::kIsoTpDisableReq);
}

TEST(UdsRepository, DeliversTheDataOfEveryIsoTpAnswerAndNothingElse) {
  UnitRoute route;
  QSignalSpy messages(route.repository.get(), &UdsRepository::isoTpMessages);
  route.repository->sendEnable();
  route.repository->sendIsoTp(QByteArray::fromHex("22c000"));  // acknowledged (not delivered), then answered
  ASSERT_TRUE(waitUntil([&] { return messages.size() == 1; }));
  EXPECT_EQ(messages[0][0].toByteArray().toHex(), "62c00080");

  // An enable response carries no ISO-TP data, so the spy must not count it.
  cmd::Response other;
  other.mutable_isotpenableresp();
  route.unit.sendResponse(other);
  cmd::Response foreign;  // from another module: delivered all the same
  foreign.mutable_isotpresp()->set_sourceid(0x40);
  foreign.mutable_isotpresp()->set_data("\x7e\x00", 2);
  route.unit.sendResponse(foreign);
  // An ISO-TP response without data is delivered as an empty byte array.
  cmd::Response empty;
  empty.mutable_isotpresp();
  route.unit.sendResponse(empty);
  ASSERT_TRUE(waitUntil([&] { return messages.size() == 3; }));
  EXPECT_EQ(messages[1][0].toByteArray().toHex(), "7e00");
  EXPECT_TRUE(messages[2][0].toByteArray().isEmpty());
  EXPECT_GE(route.commandsOf(cmd::Command::kIsoTpSendMessageReq), 1);
}

// With a null data source, every send returns without emitting anything.
TEST(UdsRepository, WithoutADataSourceSendsAreDropped) {
  UdsRepository repository(nullptr);
  QSignalSpy messages(&repository, &UdsRepository::isoTpMessages);
  repository.sendEnable();
  repository.sendIsoTp(QByteArray::fromHex("22f101"));
  repository.sendDisable();
  EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
}  // namespace oskro
