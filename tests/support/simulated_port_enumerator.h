#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/serial/lib_serial_port.h"
#include "core/serial/serial_port_enumerator.h"

namespace oskro::test {

class SimulatedUnit;

// A serial port that reports a USB identity of our choosing and forwards everything else to
// the real port underneath (a pseudo-terminal has no USB descriptor of its own).
class IdentifiedPort final : public SerialPort {
 public:
  IdentifiedPort(std::shared_ptr<SerialPort> inner, SerialPortInfo identity)
      : inner_(std::move(inner)), info_(std::move(identity)) {}

  QString name() const override { return inner_->name(); }
  QString description() const override { return info_.description; }
  std::optional<int> usbVendorId() const override { return info_.vendorId; }
  std::optional<int> usbProductId() const override { return info_.productId; }
  QString usbSerialNumber() const override { return info_.serialNumber; }
  QString usbProduct() const override { return info_.product; }
  QString usbManufacturer() const override { return info_.manufacturer; }
  bool isOpen() const override { return inner_->isOpen(); }
  bool openReadWrite() override { return !failOpen_ && inner_->openReadWrite(); }
  QString lastError() const override { return failOpen_ ? QStringLiteral("open refused") : inner_->lastError(); }
  void close() override { inner_->close(); }
  void dispose() override { inner_->dispose(); }
  bool isDisposed() const override { return inner_->isDisposed(); }
  void probe() override { inner_->probe(); }
  void applySettings(const SerialLineSettings& settings) override { inner_->applySettings(settings); }
  int descriptor() const override { return inner_->descriptor(); }
  qint64 readNonBlocking(char* buffer, qint64 maxSize) override { return inner_->readNonBlocking(buffer, maxSize); }
  qint64 writeNonBlocking(const char* data, qint64 size) override { return inner_->writeNonBlocking(data, size); }
  qint64 outputWaiting() override { return inner_->outputWaiting(); }

  void setFailOpen(bool fail) { failOpen_ = fail; }

 private:
  std::shared_ptr<SerialPort> inner_;
  SerialPortInfo info_;
  bool failOpen_ = false;
};

// Lists the ports that a test plugs in, each a pseudo-terminal under a USB identity. Handles
// are real libserialport ports wrapped in IdentifiedPort.
class SimulatedPortEnumerator final : public SerialPortEnumerator {
 public:
  // Adds (or replaces, by port name) a listed port.
  void plug(const SerialPortInfo& info);
  void unplug(const QString& portName);
  void unplugAll() { ports_.clear(); }
  // Plugs the unit's port under this identity (its name is the unit's port name) and follows
  // the unit's reboots: unplugged when its line goes, plugged again under the new name (and the
  // USB ids the unit returns with) when the line returns.
  void plugUnit(SimulatedUnit& unit, SerialPortInfo info);
  // Every handle made from now on fails to open.
  void setFailOpen(bool fail) { failOpen_ = fail; }
  int portsMade() const { return portsMade_; }
  int listCalls() const { return listCalls_; }

  std::vector<SerialPortInfo> list() override;
  std::shared_ptr<SerialPort> makePort(const QString& name) override;

 private:
  std::vector<SerialPortInfo> ports_;
  bool failOpen_ = false;
  int portsMade_ = 0;
  int listCalls_ = 0;
  // Receiver of the followed units' signals: the connections go with this enumerator.
  std::unique_ptr<QObject> followers_ = std::make_unique<QObject>();
};

}  // namespace oskro::test
