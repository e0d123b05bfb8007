/*
 * Runs the serial side of the diagnostic cable: lists ports through the enumerator, opens one with
 * fixed line settings, starts a reader whose chunks go through the frame parser, and writes framed
 * messages. open always closes first, so at most one port and one reader are held. Failures go
 * through setError, which keeps the text and emits lastErrorChanged. std::exception thrown from
 * the port layer becomes error text instead of leaving open or writeIsoTpFrame.
 */
#include "features/uds/data/iso_tp_adapter.h"

#include <QPointer>
#include <vector>

#include "core/serial/serial_port.h"
#include "core/serial/serial_port_enumerator.h"
#include "core/serial/serial_port_reader.h"

namespace oskro {

namespace {

const SerialLineSettings kCableLine{115200, 8, SerialParity::None, 1, SerialFlowControl::None};

}  // namespace

const QString IsoTpAdapter::kClosedPortText = QStringLiteral("Port zamknięty");

IsoTpAdapter::IsoTpAdapter(std::shared_ptr<SerialPortEnumerator> enumerator, QObject* parent)
    : QObject(parent),
      enumerator_(enumerator ? std::move(enumerator) : std::make_shared<LibSerialPortEnumerator>()) {}

IsoTpAdapter::~IsoTpAdapter() { close(); }

QStringList IsoTpAdapter::availablePorts(SerialPortEnumerator& enumerator) {
  QStringList names;
  try {
    for (const auto& info : enumerator.list()) names << info.name;
  } catch (const std::exception&) {
    // A throw drops any names gathered so far, giving an empty list rather than a partial one.
    return {};
  }
  return names;
}

QStringList IsoTpAdapter::availablePorts() const { return availablePorts(*enumerator_); }

void IsoTpAdapter::setError(const QString& text) {
  lastError_ = text;
  emit lastErrorChanged(text);
}

bool IsoTpAdapter::open(const QString& portName) {
  close();
  try {
    auto port = enumerator_->makePort(portName);
    if (!port || !port->openReadWrite()) {
      // A port that was made but not opened is still disposed.
      if (port) port->dispose();
      setError(QStringLiteral("Failed to open ") + portName);
      return false;
    }
    try {
      port->applySettings(kCableLine);
    } catch (...) {
      // port_ is not yet set here, so the outer handler's close would not reach this port;
      // disposing here is its only release.
      port->dispose();
      throw;
    }
    port_ = std::move(port);
    // Bytes left from an earlier port must not join the new stream.
    parser_.clear();
    reader_ = new SerialPortReader(port_, this);
    connect(reader_, &SerialPortReader::chunkReceived, this, &IsoTpAdapter::onReadyRead);
    // A cable pulled out hangs the line up: the reader stops and says so; the port stays held
    // until it is closed.
    connect(reader_, &SerialPortReader::errorOccurred, this, &IsoTpAdapter::setError);
    reader_->start();
    return true;
  } catch (const std::exception& e) {
    setError(QString::fromUtf8(e.what()));
    close();
    return false;
  }
}

void IsoTpAdapter::close() {
  if (reader_) {
    reader_->stop();
    // Disconnected first so nothing more from this reader reaches the adapter; deleteLater because
    // close may run inside a handler of the reader's own signal.
    reader_->disconnect(this);
    reader_->deleteLater();
    reader_ = nullptr;
  }
  if (port_) {
    // Each step is guarded separately so a throwing close still lets dispose run.
    try {
      if (port_->isOpen()) port_->close();
    } catch (...) {
    }
    try {
      port_->dispose();
    } catch (...) {
    }
    port_.reset();
  }
}

bool IsoTpAdapter::isOpen() const { return port_ && port_->isOpen(); }

std::optional<QString> IsoTpAdapter::portName() const {
  if (!port_) return std::nullopt;
  return port_->name();
}

bool IsoTpAdapter::writeIsoTpFrame(int target, const QByteArray& data) {
  if (!isOpen()) {
    setError(kClosedPortText);
    return false;
  }
  // The short form cannot carry an empty message (a receiver reads its checksum as the length),
  // and the long form's length byte ends at 255.
  if (data.isEmpty()) {
    setError(QStringLiteral("Empty message not sent"));
    return false;
  }
  if (data.size() > isotp::kMaxData) {
    setError(QStringLiteral("Message of %1 bytes not sent (at most %2 fit a frame)").arg(data.size()).arg(isotp::kMaxData));
    return false;
  }
  const QByteArray frame = isotp::buildUartFrame(target, data);
  try {
    // A negative count is the port's failure, reported with its own error text.
    if (port_->writeNonBlocking(frame.constData(), frame.size()) < 0) {
      setError(port_->lastError());
      return false;
    }
  } catch (const std::exception& e) {
    setError(QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

void IsoTpAdapter::onReadyRead(const QByteArray& chunk) {
  // Collected first and told afterwards: a listener may close the adapter, which must not
  // happen while the parser walks its buffer.
  std::vector<ParsedFrame> frames;
  QStringList errors;
  parser_.feed(
      chunk, [&](const ParsedFrame& frame) { frames.push_back(frame); },
      [&](const QString& text) { errors << text; });
  // The pointer goes null if a listener destroys the adapter, which ends both loops.
  QPointer<IsoTpAdapter> self(this);
  // All error texts of the chunk are reported before any of its frames.
  for (const auto& text : errors) {
    setError(text);
    if (!self) return;
  }
  for (const auto& frame : frames) {
    emit isoTpPacketReceived(frame);
    if (!self) return;
  }
}

}  // namespace oskro
