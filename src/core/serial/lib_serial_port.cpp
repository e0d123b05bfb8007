/*
 * Wraps a libserialport handle as a SerialPort. The constructor copies the port's name and USB
 * identity, and openReadWrite caches the file descriptor; fd_ >= 0 is the open state that every
 * other method tests. Open, read and write failures go into lastError_ with a false or negative
 * result, while close, probe and applySettings throw SerialPortError. Every message is prefixed
 * with the port name through failure(). dispose closes quietly and frees the handle, and a null
 * handle_ afterwards marks the object as disposed.
 */
#include "core/serial/lib_serial_port.h"

#include <libserialport.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace oskro {

namespace {

// Turns a negative library code into words. For SP_ERR_FAIL it fetches the library's last error
// message and frees it again, and an unlisted code such as -9 gives "error -9".
QString libraryError(int result) {
  switch (result) {
    case SP_ERR_ARG:
      return QStringLiteral("invalid argument");
    case SP_ERR_MEM:
      return QStringLiteral("out of memory");
    case SP_ERR_SUPP:
      return QStringLiteral("not supported");
    case SP_ERR_FAIL: {
      char* message = sp_last_error_message();
      QString text = message ? QString::fromLocal8Bit(message).trimmed() : QStringLiteral("failed");
      sp_free_error_message(message);
      return text;
    }
    default:
      return QStringLiteral("error %1").arg(result);
  }
}

// Null strings from the library, such as absent USB fields, become empty text.
QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

}  // namespace

LibSerialPort::LibSerialPort(sp_port* handle) : handle_(handle) {
  if (!handle_) return;
  name_ = text(sp_get_port_name(handle_));
  description_ = text(sp_get_port_description(handle_));
  // USB identity is read only for USB ports; vid_ and pid_ stay unset when the lookup fails.
  if (sp_get_port_transport(handle_) == SP_TRANSPORT_USB) {
    int vid = 0;
    int pid = 0;
    if (sp_get_port_usb_vid_pid(handle_, &vid, &pid) == SP_OK) {
      vid_ = vid;
      pid_ = pid;
    }
    serial_ = text(sp_get_port_usb_serial(handle_));
    product_ = text(sp_get_port_usb_product(handle_));
    manufacturer_ = text(sp_get_port_usb_manufacturer(handle_));
  }
}

LibSerialPort::~LibSerialPort() { dispose(); }

std::shared_ptr<LibSerialPort> LibSerialPort::byName(const QString& name) {
  sp_port* handle = nullptr;
  const QByteArray path = name.toLocal8Bit();
  const int result = sp_get_port_by_name(path.constData(), &handle);
  if (result != SP_OK || !handle) {
    throw SerialPortError(
        QStringLiteral("Serial port %1 not found: %2").arg(name, libraryError(result)).toStdString());
  }
  return std::make_shared<LibSerialPort>(handle);
}

QString LibSerialPort::failure(const QString& what) const {
  return QStringLiteral("Serial port %1: %2").arg(name_, what);
}

// Any result that is not negative passes, byte counts included. A negative one is kept in
// lastError_ and thrown.
void LibSerialPort::check(int result, const char* what) {
  if (result >= 0) return;
  lastError_ = failure(QStringLiteral("%1 failed: %2").arg(QLatin1String(what), libraryError(result)));
  throw SerialPortError(lastError_.toStdString());
}

bool LibSerialPort::openReadWrite() {
  if (!handle_) {
    lastError_ = failure(QStringLiteral("handle released"));
    return false;
  }
  // A port that is already open is reported as opened without a second sp_open.
  if (isOpen()) return true;
  const int result = sp_open(handle_, SP_MODE_READ_WRITE);
  if (result != SP_OK) {
    lastError_ = failure(QStringLiteral("open failed: %1").arg(libraryError(result)));
    return false;
  }
  int fd = -1;
  // Without a descriptor the port is closed again, so the library never holds it open while fd_
  // says it is closed.
  if (sp_get_port_handle(handle_, &fd) != SP_OK || fd < 0) {
    sp_close(handle_);
    lastError_ = failure(QStringLiteral("open failed: no descriptor"));
    return false;
  }
  fd_ = fd;
  return true;
}

void LibSerialPort::close() {
  if (!handle_ || !isOpen()) return;
  // fd_ is cleared before sp_close, so the port counts as closed even when the close throws.
  fd_ = -1;
  check(sp_close(handle_), "close");
}

void LibSerialPort::dispose() {
  if (!handle_) return;
  if (isOpen()) {
    fd_ = -1;
    // dispose ignores the close result so that freeing the handle always follows.
    sp_close(handle_);
  }
  sp_free_port(handle_);
  handle_ = nullptr;
}

void LibSerialPort::probe() {
  if (!handle_) throw SerialPortError(failure(QStringLiteral("handle released")).toStdString());
  // A closed but present port is not checked. The poll uses a zero timeout and only inspects the
  // current state, and EINTR is not treated as a failure.
  if (!isOpen()) return;
  pollfd p{fd_, POLLIN | POLLOUT, 0};
  const int n = ::poll(&p, 1, 0);
  if (n < 0 && errno != EINTR) {
    throw SerialPortError(failure(QStringLiteral("poll failed: %1").arg(QString::fromLocal8Bit(
                                      std::strerror(errno))))
                              .toStdString());
  }
  if (n > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    throw SerialPortError(failure(QStringLiteral("line hung up, device disconnected")).toStdString());
  }
  struct stat st {};
  // The name is also the device path (for example "/dev/ttyACM0"); a missing node means the device
  // went away, even when poll reported nothing.
  if (::stat(name_.toLocal8Bit().constData(), &st) != 0) {
    throw SerialPortError(failure(QStringLiteral("device node is gone, device disconnected")).toStdString());
  }
}

void LibSerialPort::applySettings(const SerialLineSettings& settings) {
  if (!handle_ || !isOpen()) throw SerialPortError(failure(QStringLiteral("not open")).toStdString());
  check(sp_set_baudrate(handle_, settings.baudRate), "setting the baud rate");
  check(sp_set_bits(handle_, settings.dataBits), "setting the data bits");
  // Parity and flow control start at none and map only Odd/Even and RtsCts/XonXoff.
  sp_parity parity = SP_PARITY_NONE;
  if (settings.parity == SerialParity::Odd) parity = SP_PARITY_ODD;
  if (settings.parity == SerialParity::Even) parity = SP_PARITY_EVEN;
  check(sp_set_parity(handle_, parity), "setting the parity");
  check(sp_set_stopbits(handle_, settings.stopBits), "setting the stop bits");
  sp_flowcontrol flow = SP_FLOWCONTROL_NONE;
  if (settings.flowControl == SerialFlowControl::RtsCts) flow = SP_FLOWCONTROL_RTSCTS;
  if (settings.flowControl == SerialFlowControl::XonXoff) flow = SP_FLOWCONTROL_XONXOFF;
  check(sp_set_flowcontrol(handle_, flow), "setting the flow control");

  // The library leaves CRTSCTS as it was: set or clear it here.
  termios t{};
  // A failed read of the termios goes through check, which throws with the library's last error
  // text.
  if (::tcgetattr(fd_, &t) != 0) check(SP_ERR_FAIL, "reading the line settings");
  const bool rtscts = settings.flowControl == SerialFlowControl::RtsCts;
  // The termios is written back only when CRTSCTS differs from the wanted state.
  if (rtscts != ((t.c_cflag & CRTSCTS) != 0)) {
    if (rtscts) {
      t.c_cflag |= CRTSCTS;
    } else {
      t.c_cflag &= ~tcflag_t(CRTSCTS);
    }
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
      lastError_ = failure(QStringLiteral("setting the flow control failed: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(errno))));
      throw SerialPortError(lastError_.toStdString());
    }
  }
}

qint64 LibSerialPort::readNonBlocking(char* buffer, qint64 maxSize) {
  if (!handle_ || !isOpen()) {
    lastError_ = failure(QStringLiteral("not open"));
    return -1;
  }
  // maxSize is passed as size_t and the int result returned as is: 0 when nothing waits, negative
  // with lastError_ set.
  const int result = sp_nonblocking_read(handle_, buffer, size_t(maxSize));
  if (result < 0) lastError_ = failure(QStringLiteral("read failed: %1").arg(libraryError(result)));
  return result;
}

qint64 LibSerialPort::writeNonBlocking(const char* data, qint64 size) {
  if (!handle_ || !isOpen()) {
    lastError_ = failure(QStringLiteral("not open"));
    return -1;
  }
  const int result = sp_nonblocking_write(handle_, data, size_t(size));
  if (result < 0) lastError_ = failure(QStringLiteral("write failed: %1").arg(libraryError(result)));
  return result;
}

qint64 LibSerialPort::outputWaiting() {
  if (!handle_ || !isOpen()) return -1;
  // Closed ports give -1; otherwise the library's count, or its negative error code, is returned.
  return sp_output_waiting(handle_);
}

}  // namespace oskro
