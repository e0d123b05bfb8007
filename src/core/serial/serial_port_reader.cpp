#include "core/serial/serial_port_reader.h"

#include <QPointer>
#include <QSocketNotifier>

#include "core/serial/serial_port.h"

namespace oskro {

SerialPortReader::SerialPortReader(std::shared_ptr<SerialPort> port, QObject* parent)
    : QObject(parent), port_(std::move(port)) {}

SerialPortReader::~SerialPortReader() = default;

void SerialPortReader::start() {
  if (!port_ || !port_->isOpen()) return;
  const int fd = port_->descriptor();
  if (notifier_ && fd_ == fd) {
    notifier_->setEnabled(true);
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  fd_ = fd;
  connect(notifier_.get(), &QSocketNotifier::activated, this, &SerialPortReader::onReadable);
}

void SerialPortReader::stop() {
  notifier_.reset();
  fd_ = -1;
}

bool SerialPortReader::isReading() const { return notifier_ && notifier_->isEnabled(); }

void SerialPortReader::fail(const QString& message) {
  stop();
  emit errorOccurred(message);
}

void SerialPortReader::onReadable() {
  if (!port_->isOpen() || port_->descriptor() != fd_) {
    // The port was closed or reopened under the reader: the descriptor is stale.
    stop();
    return;
  }
  QPointer<SerialPortReader> self(this);
  bool any = false;
  // Read what is waiting, one chunk per read, but never loop forever on a fast sender.
  for (int round = 0; round < 16; ++round) {
    QByteArray chunk(int(kReadSize), Qt::Uninitialized);
    const qint64 n = port_->readNonBlocking(chunk.data(), kReadSize);
    if (n < 0) {
      fail(port_->lastError());
      return;
    }
    if (n == 0) break;
    any = true;
    chunk.truncate(int(n));
    emit chunkReceived(chunk);
    if (!self || !notifier_ || !notifier_->isEnabled()) return;  // stopped by a listener
    if (n < kReadSize) break;
  }
  if (any) return;
  // Readable but nothing to read: the line hung up (or the wake-up was spurious).
  try {
    port_->probe();
  } catch (const std::exception& e) {
    fail(QString::fromUtf8(e.what()));
  }
}

}  // namespace oskro
