/*
 * Tests CanRepositoryImpl against a simulated unit registered through configureSerialPort, plus
 * the repository with no data source and CanRepositoryMock. The fixture clears the locator,
 * registers an opened port for the unit and slows the unit's own candump output, so frames appear
 * only when a test sends them. Tests start candump, push frames or answers from the unit, and read
 * them back through the frameReceived signal, the returned status or the unit's record of
 * commands. TearDown disposes the repository before it clears the port, so the repository lets go
 * of its start while the data source is still registered.
 */
#include "features/can_dump/data/can_repository.h"

#include <gtest/gtest.h>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "link/serial_device_data_source.h"
#include "shell/domain/service_registration.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"
#include "support/wait_until.h"

using namespace oskro;
using test::runTask;
using test::SimulatedUnit;
using test::waitUntil;

namespace {

// Turns a hex text into raw bytes; used for golden command bytes and for CAN payloads.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A repository on a simulated unit connected through the service registration.
class CanOnUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears every registered service, so no data source left over from an earlier test is found
    // before configureSerialPort registers this unit's.
    locator().reset();
    auto port = std::make_shared<test::IdentifiedPort>(
        unit.makePort(), SerialPortInfo{unit.portName(), "", unit.identity().vendorId, unit.identity().productId,
                                        "ZOZ7", "", ""});
    ASSERT_TRUE(port->openReadWrite());
    runTask(configureSerialPort(port));
    unit.setCandumpRate(std::chrono::milliseconds(1000000));  // frames only when a test sends them
  }
  void TearDown() override {
    // Dispose runs while the port is still registered, then the port and locator are cleared in
    // that order.
    runTask(repository.dispose());
    runTask(configureSerialPort(nullptr));
    locator().reset();
  }
  // The data source that configureSerialPort registered; heldStartsOn counts the starts held
  // against it, so two repositories on the same source share one count.
  SerialDeviceDataSource* source() { return locator().get<SerialDeviceDataSource>().get(); }

  // Scales the timing helpers by 0.05 for the fixture's lifetime, which also makes the command
  // timeouts short.
  timing::ScaleGuard fast{0.05};
  SimulatedUnit unit;
  CanRepositoryImpl repository;
  std::vector<CanFrame> frames;
};

}  // namespace

// Two starts in a row must still give one delivery per frame; the first start resolves to true.
TEST_F(CanOnUnit, StartSendsVersionOneAndDeliversEachFrameOnceHoweverOftenStarted) {
  QObject::connect(&repository, &CanRepository::frameReceived, [this](const CanFrame& f) { frames.push_back(f); });
  auto first = runTask(repository.startCandump());
  ASSERT_TRUE(first.ok()) << first.error.value_or("");
  EXPECT_TRUE(*first.value);
  ASSERT_TRUE(runTask(repository.startCandump()).ok());
  // Golden bytes of the start: version 1, an empty candumpStart.
  ASSERT_GE(unit.commands().size(), 2u);
  // Only the first recorded command, the start, is compared byte for byte.
  EXPECT_EQ(QByteArray::fromStdString(unit.commands()[0].SerializeAsString()), hex("08017A00"));

  cmd::CandumpResp empty;
  empty.set_canid(2);
  empty.set_msgid(0x7DF);
  // Timestamps arrive divided by 1000: 1500 becomes 1.5 here, and 4294967295, the largest 32-bit
  // value, becomes 4294967.295 below.
  empty.set_timestamp(1500);
  cmd::CandumpResp fd;
  fd.set_canid(1);
  fd.set_msgid(0x1ABCDE);
  fd.set_isextended(true);
  fd.set_isfd(true);
  fd.set_isbrs(true);
  fd.set_timestamp(4294967295u);
  // A 64-byte payload gives a dlc of 64; the empty frame above gives 0.
  fd.set_data(std::string(64, '\x3C'));
  unit.sendCandumpFrame(empty);
  unit.sendCandumpFrame(fd);
  cmd::Response pong;
  pong.mutable_pong()->set_seqno(1);
  unit.sendResponse(pong);  // other answers are no frames
  ASSERT_TRUE(waitUntil([&] { return frames.size() >= 2; }));
  // Lets any duplicate delivery from the second start arrive before the exact count is checked.
  QCoreApplication::processEvents();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], CanFrame::make(2, 0x7DF, false, 1.5, {}));
  EXPECT_EQ(frames[0].dlc, 0);
  EXPECT_EQ(frames[1], CanFrame::make(1, 0x1ABCDE, true, 4294967.295, QByteArray(64, '\x3C'), true, true));
  EXPECT_EQ(frames[1].dlc, 64);
}

TEST_F(CanOnUnit, TheRepairedOverlongLengthStillGivesTheFrame) {
  QObject::connect(&repository, &CanRepository::frameReceived, [this](const CanFrame& f) { frames.push_back(f); });
  ASSERT_TRUE(runTask(repository.startCandump()).ok());
  // The unit now sends an overlong length with the frame; the repository must still deliver the
  // message id and an 8-byte payload.
  unit.setCandumpOverlong(true);
  unit.sendCandumpFrame(SimulatedUnit::candumpFrame(0));
  ASSERT_TRUE(waitUntil([&] { return !frames.empty(); }));
  EXPECT_EQ(frames[0].msgId, 0x123u);
  EXPECT_EQ(frames[0].data.size(), 8);
}

TEST_F(CanOnUnit, SetUpAndSendGiveFaultOrNoneMatchedOnTheirBus) {
  // An Ok answer gives a status with no error; a fault answer gives the text "Fault".
  auto status = runTask(repository.setupTermination(1, true));
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status.value->error, std::nullopt);
  unit.setCanAnswer(SimulatedUnit::CanAnswer::fault);
  status = runTask(repository.setupBaudrate(2, 500, true, 2000));
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status.value->error, QString("Fault"));
  // The last command recorded is the baudrate request, so its fields show what setupBaudrate put
  // on the wire.
  const auto& request = unit.commands().back().cansetupbaudrate();
  EXPECT_EQ(request.canid(), 2u);
  EXPECT_EQ(request.baudrate(), 500);
  EXPECT_TRUE(request.fdenable());
  EXPECT_EQ(request.fdbaudrate(), 2000);

  unit.setCanAnswer(SimulatedUnit::CanAnswer::ok);
  // 0x1FFFFFFF, the largest 29-bit identifier, goes out unchanged with all three flags set.
  status = runTask(repository.sendMessage(0, 0x1FFFFFFF, hex("0102"), true, true, true));
  ASSERT_TRUE(status.ok());
  const auto& send = unit.commands().back().cansendmessage();
  EXPECT_EQ(send.msgid(), 0x1FFFFFFFu);
  EXPECT_TRUE(send.isextended());
  EXPECT_TRUE(send.isfd());
  EXPECT_TRUE(send.isbrs());
  EXPECT_EQ(send.data(), std::string("\x01\x02", 2));

  // Two buses at once: each request takes the answer that names its bus, whatever their order.
  unit.setCanAnswer(SimulatedUnit::CanAnswer::none);
  const std::size_t before = unit.commands().size();
  auto forBus0 = repository.setupTermination(0, true);
  auto forBus1 = repository.setupTermination(1, true);
  ASSERT_TRUE(waitUntil([&] { return unit.commands().size() >= before + 2; }));
  cmd::Response fault;
  fault.mutable_cansetuptermination()->set_canid(1);
  fault.mutable_cansetuptermination()->set_result(cmd::CanSetupTerminationResp::Fault);
  cmd::Response ok;
  ok.mutable_cansetuptermination()->set_canid(0);
  ok.mutable_cansetuptermination()->set_result(cmd::CanSetupTerminationResp::Ok);
  // The answer for bus 1 is sent first, although bus 0 was asked first, so matching cannot depend
  // on order.
  unit.sendResponse(fault);
  unit.sendResponse(ok);
  auto r0 = runTask(std::move(forBus0));
  auto r1 = runTask(std::move(forBus1));
  ASSERT_TRUE(r0.ok() && r1.ok());
  EXPECT_EQ(r0.value->error, std::nullopt);
  EXPECT_EQ(r1.value->error, QString("Fault"));
}

TEST_F(CanOnUnit, UnansweredRequestsTimeOut) {
  unit.setCanAnswer(SimulatedUnit::CanAnswer::none);
  // With no answer the request fails with the repository's timeout text rather than resolving to a
  // status.
  auto status = runTask(repository.setupTermination(0, false));
  ASSERT_TRUE(status.error.has_value());
  EXPECT_EQ(*status.error, "Timeout for Command");
  // A silent unit gives the same timeout text for stopCandump.
  unit.setSilent(true);
  auto stop = runTask(repository.stopCandump());
  EXPECT_EQ(stop.error, std::optional<std::string>("Timeout for Command"));
}

// Two repository instances on one source share one start count; the unit is stopped only when that
// count is used up.
TEST_F(CanOnUnit, TheUnitStopsOnlyWhenItsLastUserLetsGo) {
  CanRepositoryImpl statusBar;
  ASSERT_TRUE(runTask(repository.startCandump()).ok());
  ASSERT_TRUE(runTask(statusBar.startCandump()).ok());
  EXPECT_EQ(CanRepositoryImpl::heldStartsOn(source()), 2);
  ASSERT_TRUE(runTask(repository.stopCandump()).ok());
  // The first stop sends nothing: the last command recorded is still the start.
  EXPECT_TRUE(unit.candumpRunning());  // the status bar still captures
  EXPECT_EQ(unit.commands().back().req_case(), cmd::Command::kCandumpStart);
  // dispose drops the held start without sending a stop command to the unit.
  runTask(statusBar.dispose());  // lets go without asking
  EXPECT_EQ(CanRepositoryImpl::heldStartsOn(source()), 0);
  ASSERT_TRUE(runTask(repository.stopCandump()).ok());
  EXPECT_FALSE(unit.candumpRunning());
  EXPECT_EQ(unit.commands().back().req_case(), cmd::Command::kCandumpStop);
}

// A second dispose must neither emit framesClosed again nor fail.
TEST_F(CanOnUnit, DisposeEndsTheFramesAndActsOnce) {
  int closed = 0;
  QObject::connect(&repository, &CanRepository::framesClosed, [&] { ++closed; });
  ASSERT_TRUE(runTask(repository.startCandump()).ok());
  EXPECT_TRUE(repository.isSubscribed());
  runTask(repository.dispose());
  runTask(repository.dispose());
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(repository.isSubscribed());
}

TEST(CanWithoutUnit, StartFailsWithoutADataSource) {
  // No data source is registered, so the start resolves with an error instead of a value.
  locator().reset();
  CanRepositoryImpl repository;
  auto result = runTask(repository.startCandump());
  EXPECT_TRUE(result.error.has_value());
  runTask(repository.dispose());
}

// The mock counts its frames as already ended before any start, and every answer it gives is
// fixed.
TEST(CanRepositoryMockTest, RefusesOnALaterTurnAndItsFramesAreEnded) {
  CanRepositoryMock mock;
  EXPECT_TRUE(mock.framesClosedAlready());
  bool done = false;
  // The lambda outlives its coroutine, whose frame refers to the lambda's captures.
  auto body = [&]() -> QCoro::Task<bool> {
    const bool started = co_await mock.startCandump();
    done = true;
    co_return started;
  };
  auto task = body();
  // startCandump has not resumed yet, so the mock answers on a later event-loop turn, not at once.
  EXPECT_FALSE(done);  // not on this turn
  auto result = runTask(std::move(task));
  ASSERT_TRUE(result.ok());
  EXPECT_FALSE(*result.value);
  // The mock's stop succeeds, while its setup calls report "No device".
  EXPECT_TRUE(runTask(mock.stopCandump()).value.value_or(false));
  EXPECT_EQ(runTask(mock.setupTermination(0, true)).value->error, QString("No device"));
}
