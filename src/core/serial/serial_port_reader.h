#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace oskro {

class SerialPort;

// Delivers the bytes arriving on an open serial port as chunks, on the event loop, through a
// socket notifier on the port's descriptor. A hang-up reads 0 bytes; the reader then probes the
// port, stops and reports the error instead of spinning on the readable descriptor.
class SerialPortReader : public QObject {
  Q_OBJECT

 public:
  explicit SerialPortReader(std::shared_ptr<SerialPort> port, QObject* parent = nullptr);
  ~SerialPortReader() override;

  // Starts (or resumes) reading the port's current descriptor; nothing when the port is closed.
  void start();
  // Stops reading; bytes not yet read stay with the system.
  void stop();
  bool isReading() const;

  static constexpr qint64 kReadSize = 16384;

 signals:
  void chunkReceived(const QByteArray& chunk);
  void errorOccurred(const QString& message);

 private:
  void onReadable();
  void fail(const QString& message);

  std::shared_ptr<SerialPort> port_;
  std::unique_ptr<QSocketNotifier> notifier_;
  int fd_ = -1;
};

}  // namespace oskro
