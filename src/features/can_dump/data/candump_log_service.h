#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "features/can_dump/data/can_frame.h"

class QFile;

namespace oskro {

// Writes the ".candump" capture files of live CAN captures and lists the capture folder.
//
// Folder: the unit's documents folder + "/candump" (getCandumpPath). File name:
// "can-" + local "yyyy.MM.dd-HHmmss" + ".candump"; a session that begins within the same
// second as an existing file gets "-1", "-2", ... before ".candump", so an earlier capture is
// never emptied.
//
// One line per frame, nothing else:
//   time (six decimals) SP bus (decimal) SP identifier (upper-case hex, 8 digits when
//   extended, 3 when standard, longer values whole) ["#1" FD with bit-rate switch | "#0" FD
//   without] SP data (two upper-case hex digits per byte, none when empty) LF
// e.g. "12.345000 0 12A A1B2\n", "7.100000 1 00000ABC#1 00FF\n", "0.500000 0 7FF \n".
//
// Lines are buffered and reach the disk at least once a second (and whenever a good amount has
// gathered). A file that cannot be written or flushed ends the session: sessionFailed carries
// the reason, and nothing more is taken until the next beginSession.
class CandumpLogService : public QObject {
  Q_OBJECT

 public:
  static constexpr qsizetype kFlushBytes = 64 * 1024;

  explicit CandumpLogService(QObject* parent = nullptr);
  ~CandumpLogService() override;

  // Ends an open session, makes the capture folder and opens a new file. Throws (with the file
  // system's reason) when the folder cannot be made or the file cannot be opened; then no
  // session is open.
  QCoro::Task<> beginSession();
  // Appends the frame's line while a session is open; otherwise does nothing.
  void writeFrame(const CanFrame& frame);
  // Flushes and closes the open file; with none open only marks the service closed.
  QCoro::Task<> endSession();
  // The direct entries of the capture folder whose path ends in ".candump" in any letter case,
  // in the order the file system lists them; empty when the folder does not exist (it is not
  // made).
  QCoro::Task<QList<QFileInfo>> listCandumpFiles() const;

  bool isOpen() const { return bool(sink_); }
  bool isClosed() const { return closed_; }
  QString filePath() const;

  // "yyyy.MM.dd-HHmmss" of the current local time.
  static QString _ts();
  // The line of one frame, line feed included.
  static QByteArray formatLine(const CanFrame& frame);
  static void appendLine(QByteArray& out, const CanFrame& frame);
  static QString captureFolder();

 signals:
  void sessionFailed(const QString& reason);

 private:
  bool flushNow();
  void fail(const QString& reason);

  std::unique_ptr<QFile> sink_;
  bool closed_ = false;
  QByteArray pending_;
  QTimer flushTimer_;
};

}  // namespace oskro
