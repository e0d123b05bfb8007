#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/serial/serial_port.h"

namespace oskro {

// What the system tells about one serial port without opening it.
struct SerialPortInfo {
  QString name;
  QString description;
  std::optional<int> vendorId;
  std::optional<int> productId;
  QString serialNumber;  // empty when the port has none
  QString product;
  QString manufacturer;
};

// Lists the machine's serial ports and makes handles for them. The real one asks
// libserialport; tests list a simulated unit's pseudo-terminal under a USB identity.
class SerialPortEnumerator {
 public:
  virtual ~SerialPortEnumerator() = default;
  virtual std::vector<SerialPortInfo> list() = 0;
  // A new handle of the named port, not opened; throws SerialPortError when there is none.
  virtual std::shared_ptr<SerialPort> makePort(const QString& name) = 0;
};

class LibSerialPortEnumerator final : public SerialPortEnumerator {
 public:
  std::vector<SerialPortInfo> list() override;
  std::shared_ptr<SerialPort> makePort(const QString& name) override;
};

}  // namespace oskro
