#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class QTcpServer;
class QTcpSocket;

namespace oskro::firmware_server {
class SoftwareServerRequest;
class SoftwareServerResponse;
}  // namespace oskro::firmware_server

namespace oskro::test {

// A firmware server stand-in on 127.0.0.1: accepts connections, reads the client's
// length-prefixed frames (its own decoding, independent of the client's) and sends
// frames or raw bytes back to the latest client.
class FirmwareServerPeer : public QObject {
  Q_OBJECT

 public:
  explicit FirmwareServerPeer(QObject* parent = nullptr);
  ~FirmwareServerPeer() override;

  // Listens on a free loopback port.
  bool listen();
  quint16 port() const;

  int connectionCount() const { return connectionCount_; }
  bool hasClient() const;

  // Writes bytes unchanged to the latest client and hands them to the system at once.
  void sendRaw(const QByteArray& bytes);
  // Writes one frame: 4-byte little-endian length, then the payload.
  void sendFrame(const QByteArray& payload);
  void sendRequest(const firmware_server::SoftwareServerRequest& request);

  // Closes the connection to the latest client from the server's side.
  void closeClient();

  // Payloads received from the client, in order.
  const QList<QByteArray>& received() const { return received_; }
  // The received payload at `index` read as a response (false when it does not parse).
  bool receivedResponse(int index, firmware_server::SoftwareServerResponse& response) const;

 signals:
  void clientConnected();
  void frameReceived(const QByteArray& payload);
  void clientDisconnected();

 private:
  void onReadyRead();

  QTcpServer* server_;
  QPointer<QTcpSocket> client_;
  QByteArray buffer_;
  QList<QByteArray> received_;
  int connectionCount_ = 0;
};

// A loopback port that accepts nothing and refuses nothing: its listen queue is
// filled, so a further connection attempt hangs until the client gives up.
class StalledListener {
 public:
  StalledListener();
  ~StalledListener();
  StalledListener(const StalledListener&) = delete;
  StalledListener& operator=(const StalledListener&) = delete;

  bool isValid() const { return valid_; }
  quint16 port() const { return port_; }

 private:
  int listener_ = -1;
  QList<int> fillers_;
  quint16 port_ = 0;
  bool valid_ = false;
};

// A loopback port on which nothing listens (a connection is refused).
quint16 closedLoopbackPort();

}  // namespace oskro::test
