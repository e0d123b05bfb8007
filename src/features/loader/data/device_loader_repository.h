#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "core/base/command_messages.h"
#include "core/utils/completer.h"
#include "link/device_repository.h"
#include "model/firmware_version_model.h"

namespace oskro {

class SerialDeviceDataSource;

// The identity a unit reports in a deviceId answer. Nothing asks for it; an unasked answer is
// turned into this and dropped.
struct DeviceHardwareInfo {
  QString mcuId;
  QString flashId;
  QString storageId;

  static DeviceHardwareInfo fromBytes(const QByteArray& mcuId, const QByteArray& flashId,
                                      const QByteArray& storageId);
  // Two lowercase digits per byte, no separator.
  static QString bytesToHex(const QByteArray& bytes);
  // The bytes from the first non-zero byte on (empty when all are zero).
  static QByteArray stripLeadingZeros(const QByteArray& bytes);
  // Text when every byte is printable ASCII (32 to 126), otherwise hexadecimal.
  static QString asciiOrHex(const QByteArray& bytes);
  bool operator==(const DeviceHardwareInfo&) const = default;
};

// The unit did not answer a loader request in time.
class DeviceAnswerTimeout : public std::runtime_error {
 public:
  explicit DeviceAnswerTimeout(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The unit side of the firmware loader: ping, switch to the bootloader, restart, mode, version,
// pre-encoded packets, and what the unit sends back (every raw payload, every acknowledgement).
// Signals are the two broadcast streams.
class DeviceLoaderRepository : public QObject {
  Q_OBJECT

 public:
  ~DeviceLoaderRepository() override = default;

  virtual QCoro::Task<quint32> ping(quint32 seqNo) = 0;
  virtual QCoro::Task<FirmwareVersionModel> getDeviceFirmware() = 0;
  // Synchronous; neither waits for the unit. Raise SerialPortOpenFailed when the port is closed.
  virtual void resetDeviceToBootloader() = 0;
  virtual void resetDevice() = 0;
  virtual DeviceMode getDeviceMode() const = 0;
  // The bytes go to the unit framed but unchanged; dropped while the link is down.
  virtual void sendPackageToDevice(const QByteArray& bytes) = 0;

 signals:
  // onPackageReceived: every acknowledgement code the unit sends.
  void packageReceived(oskro::cmd::CommandResult result);
  // onMessageReceived: every raw payload the unit sends, before decoding.
  void messageReceived(const QByteArray& payload);
};

// The loader on the connected unit's serial data source. Only one request waits at a time: a
// newer ping or version request takes over, and the earlier one fails at once. A pong or
// version answer that does not come within kAnswerLimit fails its request with a clear text.
class DeviceLoaderRepositoryImpl final : public DeviceLoaderRepository {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kAnswerLimit{5000};
  static const QString kPingTimeout;       // "The device did not answer the ping."
  static const QString kVersionTimeout;    // "The device did not report its firmware version."
  static const QString kSuperseded;        // "A newer request to the device replaced this one."

  // Looks the data source up in the service container.
  DeviceLoaderRepositoryImpl();
  explicit DeviceLoaderRepositoryImpl(std::shared_ptr<SerialDeviceDataSource> dataSource);

  QCoro::Task<quint32> ping(quint32 seqNo) override;
  QCoro::Task<FirmwareVersionModel> getDeviceFirmware() override;
  void resetDeviceToBootloader() override;
  void resetDevice() override;
  DeviceMode getDeviceMode() const override;
  void sendPackageToDevice(const QByteArray& bytes) override;

  // Mode by USB product id and product text: 0xEEEF, 0xE4C0 or a product text holding
  // "bootloader" (any letter case) mean the bootloader.
  static DeviceMode modeOf(int productId, const QString& productText);

 private:
  enum class Pending { none, ping, version };
  void onResponse(const cmd::Response& response);
  void prepare();
  void supersede();
  // Sends the command as the one waiting request of `kind` and awaits its answer in `slot`.
  template <typename T>
  QCoro::Task<T> request(cmd::Command command, Pending kind, Completer<T>& slot, QString timeoutText);

  std::shared_ptr<SerialDeviceDataSource> dataSource_;
  Pending pending_ = Pending::none;
  Completer<quint32> pendingPing_;
  Completer<FirmwareVersionModel> pendingVersion_;
};

}  // namespace oskro
