/*
 * Exercises SerialDeviceDataSource against a simulated unit on a pseudo-terminal, once for each
 * framing the unit can use (COBS or length-prefixed). Each test builds a Link, which opens the
 * port, hands it to the data source and usually starts listening. Requests return tasks that
 * runTask drives to a result holding either a value or an error string. Each request pairs a
 * predicate that picks its answer with a mapper that turns that answer into the value. Signal
 * spies watch the response and raw-payload streams, and the unit's record of received bytes shows
 * exactly what went over the wire.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <termios.h>

#include "core/base/firmware_upload_flag.h"
#include "core/base/timing.h"
#include "core/serial/lib_serial_port.h"
#include "link/segment_answer.h"
#include "link/serial_device_data_source.h"
#include "support/simulated_unit.h"
#include "support/task_result.h"

namespace oskro {
namespace {

using test::runTask;
using test::SimulatedUnit;

// Builds a ping carrying seq; the unit echoes it back in the pong, which seqOf reads out, so a
// test can tell which request an answer belongs to.
cmd::Command ping(std::uint32_t seq) {
  cmd::Command c;
  c.mutable_ping()->set_seqno(seq);
  return c;
}

cmd::Command readSegment(std::uint32_t segment) {
  cmd::Command c;
  c.mutable_readconfiguration()->set_segment(segment);
  return c;
}

// The data goes into the protobuf bytes field through toStdString, which carries the size along,
// so zero bytes inside the blob are kept.
cmd::Command writeSegment(std::uint32_t segment, const QByteArray& data) {
  cmd::Command c;
  c.mutable_writeconfiguration()->set_segment(segment);
  c.mutable_writeconfiguration()->set_data(data.toStdString());
  return c;
}

cmd::Command eraseSegment(std::uint32_t segment) {
  cmd::Command c;
  c.mutable_eraseconfiguration()->set_segment(segment);
  return c;
}

// isPong is the usual predicate and seqOf the usual mapper; seqOf assumes the response really is a
// pong.
bool isPong(const cmd::Response& r) { return whichResp(r) == ResponseResp::pong; }
std::uint32_t seqOf(const cmd::Response& r) { return r.pong().seqno(); }

// Spaces in the hex strings below only group bytes; fromHex skips them.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A unit on a pseudo-terminal and a data source on the other side, set up the way the service
// registration does it: the port is opened with RTS/CTS first (as the connection holder does),
// then handed to the data source, whose disconnected flag is cleared before it starts listening.
struct Link {
  // The unit is built first in the initializer list, so its port exists before the data source
  // takes it; destruction runs in reverse, so the source goes before the port and the unit.
  explicit Link(SimulatedUnit::UsbIdentity identity, bool listen = true) : unit(identity) {
    port = unit.makePort();
    EXPECT_TRUE(port->openReadWrite());
    SerialLineSettings connectSettings;
    connectSettings.flowControl = SerialFlowControl::RtsCts;
    port->applySettings(connectSettings);
    source = std::make_unique<SerialDeviceDataSource>(port, unit.useCobs());
    source->resetConnectionState();
    // Passing listen=false leaves the source without a reader, for the test where only the health
    // check may notice a hang-up.
    if (listen) runTask(source->startListening());
  }

  SimulatedUnit unit;
  std::shared_ptr<LibSerialPort> port;
  std::unique_ptr<SerialDeviceDataSource> source;
};

class DataSource : public ::testing::TestWithParam<SimulatedUnit::UsbIdentity> {
 protected:
  // Lives as long as the test, so the scaled limits apply to every request and check made in it.
  timing::ScaleGuard fast{0.1};  // request limit 500 ms, health check 200 ms, stall limit 500 ms
};

// Runs every TEST_P once per framing; the name generator labels index 0 Cobs and index 1 Length,
// matching the order of the values.
INSTANTIATE_TEST_SUITE_P(BothFramings, DataSource,
                         ::testing::Values(SimulatedUnit::kCobsUnit, SimulatedUnit::kLengthUnit),
                         [](const auto& info) {
                           return std::string(info.index == 0 ? "Cobs" : "Length");
                         });

TEST_P(DataSource, ConfiguresTheLineWithoutFlowControlAndAnswersRequests) {
  Link link(GetParam());
  termios t{};
  ::tcgetattr(link.unit.slaveDescriptor(), &t);
  EXPECT_EQ(t.c_cflag & CRTSCTS, tcflag_t(0)) << "the data source switches RTS/CTS off";
  EXPECT_TRUE(link.source->isHealthCheckRunning());
  EXPECT_TRUE(link.source->isListening());

  QSignalSpy raw(link.source.get(), &SerialDeviceDataSource::rawPayloadReceived);
  // The predicate accepts the pong and the mapper turns it into the echoed sequence number, 7.
  const auto pong = runTask(link.source->request<std::uint32_t>(ping(7), isPong, seqOf));
  ASSERT_TRUE(pong.ok()) << pong.error.value_or("");
  EXPECT_EQ(*pong.value, 7u);
  ASSERT_EQ(raw.size(), 1);
  // The raw stream carries each good payload before it is parsed, one emission per frame.
  EXPECT_EQ(raw.at(0).at(0).toByteArray(), hex("22020807"));  // Response{pong{seqNo 7}}

  // What reached the unit is exactly the framed command.
  const QByteArray payload = hex("3A020807");
  // Link opened the port before handing it over, so no leading zeros precede the frame here,
  // unlike the case where the source opens a closed port itself.
  EXPECT_EQ(link.unit.receivedBytes(), link.unit.frameFor(payload));
}

TEST_P(DataSource, StorageSegmentsRoundTripThroughTheUnit) {
  timing::ScaleGuard slower(0.5);  // 40 kB frames through a pty in a debug build
  Link link(GetParam());
  auto& source = *link.source;
  const QByteArray blob = QByteArray(40000, '\x5A') + hex("00 8A 01 FF 00");  // large, with zeros
  // Maps both write and erase answers to their result code; any other case gives -1, which matches
  // no expected value.
  auto result = [](const cmd::Response& r) {
    switch (whichResp(r)) {
      case ResponseResp::writeConfiguration: return int(r.writeconfiguration().result());
      case ResponseResp::eraseConfiguration: return int(r.eraseconfiguration().result());
      default: return -1;
    }
  };
  // Builds a predicate that accepts answers of case c that isSegmentAnswer ties to segment s.
  auto answers = [](ResponseResp c, std::uint32_t s) {
    return [c, s](const cmd::Response& r) { return isSegmentAnswer(r, c, s); };
  };

  // Only the first write is refused with flashWriteError, so the identical write sent next
  // succeeds and stores the blob.
  link.unit.refuseWrites(1);
  auto refused = runTask(source.request<int>(writeSegment(4, blob), answers(ResponseResp::writeConfiguration, 4), result));
  ASSERT_TRUE(refused.ok()) << refused.error.value_or("");
  EXPECT_EQ(*refused.value, int(cmd::flashWriteError));

  auto written = runTask(source.request<int>(writeSegment(4, blob), answers(ResponseResp::writeConfiguration, 4), result));
  ASSERT_TRUE(written.ok()) << written.error.value_or("");
  EXPECT_EQ(*written.value, int(cmd::ok));
  EXPECT_EQ(link.unit.segment(4), blob);

  auto read = runTask(source.request<QByteArray>(
      readSegment(4), answers(ResponseResp::readConfiguration, 4),
      [](const cmd::Response& r) { return QByteArray::fromStdString(r.readconfiguration().data()); }));
  ASSERT_TRUE(read.ok()) << read.error.value_or("");
  EXPECT_EQ(*read.value, blob) << "configuration bytes that look like a candump key stay intact";

  auto erased = runTask(source.request<int>(eraseSegment(4), answers(ResponseResp::eraseConfiguration, 4), result));
  ASSERT_TRUE(erased.ok());
  EXPECT_EQ(*erased.value, int(cmd::ok));
  // An erased segment reads back empty on the unit.
  EXPECT_TRUE(link.unit.segment(4).isEmpty());
}

TEST_P(DataSource, SegmentAnswersMustNameTheRequestedSegmentWhenTheyNameOne) {
  Link link(GetParam());
  auto data = [](const cmd::Response& r) { return QByteArray::fromStdString(r.readconfiguration().data()); };
  auto forSegment = [](std::uint32_t s) {
    return [s](const cmd::Response& r) { return isSegmentAnswer(r, ResponseResp::readConfiguration, s); };
  };
  link.unit.setSegment(0, "config");

  link.unit.setAnswerSegment(6);  // an answer for another segment does not complete the read
  auto wrong = runTask(link.source->request<QByteArray>(readSegment(0), forSegment(0), data));
  ASSERT_TRUE(wrong.error);
  // Nothing completes the read, so it fails with the request timeout message once the scaled limit
  // runs out.
  EXPECT_EQ(*wrong.error, "Timeout for Command");

  link.unit.setAnswerSegment(std::nullopt);
  link.unit.setOmitSegment(true);  // an answer without segment still matches
  auto bare = runTask(link.source->request<QByteArray>(readSegment(0), forSegment(0), data));
  ASSERT_TRUE(bare.ok()) << bare.error.value_or("");
  EXPECT_EQ(*bare.value, "config");
}

TEST_P(DataSource, TimeoutOtherCasesAndLateAnswers) {
  Link link(GetParam());
  auto& source = *link.source;
  QSignalSpy responses(&source, &SerialDeviceDataSource::responseReceived);

  // Silent unit; meanwhile a Response of another case arrives: the request still times out.
  link.unit.setSilent(true);
  // The request is issued here; runTask below only waits for its outcome, so the response sent in
  // between arrives while the request is pending.
  auto pending = source.request<std::uint32_t>(ping(1), isPong, seqOf);
  cmd::Response other;
  other.set_result(cmd::ok);
  link.unit.sendResponse(other);
  const auto timedOut = runTask(std::move(pending));
  ASSERT_TRUE(timedOut.error);
  EXPECT_EQ(*timedOut.error, "Timeout for Command");
  // The other-case response was still published once on the response stream, although isPong
  // rejected it.
  EXPECT_EQ(responses.size(), 1);
  EXPECT_EQ(source.waitingRequestCount(), 0) << "a timed-out request stops listening";

  // A late answer is still published to the stream's listeners, but completes nothing.
  cmd::Response late;
  late.mutable_pong()->set_seqno(1);
  link.unit.sendResponse(late);
  // Returns when responseReceived fires again for the late pong, within 2 s.
  ASSERT_TRUE(responses.wait(2000));
  // A late answer is not treated as a fault of the link.
  EXPECT_FALSE(source.isDisconnected());

  // An answer that comes late but within the limit completes the request.
  link.unit.setSilent(false);
  link.unit.setAnswerDelay(std::chrono::milliseconds(1000));  // 100 ms scaled, limit 500 ms
  const auto slow = runTask(source.request<std::uint32_t>(ping(2), isPong, seqOf));
  ASSERT_TRUE(slow.ok()) << slow.error.value_or("");
  EXPECT_EQ(*slow.value, 2u);
}

TEST_P(DataSource, RequestsWaitingForTheSameCaseShareTheFirstAnswer) {
  Link link(GetParam());
  auto& source = *link.source;
  // The delay keeps both requests pending long enough for the count check below.
  link.unit.setAnswerDelay(std::chrono::milliseconds(1000));
  auto first = source.request<std::uint32_t>(ping(10), isPong, seqOf);
  auto second = source.request<std::uint32_t>(ping(11), isPong, seqOf);
  // Both waiters are registered before either task is run.
  EXPECT_EQ(source.waitingRequestCount(), 2);
  const auto r2 = runTask(std::move(second));
  const auto r1 = runTask(std::move(first));
  ASSERT_TRUE(r1.ok() && r2.ok());
  EXPECT_EQ(*r1.value, 10u);
  // Both values are 10: the first pong satisfied both waiting predicates, so the answer to ping 11
  // completed nothing. Awaiting the second task first does not change this.
  EXPECT_EQ(*r2.value, 10u);
}

TEST_P(DataSource, PredicateAndMapperErrorsFailTheRequest) {
  Link link(GetParam());
  // An exception thrown by the predicate or the mapper fails the request with the exception's
  // what() text as its error.
  auto throwing = [](const cmd::Response&) -> bool { throw std::runtime_error("bad predicate"); };
  const auto p = runTask(link.source->request<int>(ping(1), throwing, [](const cmd::Response&) { return 0; }));
  ASSERT_TRUE(p.error);
  EXPECT_EQ(*p.error, "bad predicate");
  const auto m = runTask(link.source->request<int>(ping(2), isPong, [](const cmd::Response&) -> int {
    throw std::runtime_error("bad mapper");
  }));
  ASSERT_TRUE(m.error);
  EXPECT_EQ(*m.error, "bad mapper");
}

TEST_P(DataSource, DamagedInputIsDroppedSilentlyAndGoodFramesStillArrive) {
  Link link(GetParam());
  QSignalSpy responses(link.source.get(), &SerialDeviceDataSource::responseReceived);
  QSignalSpy raw(link.source.get(), &SerialDeviceDataSource::rawPayloadReceived);
  cmd::Response pong;
  pong.mutable_pong()->set_seqno(5);

  // Between two good pongs go a corrupt frame, a valid frame whose payload is not a Response, and,
  // in COBS framing only, 300 garbage bytes and a lone delimiter.
  link.unit.sendResponse(pong);
  link.unit.sendCorruptFrame();
  link.unit.sendPayload(hex("0A"));  // truncated: no Response
  if (link.unit.useCobs()) link.unit.sendGarbage(300);
  if (link.unit.useCobs()) link.unit.sendRaw(hex("00"));
  link.unit.sendResponse(pong);
  EXPECT_TRUE(QTest::qWaitFor([&] { return responses.size() >= 2; }, 5000));
  EXPECT_EQ(responses.size(), 2);
  // Damaged input reaches neither stream: the raw stream counts the same two pongs as the response
  // stream.
  EXPECT_EQ(raw.size(), 2);
  // Nor does damaged input count as a disconnect.
  EXPECT_FALSE(link.source->isDisconnected());
}

TEST_P(DataSource, CandumpLengthRepairOnTheWire) {
  Link link(GetParam());
  QSignalSpy responses(link.source.get(), &SerialDeviceDataSource::responseReceived);
  QSignalSpy raw(link.source.get(), &SerialDeviceDataSource::rawPayloadReceived);
  // candump declares 6 bytes, 4 follow: CandumpResp{canId 1, timestamp 2}.
  link.unit.sendPayload(hex("8A01 06 0801 1002"));
  ASSERT_TRUE(responses.wait(2000));
  const auto response = qvariant_cast<cmd::Response>(responses.at(0).at(0));
  EXPECT_EQ(whichResp(response), ResponseResp::candump);
  EXPECT_EQ(response.candump().timestamp(), 2u);
  // The raw stream reports the payload after the repair, with the declared length rewritten to the
  // four bytes that follow.
  EXPECT_EQ(raw.at(0).at(0).toByteArray(), hex("8A01 04 0801 1002"));
}

TEST_P(DataSource, DisconnectedSourceRefusesRequestsWithoutWriting) {
  Link link(GetParam());
  // Besides setting the flag, markDisconnected closes the port.
  link.source->markDisconnected();
  EXPECT_FALSE(link.port->isOpen());
  const auto r = runTask(link.source->request<std::uint32_t>(ping(1), isPong, seqOf));
  ASSERT_TRUE(r.error);
  EXPECT_EQ(*r.error, "Device disconnected");
  // The refusal comes before any write, so the unit received nothing.
  EXPECT_TRUE(link.unit.receivedBytes().isEmpty());
}

// While the loader uploads firmware, the unit would take any request for a step and answer it with
// a bare result the upload counts as that step's acknowledgement.
TEST_P(DataSource, RequestsAreRefusedWithoutWritingWhileAFirmwareUploadRuns) {
  Link link(GetParam());
  // The flag is cleared right after the request and before any ASSERT, because a failing ASSERT
  // returns early and would leave it set for the tests that follow.
  setFirmwareUploadRunning(true);
  const auto refused = runTask(link.source->request<std::uint32_t>(ping(1), isPong, seqOf));
  setFirmwareUploadRunning(false);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(*refused.error, "Firmware update in progress");
  EXPECT_TRUE(link.unit.receivedBytes().isEmpty());
  // Once the flag is cleared, requests are written and answered again.
  const auto answered = runTask(link.source->request<std::uint32_t>(ping(2), isPong, seqOf));
  ASSERT_TRUE(answered.ok()) << answered.error.value_or("");
  EXPECT_EQ(*answered.value, 2u);
}

TEST_P(DataSource, SendOnAPortClosedUnderneathMarksDisconnectedAndWritesNothing) {
  Link link(GetParam());
  // The port is closed behind the source's back, not through markDisconnected.
  link.port->close();
  link.source->send(ping(3));
  // Checked before the event loop runs, so send itself marks the source disconnected.
  EXPECT_TRUE(link.source->isDisconnected());
  // Spins the loop a few times so any queued write would have had the chance to reach the unit.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(link.unit.receivedBytes().isEmpty());
}

TEST_P(DataSource, OpeningAClosedPortSendsTenZerosOnlyInCobsFraming) {
  SimulatedUnit unit(GetParam());
  auto port = unit.makePort();
  SerialDeviceDataSource source(port, unit.useCobs());
  EXPECT_FALSE(source.isHealthCheckRunning());  // the port was not open at construction
  // startListening opens the closed port itself.
  runTask(source.startListening());
  ASSERT_TRUE(port->isOpen());
  const auto r = runTask(source.request<std::uint32_t>(ping(4), isPong, seqOf));
  ASSERT_TRUE(r.ok()) << r.error.value_or("");
  const QByteArray frame = unit.frameFor(hex("3A020804"));
  // After opening the port, COBS framing puts ten zero bytes ahead of the first frame; length
  // framing sends the frame alone.
  const QByteArray expected = unit.useCobs() ? QByteArray(10, '\0') + frame : frame;
  EXPECT_EQ(unit.receivedBytes(), expected);
}

TEST_P(DataSource, HangUpDuringAWriteDisconnects) {
  Link link(GetParam());
  auto& source = *link.source;
  // The unit hangs up after taking 1000 bytes of the roughly 60 kB frame, so the write fails
  // midway.
  link.unit.hangUpAfterReceiving(1000);
  // The predicate accepts anything, so only the failed write can make this request end in an
  // error.
  const auto r = runTask(source.request<int>(writeSegment(3, QByteArray(60000, '\x33')),
                                             [](const cmd::Response&) { return true; },
                                             [](const cmd::Response&) { return 0; }));
  ASSERT_TRUE(r.error);
  EXPECT_TRUE(source.isDisconnected());
  // The health check stops after the disconnect, but not necessarily at once, hence the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !source.isHealthCheckRunning(); }, 5000));
  const auto after = runTask(source.request<std::uint32_t>(ping(1), isPong, seqOf));
  ASSERT_TRUE(after.error);
  EXPECT_EQ(*after.error, "Device disconnected");
}

TEST_P(DataSource, HealthCheckAloneDetectsAVanishedPort) {
  Link link(GetParam(), /*listen=*/false);  // no reader that could notice the hang-up first
  link.unit.hangUp();
  EXPECT_TRUE(QTest::qWaitFor([&] { return link.source->isDisconnected(); }, 5000));
  EXPECT_FALSE(link.port->isOpen());
  EXPECT_FALSE(link.source->isHealthCheckRunning());
  EXPECT_FALSE(link.port->isDisposed());  // closed, handle kept
}

TEST_P(DataSource, AUnitThatStopsReadingCannotBlockTheEventLoop) {
  Link link(GetParam());
  link.unit.setReading(false);
  // The command built from 65,000 bytes stays under the 65,535-byte payload limit, so each one can
  // be framed and the writes really queue up.
  QByteArray big(65000, '\x44');
  cmd::Command c = writeSegment(5, big);
  bool tick = false;
  // A zero-delay timer that can only fire if the loop keeps turning while the writes are stuck.
  QTimer::singleShot(0, [&] { tick = true; });
  link.source->send(c);
  link.source->send(c);
  link.source->send(c);
  // The writes back up; the event loop keeps running and the pump gives up after the stall
  // limit (100 ms scaled) with a "serial" failure, which disconnects the source.
  EXPECT_TRUE(QTest::qWaitFor([&] { return link.source->isDisconnected(); }, 10000));
  // The timer fired, so the loop was never blocked by the backed-up writes.
  EXPECT_TRUE(tick);
}

TEST_P(DataSource, DisposeClosesStreamsFailsWaitersAndFreesThePort) {
  Link link(GetParam());
  auto& source = *link.source;
  // A silent unit keeps the request pending until dispose.
  link.unit.setSilent(true);
  QSignalSpy responseClosed(&source, &SerialDeviceDataSource::responseStreamClosed);
  QSignalSpy rawClosed(&source, &SerialDeviceDataSource::rawPayloadStreamClosed);
  auto waiting = source.request<std::uint32_t>(ping(1), isPong, seqOf);
  runTask(source.dispose());
  // Each stream reports its closing exactly once.
  EXPECT_EQ(responseClosed.size(), 1);
  EXPECT_EQ(rawClosed.size(), 1);
  EXPECT_FALSE(source.isHealthCheckRunning());
  EXPECT_FALSE(source.isListening());
  EXPECT_TRUE(source.isReleased());
  // Dispose frees the port, whereas a plain disconnect only closes it and keeps the handle.
  EXPECT_TRUE(link.port->isDisposed());
  const auto r = runTask(std::move(waiting));
  ASSERT_TRUE(r.error);
  // The pending request fails with the disconnected error instead of running into the timeout.
  EXPECT_EQ(*r.error, "Device disconnected");
  source.markDisconnected();  // a second release does nothing
  runTask(source.dispose());
  // The repeated dispose emits no second closing signal.
  EXPECT_EQ(responseClosed.size(), 1);
}

// Each case name states what it exercises: the length after a candump key is rewritten only for a
// key found among top-level fields, and the new length keeps the byte width of the old one so
// nothing after it shifts. Keys inside other fields' data, keys with no length after them, and
// anything behind a truncated earlier field stay as they are.
TEST(SerialDeviceDataSource, CandumpLengthRepairTouchesOnlyATopLevelField17) {
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"declared 5, 3 present", "8A0105 AABBCC", "8A0103 AABBCC"},
      {"length fits", "8A0103 AABBCC", "8A0103 AABBCC"},
      {"no candump key", "2202 0807", "2202 0807"},
      {"after version", "0801 8A0109 AA", "0801 8A0101 AA"},
      {"two-byte length keeps its width", "8A01 8101 AABB", "8A01 8200 AABB"},
      {"inside readConfiguration data", "BA0909 1A07 8A0160 01020304", "BA0909 1A07 8A0160 01020304"},
      {"inside a pong's varint", "2203 08 8A01", "2203 08 8A01"},
      {"key at the very end", "8A01", "8A01"},
      {"truncated other field first", "BA09FF 8A0105", "BA09FF 8A0105"},
  };
  for (const Case& c : cases) {
    QByteArray payload = hex(c.in);
    // Rewrites the payload in place; the case's name is printed when the hex output differs.
    SerialDeviceDataSource::fixEmbeddedCandumpLength(payload);
    EXPECT_EQ(payload.toHex(), hex(c.out).toHex()) << c.name;
  }
}

}  // namespace
}  // namespace oskro
