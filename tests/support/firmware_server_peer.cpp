/*
 * Serves a loopback TCP port for tests. Each new connection replaces the previous client, and
 * incoming bytes are cut into payloads with a 4-byte little-endian length prefix, which are stored
 * and signalled. Outgoing frames use the same prefix, and only the latest client is read from and
 * written to. StalledListener builds, with raw POSIX sockets, a port whose listen backlog is full.
 * closedLoopbackPort gives a port that a server has just released.
 */
#include "support/firmware_server_peer.h"

#include "core/utils/proto_encoding.h"
#include "firmware_server.pb.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace oskro::test {

FirmwareServerPeer::FirmwareServerPeer(QObject* parent)
    : QObject(parent), server_(new QTcpServer(this)) {
  // Drains every pending connection in one signal; when several are queued, only the last one
  // stays as client_.
  connect(server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      // Cutting the old socket's connections to this object keeps its late readyRead or
      // disconnected from mixing into the new client's buffer or signals.
      if (client_) client_->disconnect(this);
      client_ = socket;
      // Without this, bytes left from the previous client would be read as the start of the new
      // client's first frame.
      buffer_.clear();
      ++connectionCount_;
      // Turns off Nagle's algorithm so small frames go out at once instead of being held back to
      // join later writes.
      socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      connect(socket, &QTcpSocket::readyRead, this, &FirmwareServerPeer::onReadyRead);
      connect(socket, &QTcpSocket::disconnected, this, &FirmwareServerPeer::clientDisconnected);
      emit clientConnected();
    }
  });
}

FirmwareServerPeer::~FirmwareServerPeer() = default;

bool FirmwareServerPeer::listen() { return server_->listen(QHostAddress::LocalHost, 0); }

quint16 FirmwareServerPeer::port() const { return server_->serverPort(); }

bool FirmwareServerPeer::hasClient() const {
  return client_ && client_->state() == QAbstractSocket::ConnectedState;
}

void FirmwareServerPeer::sendRaw(const QByteArray& bytes) {
  if (!client_) return;
  client_->write(bytes);
  client_->flush();
}

void FirmwareServerPeer::sendFrame(const QByteArray& payload) {
  QByteArray frame(4, '\0');
  // Example: a 3-byte payload gets the prefix 03 00 00 00.
  qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), frame.data());
  sendRaw(frame + payload);
}

void FirmwareServerPeer::sendRequest(const firmware_server::SoftwareServerRequest& request) {
  sendFrame(proto::serialize(request));
}

void FirmwareServerPeer::closeClient() {
  if (client_) client_->disconnectFromHost();
}

bool FirmwareServerPeer::receivedResponse(int index,
                                          firmware_server::SoftwareServerResponse& response) const {
  // An index out of range gives false and leaves `response` untouched.
  if (index < 0 || index >= received_.size()) return false;
  return proto::parse(response, received_.at(index));
}

void FirmwareServerPeer::onReadyRead() {
  // sender() is the socket whose readyRead fired; it is null when this is called directly, and
  // then nothing is read.
  auto* socket = qobject_cast<QTcpSocket*>(sender());
  if (socket == nullptr) return;
  buffer_.append(socket->readAll());
  // Loops so that one read holding several frames yields them all; a partial frame stays in
  // buffer_ until the next readyRead.
  while (buffer_.size() >= 4) {
    const quint32 length = qFromLittleEndian<quint32>(buffer_.constData());
    // The sum is taken in 64 bits so a huge length read off the wire cannot overflow. Example: 10
    // buffered bytes with length 8 need 12, so this waits for 2 more.
    if (static_cast<quint64>(buffer_.size()) < 4ull + length) break;
    const QByteArray payload = buffer_.mid(4, length);
    buffer_.remove(0, 4 + static_cast<qsizetype>(length));
    received_.append(payload);
    emit frameReceived(payload);
  }
}

namespace {

// SOCK_CLOEXEC keeps the descriptor out of any child process the test starts.
int loopbackSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

sockaddr_in loopback(quint16 port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

StalledListener::StalledListener() {
  listener_ = loopbackSocket();
  if (listener_ < 0) return;
  sockaddr_in address = loopback(0);
  socklen_t size = sizeof address;
  // On any failure valid_ stays false; port_ is left 0 because it is set only after getsockname
  // succeeds.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_, 0) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return;
  }
  // getsockname reports the port the kernel picked for the bind to port 0.
  port_ = ntohs(address.sin_port);
  // Nothing accepts, so the queue fills: once a filler's connection no longer completes,
  // the next connection attempt will hang too.
  for (int i = 0; i < 8; ++i) {
    const int filler = loopbackSocket();
    if (filler < 0) return;
    fillers_.append(filler);
    ::fcntl(filler, F_SETFL, ::fcntl(filler, F_GETFL) | O_NONBLOCK);
    sockaddr_in target = loopback(port_);
    // A connect that succeeds at once means the queue still had room, so another filler is tried.
    // EINPROGRESS means this one is stuck, which makes the port stalled. After eight fillers with
    // no stall, valid_ stays false.
    if (::connect(filler, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 &&
        errno == EINPROGRESS) {
      valid_ = true;
      return;
    }
  }
}

StalledListener::~StalledListener() {
  for (int filler : fillers_) ::close(filler);
  if (listener_ >= 0) ::close(listener_);
}

quint16 closedLoopbackPort() {
  QTcpServer server;
  // Gives 0 when no server could listen; otherwise the port the kernel chose, closed again before
  // returning.
  if (!server.listen(QHostAddress::LocalHost, 0)) return 0;
  const quint16 port = server.serverPort();
  server.close();
  return port;
}

}  // namespace oskro::test
