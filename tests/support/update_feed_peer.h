#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace oskro::test {

// A loopback HTTP server standing in for the update host: every request gets the chosen
// status and body, or no answer at all, or a closed connection.
class UpdateFeedPeer : public QObject {
  Q_OBJECT
 public:
  enum class Mode { answer, stall, close };

  UpdateFeedPeer();
  // "http://127.0.0.1:<port>", the update host as an installation names it.
  QString host() const;
  void serve(int status, QByteArray body) {
    mode_ = Mode::answer;
    status_ = status;
    body_ = std::move(body);
  }
  void setMode(Mode mode) { mode_ = mode; }
  // Paths requested, in order.
  const QList<QByteArray>& requests() const { return requests_; }

 signals:
  void requested(const QByteArray& path);

 private:
  QTcpServer server_;
  Mode mode_ = Mode::answer;
  int status_ = 404;
  QByteArray body_;
  QList<QByteArray> requests_;
};

}  // namespace oskro::test
