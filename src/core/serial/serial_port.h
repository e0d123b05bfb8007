#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

namespace oskro {

// Failure of a serial port operation. The text always names the serial port, so that callers
// that classify errors by their words ("serial", "port", "device") treat it as a lost link.
class SerialPortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class SerialParity { None, Odd, Even };
enum class SerialFlowControl { None, RtsCts, XonXoff };

struct SerialLineSettings {
  int baudRate = 921600;
  int dataBits = 8;
  SerialParity parity = SerialParity::None;
  int stopBits = 1;
  SerialFlowControl flowControl = SerialFlowControl::None;

  bool operator==(const SerialLineSettings&) const = default;
};

// One serial port of the machine. The handle lives from construction until dispose(); between
// openReadWrite() and close() the port is open. Everything runs on the event loop's thread.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // The port's system name (for example "/dev/ttyACM0").
  virtual QString name() const = 0;
  virtual QString description() const = 0;
  virtual std::optional<int> usbVendorId() const = 0;
  virtual std::optional<int> usbProductId() const = 0;
  virtual QString usbSerialNumber() const = 0;
  virtual QString usbProduct() const = 0;
  virtual QString usbManufacturer() const = 0;

  virtual bool isOpen() const = 0;
  // Opens for reading and writing; false when that fails (lastError() tells why).
  virtual bool openReadWrite() = 0;
  virtual QString lastError() const = 0;
  // Closes an open port; throws SerialPortError when the system refuses.
  virtual void close() = 0;
  // Closes the port when open (errors ignored) and frees the handle. Idempotent.
  virtual void dispose() = 0;
  virtual bool isDisposed() const = 0;

  // Checks that the device behind the handle is still there; throws SerialPortError (text with
  // "serial port" and "device") when the handle was freed, the line hung up or the device node
  // vanished. Does nothing for a closed but present port.
  virtual void probe() = 0;

  // Applies the line settings, flow control included; throws SerialPortError.
  virtual void applySettings(const SerialLineSettings& settings) = 0;

  // The open port's file descriptor, -1 when closed.
  virtual int descriptor() const = 0;

  // Non-blocking transfer. Reads return the bytes read (0: nothing waiting, or the line hung
  // up: check with probe()); writes return the bytes accepted (0: the output buffer is full).
  // A negative result is an error (lastError() tells which).
  virtual qint64 readNonBlocking(char* buffer, qint64 maxSize) = 0;
  virtual qint64 writeNonBlocking(const char* data, qint64 size) = 0;

  // Bytes written but not yet transmitted by the system; negative on error.
  virtual qint64 outputWaiting() = 0;
};

}  // namespace oskro
