#include "core/network/le_tcp_client.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroSignal>
#include <QTcpSocket>

#include <memory>

#include "core/utils/signal_wait.h"

namespace oskro {

namespace {

struct DeleteLater {
  void operator()(QObject* object) const { object->deleteLater(); }
};
using SocketOwner = std::unique_ptr<QTcpSocket, DeleteLater>;

}  // namespace

LeTcpClient::LeTcpClient(QString host, quint16 port, QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port) {}

LeTcpClient::~LeTcpClient() {
  if (socket_) {
    // The client may be deleted by a listener of its frames, that is from inside the
    // socket's own signal: the socket goes later.
    socket_->disconnect(this);
    socket_->setParent(nullptr);
    socket_->abort();
    socket_->deleteLater();
  }
}

QCoro::Task<LeTcpConnectResult> LeTcpClient::connect() {
  if (connected_) co_return LeTcpConnectResult{};
  QPointer<LeTcpClient> self(this);
  // The attempt owns its socket until it succeeds: an awaited object must outlive the
  // wait, also when the client is deleted meanwhile.
  SocketOwner owned(new QTcpSocket);
  QTcpSocket* socket = owned.get();
  const qint64 deadline = timing::monotonicMs() + timing::scaledMs(kConnectTimeLimit);
  socket->connectToHost(host_, port_);
  while (socket->state() != QAbstractSocket::ConnectedState &&
         socket->state() != QAbstractSocket::UnconnectedState) {
    const qint64 remaining = deadline - timing::monotonicMs();
    if (remaining <= 0) break;
    const auto changed = co_await SignalWait(socket, &QAbstractSocket::stateChanged,
                                             std::chrono::milliseconds(remaining));
    if (!self) co_return LeTcpConnectResult{QStringLiteral("Connection closed")};
    if (!changed) break;
  }
  if (socket->state() != QAbstractSocket::ConnectedState) {
    QString error = socket->state() == QAbstractSocket::UnconnectedState
                        ? socket->errorString()
                        : QStringLiteral("Connection to %1:%2 timed out after %3 s")
                              .arg(host_)
                              .arg(port_)
                              .arg(kConnectTimeLimit.count() / 1000);
    socket->abort();
    co_return LeTcpConnectResult{error};
  }
  if (connected_) {
    // Another connect finished first: keep that connection.
    socket->abort();
    co_return LeTcpConnectResult{};
  }

  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  detachSocket();
  socket->setParent(this);
  socket_ = owned.release();
  connected_ = true;
  reader_.reset();
  QObject::connect(socket, &QTcpSocket::readyRead, this, &LeTcpClient::onData);
  QObject::connect(socket, &QAbstractSocket::errorOccurred, this,
                   [this](QAbstractSocket::SocketError error) {
                     // The server ending the connection is its end, not an error.
                     if (error == QAbstractSocket::RemoteHostClosedError) return;
                     onError(socket_ ? socket_->errorString() : QString());
                   });
  QObject::connect(socket, &QAbstractSocket::disconnected, this, &LeTcpClient::onDone);
  // Bytes that arrived with the connection are read now.
  if (socket->bytesAvailable() > 0) {
    QMetaObject::invokeMethod(this, &LeTcpClient::onData, Qt::QueuedConnection);
  }
  co_return LeTcpConnectResult{};
}

void LeTcpClient::send(QByteArrayView payload) {
  if (!connected_ || !socket_) return;
  socket_->write(encodeLeFrame(payload));
}

void LeTcpClient::onData() {
  if (!socket_) return;
  QPointer<LeTcpClient> self(this);
  const QByteArray chunk = socket_->readAll();
  auto result = reader_.feed(chunk);
  for (const QByteArray& payload : result.payloads) {
    if (framesClosed_) break;
    emit frame(payload);
    if (!self) return;  // a listener deleted the client
  }
  if (result.oversizedLength) {
    onError(QStringLiteral("Frame length %1 exceeds the limit of %2 bytes")
                .arg(*result.oversizedLength)
                .arg(LeFrameReader::kMaxPayloadLength));
    if (!self) return;
    if (socket_) {
      socket_->disconnect(this);
      socket_->abort();
    }
  }
}

void LeTcpClient::onError(const QString& error) {
  connected_ = false;
  if (!framesClosed_) emit frameError(error);
}

void LeTcpClient::onDone() { connected_ = false; }

void LeTcpClient::detachSocket() {
  if (!socket_) return;
  socket_->disconnect(this);
  socket_->abort();
  socket_->deleteLater();
  socket_ = nullptr;
}

QCoro::Task<> LeTcpClient::close() {
  QPointer<LeTcpClient> self(this);
  if (socket_) {
    // Owned here while it closes, so that deleting the client cannot end the wait early.
    SocketOwner socket(socket_.data());
    socket_ = nullptr;
    socket->disconnect(this);
    socket->setParent(nullptr);
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState) {
      co_await SignalWait(socket.get(), &QAbstractSocket::disconnected,
                          std::chrono::milliseconds(timing::scaledMs(kConnectTimeLimit)));
    }
    socket->abort();
    if (!self) co_return;
  }
  if (!framesClosed_) {
    framesClosed_ = true;
    emit framesEnded();
  }
}

}  // namespace oskro
