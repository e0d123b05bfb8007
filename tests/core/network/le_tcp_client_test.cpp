/*
 * Tests LeTcpClient against a FirmwareServerPeer listening on loopback: connect() is a task whose
 * result carries ok() and the error text, send() writes a framed payload, and each incoming frame
 * is emitted as frame. A length above the limit emits frameError and drops the connection, and a
 * server close drops it quietly; close() emits framesEnded and sets framesClosed, which neither of
 * those two endings does. The peer unframes what it receives, so received() holds the payloads
 * that were sent.
 */
#include "core/base/timing.h"
#include "core/network/le_tcp_client.h"
#include "core/utils/message_builders.h"
#include "core/utils/proto_encoding.h"
#include "firmware_server.pb.h"
#include "support/firmware_server_peer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

namespace oskro {
namespace {

using firmware_server::SoftwareServerRequest;
using firmware_server::SoftwareServerResponse;
using test::FirmwareServerPeer;
using test::waitUntil;

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

class LeTcpClientTest : public ::testing::Test {
 protected:
  // Each test starts with the peer listening, so port() names a live port.
  void SetUp() override { ASSERT_TRUE(peer.listen()); }

  // A client connected to the peer, with the peer's side of the connection up.
  void connectClient(LeTcpClient& client) {
    // The spy exists before connecting, so a clientConnected raised during waitFor is counted;
    // count() covers that case and wait() covers one that comes later.
    QSignalSpy accepted(&peer, &FirmwareServerPeer::clientConnected);
    const auto result = QCoro::waitFor(client.connect());
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(accepted.count() > 0 || accepted.wait(5000));
  }

  QString host = QStringLiteral("127.0.0.1");
  FirmwareServerPeer peer;
};

TEST_F(LeTcpClientTest, ExchangesMessagesInFrames) {
  LeTcpClient client(host, peer.port());
  connectClient(client);

  // The application speaks first: its unit's identity.
  client.send(proto::serialize(proto::makeSoftwareServerResponse(
      {.getSerialNumber = proto::makeGetSerialNumberResp(
           {.deviceMode = firmware_server::GetSerialNumberResp::ApplicationMode,
            .serialNo = QStringLiteral("Z1")})})));
  // received() fills only as the event loop runs, so the wait polls until the one response is
  // there before it is parsed.
  ASSERT_TRUE(waitUntil([&] { return peer.received().size() == 1; }));
  SoftwareServerResponse response;
  ASSERT_TRUE(peer.receivedResponse(0, response));
  EXPECT_EQ(response.response_case(), SoftwareServerResponse::kGetSerialNumber);
  EXPECT_EQ(response.getserialnumber().serialno(), "Z1");

  // The spy must exist before the peer sends, since frame emissions are counted only from then on.
  QSignalSpy frames(&client, &LeTcpClient::frame);
  SoftwareServerRequest request;
  request.mutable_getfirmwareversion()->add_firmwareversions()->set_version("2.0");
  peer.sendRequest(request);
  ASSERT_TRUE(frames.wait(5000));
  const auto got = proto::parseAs<SoftwareServerRequest>(frames.at(0).at(0).toByteArray());
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->getfirmwareversion().firmwareversions_size(), 1);
  EXPECT_EQ(got->getfirmwareversion().firmwareversions(0).version(), "2.0");
}

TEST_F(LeTcpClientTest, ReassemblesSplitAndMergedFrames) {
  LeTcpClient client(host, peer.port());
  connectClient(client);
  QSignalSpy frames(&client, &LeTcpClient::frame);
  QSignalSpy errors(&client, &LeTcpClient::frameError);

  // The four frames take 7, 4, 6 and 5 bytes, 22 in all.
  const QByteArray stream = hex("03 00 00 00 61 62 63") + hex("00 00 00 00") +
                            hex("02 00 00 00 64 65") + hex("01 00 00 00 66");
  // Byte by byte first, then the rest as one write with two whole frames and a partial one.
  for (int i = 0; i < 7; ++i) peer.sendRaw(stream.mid(i, 1));
  // Bytes 7 to 18 hold the empty frame, the de frame and the first two header bytes of the f
  // frame, which the reader keeps until the three bytes of the last write.
  peer.sendRaw(stream.mid(7, 4 + 6 + 2));
  peer.sendRaw(stream.mid(19));
  ASSERT_TRUE(waitUntil([&] { return frames.size() == 4; }));
  EXPECT_EQ(frames.at(0).at(0).toByteArray(), QByteArray("abc"));
  EXPECT_EQ(frames.at(1).at(0).toByteArray(), QByteArray());
  EXPECT_EQ(frames.at(2).at(0).toByteArray(), QByteArray("de"));
  EXPECT_EQ(frames.at(3).at(0).toByteArray(), QByteArray("f"));
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(LeTcpClientTest, OversizedLengthClosesTheConnectionWithAnError) {
  LeTcpClient client(host, peer.port());
  connectClient(client);
  QSignalSpy frames(&client, &LeTcpClient::frame);
  QSignalSpy errors(&client, &LeTcpClient::frameError);
  QSignalSpy gone(&peer, &FirmwareServerPeer::clientDisconnected);

  // ff ff ff ff is 4294967295, far above the 67108864-byte limit; the 00 01 02 after it is never
  // read as a frame.
  peer.sendRaw(hex("01 00 00 00 aa ff ff ff ff 00 01 02"));
  ASSERT_TRUE(errors.wait(5000));
  EXPECT_EQ(frames.size(), 1);  // the good frame before it still arrives
  EXPECT_EQ(errors.at(0).at(0).toString(),
            QStringLiteral("Frame length 4294967295 exceeds the limit of 67108864 bytes"));
  EXPECT_FALSE(client.isConnected());
  EXPECT_TRUE(gone.count() > 0 || gone.wait(5000));

  // Nothing is sent on a dropped connection.
  client.send(QByteArray("x"));
  EXPECT_TRUE(peer.received().isEmpty());
  // Dropping the connection on a frame error does not close the frames, unlike close().
  EXPECT_FALSE(client.framesClosed());
}

TEST_F(LeTcpClientTest, ServerClosingEndsTheConnectionButNotTheFrames) {
  LeTcpClient client(host, peer.port());
  connectClient(client);
  QSignalSpy errors(&client, &LeTcpClient::frameError);
  QSignalSpy ended(&client, &LeTcpClient::framesEnded);

  peer.sendFrame(QByteArray("last"));
  // The spy starts before waitUntil spins the event loop, and the client reads the frame only
  // then, so it is still counted.
  QSignalSpy frames(&client, &LeTcpClient::frame);
  peer.closeClient();
  ASSERT_TRUE(waitUntil([&] { return !client.isConnected(); }));
  EXPECT_EQ(frames.size(), 1);
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_TRUE(ended.isEmpty());
  // A close from the server is neither an error nor an end of the frames.
  EXPECT_FALSE(client.framesClosed());
  client.send(QByteArray("ignored"));  // writes nothing, raises nothing
}

// A send before connect is dropped rather than held, so the first payload the peer gets is late.
TEST_F(LeTcpClientTest, SendBeforeConnectWritesNothing) {
  LeTcpClient client(host, peer.port());
  client.send(QByteArray("early"));
  connectClient(client);
  client.send(QByteArray("late"));
  ASSERT_TRUE(waitUntil([&] { return !peer.received().isEmpty(); }));
  EXPECT_EQ(peer.received().first(), QByteArray("late"));
}

// A connect on a connected client succeeds without opening another connection, as connectionCount
// shows.
TEST_F(LeTcpClientTest, SecondConnectOpensNoSecondConnection) {
  LeTcpClient client(host, peer.port());
  connectClient(client);
  const auto again = QCoro::waitFor(client.connect());
  EXPECT_TRUE(again.ok());
  client.send(QByteArray("one"));
  ASSERT_TRUE(waitUntil([&] { return peer.received().size() == 1; }));
  EXPECT_EQ(peer.connectionCount(), 1);
}

TEST_F(LeTcpClientTest, CloseDeliversPendingBytesAndEndsTheFramesOnce) {
  LeTcpClient client(host, peer.port());
  connectClient(client);
  QSignalSpy ended(&client, &LeTcpClient::framesEnded);
  QSignalSpy frames(&client, &LeTcpClient::frame);

  // close does not discard the 100000 bytes still being written: they reach the peer whole, as one
  // payload.
  client.send(QByteArray(100000, 'q'));
  QCoro::waitFor(client.close());
  EXPECT_EQ(ended.size(), 1);
  EXPECT_TRUE(client.framesClosed());
  ASSERT_TRUE(waitUntil([&] { return peer.received().size() == 1; }));
  EXPECT_EQ(peer.received().first().size(), 100000);

  // A second close emits no second framesEnded; frames stays empty throughout, as the peer sends
  // nothing.
  QCoro::waitFor(client.close());
  EXPECT_EQ(ended.size(), 1);
  client.send(QByteArray("after close"));
  EXPECT_TRUE(frames.isEmpty());
}

TEST_F(LeTcpClientTest, ListenerMayDeleteTheClientOnAFrame) {
  // The client is on the heap so the handler can delete it, and the QPointer turns null at that
  // deletion; with two frames in one chunk, seen staying at 1 shows that no frame is delivered
  // once the client is gone.
  auto* client = new LeTcpClient(host, peer.port());
  connectClient(*client);
  QPointer<LeTcpClient> alive(client);
  int seen = 0;
  QObject::connect(client, &LeTcpClient::frame, [&](const QByteArray&) {
    ++seen;
    delete client;
  });
  peer.sendRaw(hex("01 00 00 00 aa 01 00 00 00 bb"));  // two frames in one chunk
  ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
  EXPECT_EQ(seen, 1);
}

TEST(LeTcpClientConnect, ClientDeletedWhileConnectingEndsTheAttempt) {
  // StalledListener leaves connection attempts unanswered once its listen queue is full; where the
  // queue cannot be filled, the test is skipped.
  test::StalledListener stalled;
  if (!stalled.isValid()) GTEST_SKIP() << "the loopback listen queue did not fill";
  timing::ScaleGuard fast(0.02);
  auto* client = new LeTcpClient(QStringLiteral("127.0.0.1"), stalled.port());
  auto attempt = client->connect();
  // Deleting the client while connect() is pending must still let the attempt finish, and with a
  // failure.
  delete client;
  const auto result = QCoro::waitFor(std::move(attempt));
  EXPECT_FALSE(result.ok());
}

TEST(LeTcpClientConnect, RefusedConnectionFailsWithTheSocketsText) {
  // closedLoopbackPort gives 0 when it finds no port, so the test stops there.
  const quint16 port = test::closedLoopbackPort();
  ASSERT_NE(port, 0);
  LeTcpClient client(QStringLiteral("127.0.0.1"), port);
  const auto result = QCoro::waitFor(client.connect());
  // The error is the socket's own text, unchanged.
  EXPECT_EQ(result.error, QStringLiteral("Connection refused"));
  EXPECT_FALSE(client.isConnected());
}

TEST(LeTcpClientConnect, GivesUpAfterTheConnectTimeLimit) {
  test::StalledListener stalled;
  if (!stalled.isValid()) GTEST_SKIP() << "the loopback listen queue did not fill";
  timing::ScaleGuard fast(0.02);  // 5 s become 100 ms
  LeTcpClient client(QStringLiteral("127.0.0.1"), stalled.port());
  QElapsedTimer elapsed;
  elapsed.start();
  const auto result = QCoro::waitFor(client.connect());
  // The message names the unscaled 5 s limit, while the wait itself lasts about 100 ms; the bounds
  // of 90 and 4000 ms leave slack for late timers and still stay below the full 5000.
  EXPECT_EQ(result.error,
            QStringLiteral("Connection to 127.0.0.1:%1 timed out after 5 s").arg(stalled.port()));
  EXPECT_FALSE(client.isConnected());
  EXPECT_GE(elapsed.elapsed(), 90);
  EXPECT_LT(elapsed.elapsed(), 4000);
}

TEST(LeTcpClientConnect, UsesTheFirmwareServerPort) {
  // Given only a host, the client takes port 7214; no connect is made here.
  LeTcpClient client(QStringLiteral("fw.example.invalid"));
  EXPECT_EQ(client.port(), 7214);
  EXPECT_EQ(LeTcpClient::kConnectTimeLimit, std::chrono::milliseconds(5000));
}

}  // namespace
}  // namespace oskro
