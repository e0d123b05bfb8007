#pragma once

#include "core/base/timing.h"
#include "core/network/le_frame_reader.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpSocket;

namespace oskro {

// The outcome of LeTcpClient::connect: empty error on success.
struct LeTcpConnectResult {
  QString error;
  bool ok() const { return error.isEmpty(); }
};

// TCP connection to the firmware server. Sends whole payloads as length-prefixed
// frames (see LeFrameReader) and publishes the payloads of the server's frames.
// It knows nothing of the messages inside. One client serves one connection: after
// close() it is not used again.
class LeTcpClient : public QObject {
  Q_OBJECT

 public:
  static constexpr quint16 kPort = 7214;
  static constexpr timing::Millis kConnectTimeLimit{5000};

  // `host` is the firmware server's host name, an installation setting. The port is
  // always kPort in the application; tests pass the port of a loopback peer.
  explicit LeTcpClient(QString host, quint16 port = kPort, QObject* parent = nullptr);
  ~LeTcpClient() override;

  // Connects when not connected; does nothing when connected. A refused connection,
  // an unknown host or no connection within 5 s gives an error and leaves the client
  // unconnected.
  QCoro::Task<LeTcpConnectResult> connect();

  // Writes one frame holding `payload` when connected; otherwise does nothing.
  void send(QByteArrayView payload);

  // Stops reading, closes the socket (giving pending bytes up to the connect time
  // limit to leave) and ends the frame stream. Errors while closing are ignored.
  QCoro::Task<> close();

  bool isConnected() const { return connected_; }
  bool framesClosed() const { return framesClosed_; }
  const QString& host() const { return host_; }
  quint16 port() const { return port_; }

 signals:
  // The frame stream: every received payload in order, errors of the connection, and
  // its end (only by close()).
  void frame(const QByteArray& payload);
  void frameError(const QString& error);
  void framesEnded();

 private:
  void onData();
  void onError(const QString& error);
  void onDone();
  void detachSocket();

  QString host_;
  quint16 port_;
  QPointer<QTcpSocket> socket_;
  bool connected_ = false;
  bool framesClosed_ = false;
  LeFrameReader reader_;
};

}  // namespace oskro
