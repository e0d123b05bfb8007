/*
 * Checks the serial-backed live-data repository against a simulated unit. Each test resets the
 * service locator, opens a simulated port and hands it to configureSerialPort, then takes the
 * repository from the locator, so the object under test is whatever the registration wires to that
 * port. Tests drive start, getLiveData and stop through runTask, then compare the decoded packets,
 * the serialized commands the unit recorded, the time-out and disconnect texts, and how a lost
 * link makes every later call fail. The last test runs the mock repository without any unit.
 */
#include "features/live_data/data/device_live_data_repository.h"

#include <gtest/gtest.h>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "shell/domain/service_registration.h"
#include "link/serial_device_data_source.h"
#include "support/simulated_port_enumerator.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"

using namespace oskro;
using test::runTask;
using test::SimulatedUnit;

namespace {

// The explicit size keeps any zero bytes inside the serialized message, which a C-string
// conversion would cut off, so the hex comparison sees every wire byte.
QByteArray bytesOf(const cmd::Command& command) {
  const std::string s = command.SerializeAsString();
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// A simulated unit registered in the service container the way a connection does it.
class LiveDataRepository : public ::testing::Test {
 protected:
  // The port must be open before configureSerialPort receives it. If the assertion fails it
  // returns from SetUp, and gtest then skips the test body.
  void SetUp() override {
    locator().reset();
    auto port = std::make_shared<test::IdentifiedPort>(
        unit.makePort(), SerialPortInfo{unit.portName(), "", unit.identity().vendorId, unit.identity().productId,
                                        "ZOZ7", "", ""});
    ASSERT_TRUE(port->openReadWrite());
    runTask(configureSerialPort(port));
    // Fetched only after configureSerialPort, so the repository is the one bound to the port
    // registered just above.
    repository = locator().get<DeviceLiveDataRepository>();
  }
  // Runs in the reverse order of SetUp: drop the repository, deregister the port by passing
  // nullptr, then clear the locator for the next test.
  void TearDown() override {
    repository.reset();
    runTask(configureSerialPort(nullptr));
    locator().reset();
  }
  // Dereferences without a check, so it is valid only while SetUp's registration is in place.
  SerialDeviceDataSource& source() { return *locator().get<SerialDeviceDataSource>(); }

  // A guard object that holds the timing scale at 0.05 for the fixture's lifetime.
  timing::ScaleGuard fast{0.05};
  SimulatedUnit unit;
  // Declared last, so it is destroyed before the unit whose port it talks to.
  std::shared_ptr<DeviceLiveDataRepository> repository;
};

}  // namespace

TEST_F(LiveDataRepository, StartPollAndStopGoOutByteForByte) {
  // Confirms the registration supplies the real implementation and not the mock.
  ASSERT_NE(std::dynamic_pointer_cast<DeviceLiveDataRepositoryImpl>(repository), nullptr);
  // Only channel 11 is set. The expectations below show that channels 10 and 25 answer 10000 and
  // 25000, which is the unit's own value of id times 1000.
  unit.setLoggerValue(11, -3);

  // The second argument is the passive flag, passed as true on purpose; the comment above the
  // command checks says what becomes of it.
  auto started = runTask(repository->start({10, 11, 25}, true));
  ASSERT_TRUE(started.ok()) << started.error.value_or("");
  EXPECT_TRUE(*started.value);

  auto polled = runTask(repository->getLiveData());
  ASSERT_TRUE(polled.ok()) << polled.error.value_or("");
  const DataLoggerPacket packet = *polled.value;
  ASSERT_NE(packet, nullptr);
  // The first poll after a start carries sequence number 0.
  EXPECT_EQ(packet->seqNo, 0);
  ASSERT_EQ(packet->data.size(), 3u);
  EXPECT_EQ(packet->data[0].value, 10000);
  EXPECT_EQ(packet->data[1].value, -3);
  EXPECT_EQ(packet->data[2].value, 25000);
  for (const auto& v : packet->data) EXPECT_FALSE(v.id.has_value());  // labelled by the holder

  auto stopped = runTask(repository->stop());
  ASSERT_TRUE(stopped.ok()) << stopped.error.value_or("");
  EXPECT_TRUE(*stopped.value);

  // The passive flag is not passed on: the mode is always active, written explicitly.
  ASSERT_EQ(unit.commands().size(), 3u);
  // The recorded commands are, in order, the start, the poll and the stop. Each is compared as
  // upper-case, space-separated hex of its serialized bytes.
  EXPECT_EQ(bytesOf(unit.commands()[0]).toHex(' ').toUpper(), "A2 06 07 12 03 0A 0B 19 18 00");
  EXPECT_EQ(bytesOf(unit.commands()[1]).toHex(' ').toUpper(), "B2 06 00");
  EXPECT_EQ(bytesOf(unit.commands()[2]).toHex(' ').toUpper(), "AA 06 00");
}

// Each case hands raw answer bytes to the unit and checks the sequence number, timestamp and
// values the repository reads from them.
TEST_F(LiveDataRepository, PacketsAreReadFromTheUnitsAnswer) {
  struct Case {
    const char* name;
    const char* answer;  // Response bytes
    qint64 seqNo;
    qint64 timestamp;
    std::vector<int> values;
  };
  const Case cases[] = {
      {"three values, zig-zag", "B2 06 0B 08 07 12 04 0A 05 C8 01 18 E8 07", 7, 1000, {5, -3, 100}},
      {"no data field", "B2 06 04 08 01 18 02", 1, 2, {}},
      {"largest clock", "B2 06 06 18 FF FF FF FF 0F", 0, 4294967295LL, {}},
  };
  // The unit stays silent, so the only answers are the ones the test sends.
  unit.setSilent(true);
  for (const Case& c : cases) {
    // The request goes out before any answer is sent, so it is already waiting when the bytes
    // arrive.
    auto pending = repository->getLiveData();
    // An answer of another kind is passed over.
    cmd::Response pong;
    // A pong is sent first so that the repository has to skip an unrelated response before it
    // reads the real one.
    pong.mutable_pong()->set_seqno(1);
    unit.sendResponse(pong);
    // The spaces are stripped from the case's hex text before it is turned into bytes.
    unit.sendPayload(QByteArray::fromHex(QByteArray(c.answer).replace(' ', "")));
    auto polled = runTask(std::move(pending));
    ASSERT_TRUE(polled.ok()) << c.name << ": " << polled.error.value_or("");
    const DataLoggerPacket packet = *polled.value;
    ASSERT_NE(packet, nullptr) << c.name;
    EXPECT_EQ(packet->seqNo, c.seqNo) << c.name;
    EXPECT_EQ(packet->timestamp, c.timestamp) << c.name;
    std::vector<int> values;
    for (const auto& v : packet->data) values.push_back(v.value);
    EXPECT_EQ(values, c.values) << c.name;
  }
}

// A silent unit makes both start and poll fail with the time-out text, and neither failure marks
// the data source disconnected. A time-out is kept apart from a lost link.
TEST_F(LiveDataRepository, SilentUnitTimesOutWithoutMarkingTheLinkLost) {
  unit.setSilent(true);
  auto started = runTask(repository->start({1}, false));
  // Only finished is asserted, because the task is expected to end with an error.
  ASSERT_TRUE(started.finished);
  EXPECT_EQ(started.error.value_or(""), "Timeout for Command");
  EXPECT_FALSE(source().isDisconnected());
  auto polled = runTask(repository->getLiveData());
  EXPECT_EQ(polled.error.value_or(""), "Timeout for Command");
  EXPECT_FALSE(source().isDisconnected());
}

TEST_F(LiveDataRepository, LostLinkIsReportedPerOperationThenThePortStaysClosed) {
  // A failure naming the device marks the link lost and carries the operation's own text.
  struct Case {
    const char* operation;
    std::function<QCoro::Task<std::string>(DeviceLiveDataRepository&)> run;
  };
  // Turns a thrown exception into its what() text, or into an empty string if the task completes
  // normally. The wrapped task itself therefore always succeeds, which is why ok() is asserted
  // below.
  auto textOf = [](auto task) -> QCoro::Task<std::string> {
    try {
      co_await std::move(task);
    } catch (const std::exception& e) {
      co_return e.what();
    }
    co_return "";
  };
  const Case cases[] = {
      {"start", [&](DeviceLiveDataRepository& r) { return textOf(r.start({1, 2}, false)); }},
      {"stop", [&](DeviceLiveDataRepository& r) { return textOf(r.stop()); }},
      {"getLiveData", [&](DeviceLiveDataRepository& r) { return textOf(r.getLiveData()); }},
  };
  for (const Case& c : cases) {
    // A fresh connection for each operation.
    TearDown();
    SetUp();
    unit.setSilent(true);
    // The operation is started before dispose, so its failure happens in the middle of the
    // operation and not at its start.
    auto pending = c.run(*repository);
    // The container is torn down while the request waits: the data source closes its streams.
    auto source = locator().get<SerialDeviceDataSource>();
    runTask(source->dispose());
    auto failed = runTask(std::move(pending));
    ASSERT_TRUE(failed.ok());
    // Each operation's message names it, for example "Device disconnected during stop operation"
    // for the stop case.
    EXPECT_EQ(*failed.value, std::string("Device disconnected during ") + c.operation + " operation");
    EXPECT_TRUE(source->isDisconnected());
    // Every later operation fails before reaching the unit.
    auto next = runTask(repository->getLiveData());
    // With the port closed, the call fails at open and never reaches the unit.
    EXPECT_EQ(next.error.value_or(""), "Serial port open failed") << c.operation;
  }
}

// The unit hangs up by itself. The error text is not pinned here; only the disconnected flag and
// the open failure on the next poll are checked.
TEST_F(LiveDataRepository, HangUpClosesThePortForLaterPolls) {
  auto started = runTask(repository->start({4}, false));
  ASSERT_TRUE(started.ok()) << started.error.value_or("");
  unit.hangUp();
  auto polled = runTask(repository->getLiveData());
  ASSERT_TRUE(polled.finished);
  ASSERT_TRUE(polled.error.has_value());
  EXPECT_TRUE(source().isDisconnected()) << *polled.error;
  auto next = runTask(repository->getLiveData());
  EXPECT_EQ(next.error.value_or(""), "Serial port open failed");
}

namespace {
// Sets answered only after the awaited start returns, so the caller can tell whether the answer
// came within the call or later.
QCoro::Task<bool> startAndNote(DeviceLiveDataRepository& repository, bool& answered) {
  std::vector<int> ids{1, 2};  // a braced temporary inside co_await trips g++ 12
  const bool result = co_await repository.start(ids, false);
  answered = true;
  co_return result;
}
}  // namespace

// The mock answers start with false, stop with true and a poll with a null packet, and it needs no
// unit registered.
TEST(LiveDataRepositoryMock, AnswersLaterWithoutAUnit) {
  DeviceLiveDataRepositoryMock mock;
  bool answered = false;
  auto start = startAndNote(mock, answered);
  // Checked right after creating the task, before runTask drives it, so a mock that completed at
  // once would already have set the flag.
  EXPECT_FALSE(answered);  // not within the call
  auto started = runTask(std::move(start));
  ASSERT_TRUE(started.ok());
  EXPECT_FALSE(*started.value);
  auto stopped = runTask(mock.stop());
  ASSERT_TRUE(stopped.ok());
  EXPECT_TRUE(*stopped.value);
  auto polled = runTask(mock.getLiveData());
  ASSERT_TRUE(polled.ok());
  EXPECT_EQ(*polled.value, nullptr);
}
