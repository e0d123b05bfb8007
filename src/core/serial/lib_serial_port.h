#pragma once

#include <QString>
#include <memory>

#include "core/serial/serial_port.h"

struct sp_port;

namespace oskro {

// SerialPort on libserialport.
//
// libserialport 0.1.1 neither sets nor clears CRTSCTS on Linux (it touches c_iflag instead of
// c_cflag), so applySettings() puts the bit into the termios itself after the library calls.
class LibSerialPort final : public SerialPort {
 public:
  // Takes ownership of a handle from sp_get_port_by_name, sp_copy_port or a port list.
  explicit LibSerialPort(sp_port* handle);
  ~LibSerialPort() override;
  LibSerialPort(const LibSerialPort&) = delete;
  LibSerialPort& operator=(const LibSerialPort&) = delete;

  // Looks the port up by its system name; throws SerialPortError when there is no such port.
  static std::shared_ptr<LibSerialPort> byName(const QString& name);

  QString name() const override { return name_; }
  QString description() const override { return description_; }
  std::optional<int> usbVendorId() const override { return vid_; }
  std::optional<int> usbProductId() const override { return pid_; }
  QString usbSerialNumber() const override { return serial_; }
  QString usbProduct() const override { return product_; }
  QString usbManufacturer() const override { return manufacturer_; }

  bool isOpen() const override { return fd_ >= 0; }
  bool openReadWrite() override;
  QString lastError() const override { return lastError_; }
  void close() override;
  void dispose() override;
  bool isDisposed() const override { return handle_ == nullptr; }
  void probe() override;
  void applySettings(const SerialLineSettings& settings) override;
  int descriptor() const override { return fd_; }
  qint64 readNonBlocking(char* buffer, qint64 maxSize) override;
  qint64 writeNonBlocking(const char* data, qint64 size) override;
  qint64 outputWaiting() override;

 private:
  QString failure(const QString& what) const;
  void check(int result, const char* what);

  sp_port* handle_;
  QString name_;
  QString description_;
  std::optional<int> vid_;
  std::optional<int> pid_;
  QString serial_;
  QString product_;
  QString manufacturer_;
  int fd_ = -1;
  QString lastError_;
};

}  // namespace oskro
