#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "features/uds/data/iso_tp_frames.h"

namespace oskro {

class SerialPort;
class SerialPortEnumerator;
class SerialPortReader;

// The direct diagnostic cable: a USB serial adapter on the transmission module that does the
// ISO-TP segmentation itself. We exchange whole UDS messages with it, one per frame, at 115200
// baud 8N1 without flow control. The adapter opens and closes the port, writes framed messages
// and cuts the bytes it receives into frames. Everything runs on the event loop.
class IsoTpAdapter : public QObject {
  Q_OBJECT

 public:
  static const QString kClosedPortText;  // "Port zamknięty"

  // Ports are listed and made by the enumerator; without one, by libserialport.
  explicit IsoTpAdapter(std::shared_ptr<SerialPortEnumerator> enumerator = nullptr, QObject* parent = nullptr);
  ~IsoTpAdapter() override;

  // The names of the serial ports the machine lists; empty when listing fails.
  static QStringList availablePorts(SerialPortEnumerator& enumerator);
  QStringList availablePorts() const;

  // Closes any held port, then opens this one. False with lastError() telling why.
  bool open(const QString& portName);
  // Stops reading and releases the port; never fails, also when nothing is open.
  void close();
  bool isOpen() const;
  std::optional<QString> portName() const;

  // Frames the data to the target and hands the frame to the port. False with lastError() set
  // when the port is closed, the data is empty or over 255 bytes, or the write fails.
  bool writeIsoTpFrame(int target, const QByteArray& data);

  static QByteArray buildUartFrame(int target, const QByteArray& data) { return isotp::buildUartFrame(target, data); }
  static int checksumSum(const QByteArray& bytes) { return isotp::checksumSum(bytes); }

  // The text of the last failure; a success does not clear it.
  std::optional<QString> lastError() const { return lastError_; }
  qsizetype bufferedBytes() const { return parser_.buffered(); }

 signals:
  // Every received frame whose checksum matched, in order of arrival.
  void isoTpPacketReceived(const ParsedFrame& frame);
  void lastErrorChanged(const QString& text);

 private:
  void onReadyRead(const QByteArray& chunk);
  void setError(const QString& text);

  std::shared_ptr<SerialPortEnumerator> enumerator_;
  std::shared_ptr<SerialPort> port_;
  SerialPortReader* reader_ = nullptr;
  isotp::FrameParser parser_;
  std::optional<QString> lastError_;
};

}  // namespace oskro
