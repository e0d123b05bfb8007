/*
 * Serves each loopback connection by buffering its bytes until a blank line ends the request head,
 * recording the request path, then acting on the mode current at that moment. Sockets are parented
 * to the peer, so destroying the peer destroys them and their buffers.
 */
#include "support/update_feed_peer.h"

#include <QTcpSocket>

namespace oskro::test {

UpdateFeedPeer::UpdateFeedPeer() {
  // Port 0 lets the system choose a free port, which host() reads back.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      socket->setParent(this);
      // A request may arrive over several reads, so each socket keeps its own buffer, freed when
      // the socket is destroyed.
      auto* received = new QByteArray;
      connect(socket, &QObject::destroyed, [received] { delete received; });
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
        received->append(socket->readAll());
        if (!received->contains("\r\n\r\n")) return;
        // The path is the second space-separated word, e.g. "GET /feed.xml HTTP/1.1" gives
        // "/feed.xml".
        const QByteArray path = received->split(' ').value(1);
        requests_ << path;
        emit requested(path);
        received->clear();
        // The mode is read per request, so setMode between requests affects the next one.
        switch (mode_) {
          case Mode::stall:
            return;
          case Mode::close:
            socket->disconnectFromHost();
            return;
          case Mode::answer:
            break;
        }
        // Content-Length plus Connection: close let the client know where the body ends.
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status_) + " Status\r\n";
        answer += "Content-Type: application/xml\r\nContent-Length: " + QByteArray::number(body_.size()) +
                  "\r\nConnection: close\r\n\r\n";
        answer += body_;
        socket->write(answer);
        socket->disconnectFromHost();
      });
    }
  });
}

QString UpdateFeedPeer::host() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

}  // namespace oskro::test
