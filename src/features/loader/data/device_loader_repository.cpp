/*
 * Serves the loader's requests to the unit over the serial data source. Raw payloads and `result`
 * answers are re-emitted as signals. Ping and firmware-id requests become tasks that wait for the
 * matching answer, with a time limit. Only one such request is pending at a time: pending_ names
 * its kind, and each new request first fails the old one. The device mode is read from the port's
 * USB identifiers, and upload packages are queued without waiting for the write.
 */
#include "features/loader/data/device_loader_repository.h"

#include <QPointer>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "link/serial_device_data_source.h"

namespace oskro {

const QString DeviceLoaderRepositoryImpl::kPingTimeout = QStringLiteral("The device did not answer the ping.");
const QString DeviceLoaderRepositoryImpl::kVersionTimeout =
    QStringLiteral("The device did not report its firmware version.");
const QString DeviceLoaderRepositoryImpl::kSuperseded =
    QStringLiteral("A newer request to the device replaced this one.");

QString DeviceHardwareInfo::bytesToHex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }

QByteArray DeviceHardwareInfo::stripLeadingZeros(const QByteArray& bytes) {
  qsizetype first = 0;
  while (first < bytes.size() && bytes.at(first) == '\0') ++first;
  return bytes.mid(first);
}

// Only printable ASCII (32 to 126) passes as text. A single other byte makes the whole input come
// back as hex.
QString DeviceHardwareInfo::asciiOrHex(const QByteArray& bytes) {
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b > 126) return bytesToHex(bytes);
  }
  return QString::fromUtf8(bytes);
}

DeviceHardwareInfo DeviceHardwareInfo::fromBytes(const QByteArray& mcuId, const QByteArray& flashId,
                                                 const QByteArray& storageId) {
  // The MCU id loses its leading zero bytes and may read as text. The flash and storage ids are
  // always hex.
  return {asciiOrHex(stripLeadingZeros(mcuId)), bytesToHex(flashId), bytesToHex(storageId)};
}

DeviceLoaderRepositoryImpl::DeviceLoaderRepositoryImpl()
    : DeviceLoaderRepositoryImpl(locator().get<SerialDeviceDataSource>()) {}

DeviceLoaderRepositoryImpl::DeviceLoaderRepositoryImpl(std::shared_ptr<SerialDeviceDataSource> dataSource)
    : dataSource_(std::move(dataSource)) {
  // Payloads go out unchanged. Parsed responses go through onResponse instead.
  connect(dataSource_.get(), &SerialDeviceDataSource::rawPayloadReceived, this,
          [this](const QByteArray& payload) { emit messageReceived(payload); });
  connect(dataSource_.get(), &SerialDeviceDataSource::responseReceived, this,
          &DeviceLoaderRepositoryImpl::onResponse);
}

void DeviceLoaderRepositoryImpl::onResponse(const cmd::Response& response) {
  switch (response.resp_case()) {
    case cmd::Response::kPong:
      // A pong completes only a waiting ping. Its sequence number is handed back, not compared
      // with the one sent.
      if (pending_ == Pending::ping) {
        pending_ = Pending::none;
        pendingPing_.complete(response.pong().seqno());
      }
      return;
    case cmd::Response::kResult:
      // Result answers are forwarded whatever request is pending.
      emit packageReceived(response.result());
      return;
    case cmd::Response::kFirmwareId:
      if (pending_ == Pending::version) {
        pending_ = Pending::none;
        pendingVersion_.complete(FirmwareVersionModel::fromFirmwareId(response.firmwareid()));
      }
      return;
    case cmd::Response::kDeviceId: {
      // Never asked for: read and dropped, leaving a waiting request waiting.
      const auto& id = response.deviceid();
      (void)DeviceHardwareInfo::fromBytes(QByteArray::fromStdString(id.mcuid()),
                                          QByteArray::fromStdString(id.qspiflashid()),
                                          QByteArray::fromStdString(id.storageid()));
      return;
    }
    default:
      return;  // the public key and everything else
  }
}

void DeviceLoaderRepositoryImpl::prepare() {
  // Throws before supersede runs in request, so a port that fails to open leaves an earlier
  // request still waiting.
  if (!dataSource_->ensureOpen()) throw SerialPortOpenFailed();
  dataSource_->configure();
}

void DeviceLoaderRepositoryImpl::supersede() {
  // The earlier waiter fails with kSuperseded instead of hanging until its time limit.
  const auto error = std::make_exception_ptr(std::runtime_error(kSuperseded.toStdString()));
  if (pending_ == Pending::ping) pendingPing_.completeError(error);
  if (pending_ == Pending::version) pendingVersion_.completeError(error);
  pending_ = Pending::none;
}

template <typename T>
QCoro::Task<T> DeviceLoaderRepositoryImpl::request(cmd::Command command, Pending kind, Completer<T>& slot,
                                                   QString timeoutText) {
  prepare();
  supersede();
  // pending_ and the slot are set up before the send, so an answer to this command finds them
  // ready.
  pending_ = kind;
  slot = Completer<T>();
  Completer<T> completer = slot;
  dataSource_->send(command);
  // Guards the lines after the wait against the repository being destroyed while the task is
  // suspended.
  QPointer<DeviceLoaderRepositoryImpl> self(this);
  auto waiting = completer.waitFor(timing::scaled(kAnswerLimit));
  auto answer = co_await std::move(waiting);
  if (!answer) {
    // Given up on: a later answer of this kind completes nothing.
    if (self && self->pending_ == kind && !completer.isCompleted()) self->pending_ = Pending::none;
    throw DeviceAnswerTimeout(timeoutText);
  }
  co_return std::move(*answer);
}

QCoro::Task<quint32> DeviceLoaderRepositoryImpl::ping(quint32 seqNo) {
  cmd::Command command;
  command.mutable_ping()->set_seqno(seqNo);
  return request<quint32>(std::move(command), Pending::ping, pendingPing_, kPingTimeout);
}

QCoro::Task<FirmwareVersionModel> DeviceLoaderRepositoryImpl::getDeviceFirmware() {
  cmd::Command command;
  command.mutable_getfirmwareid();
  return request<FirmwareVersionModel>(std::move(command), Pending::version, pendingVersion_, kVersionTimeout);
}

// Both resets open and configure the port first, then send without waiting for any answer.
void DeviceLoaderRepositoryImpl::resetDeviceToBootloader() {
  prepare();
  cmd::Command command;
  command.mutable_resettobootloader();
  dataSource_->send(command);
}

void DeviceLoaderRepositoryImpl::resetDevice() {
  prepare();
  cmd::Command command;
  command.mutable_reset();
  dataSource_->send(command);
}

DeviceMode DeviceLoaderRepositoryImpl::modeOf(int productId, const QString& productText) {
  // Either product id, or "bootloader" anywhere in the product text in any case, means bootloader
  // mode; all other ports count as application mode.
  if (productId == 0xEEEF || productId == 0xE4C0) return DeviceMode::bootloader;
  if (productText.contains(QStringLiteral("bootloader"), Qt::CaseInsensitive)) return DeviceMode::bootloader;
  return DeviceMode::application;
}

DeviceMode DeviceLoaderRepositoryImpl::getDeviceMode() const {
  const auto& port = dataSource_->port();
  // A port without a product id gives 0, which matches neither id, so only the product text
  // decides.
  return modeOf(port->usbProductId().value_or(0), port->usbProduct());
}

// Unlike the resets, nothing here opens or configures the port. The capture-less coroutine takes
// the source and bytes as by-value parameters, so both live in its frame after this call returns.
void DeviceLoaderRepositoryImpl::sendPackageToDevice(const QByteArray& bytes) {
  // Queued on the write pump; the task runs on by itself and swallows write failures.
  [](std::shared_ptr<SerialDeviceDataSource> source, QByteArray payload) -> QCoro::Task<> {
    try {
      auto sending = source->sendAsBufferNonBlocking(std::move(payload));
      co_await std::move(sending);
    } catch (const std::exception&) {
      // A payload no frame can carry: nothing was written.
    }
  }(dataSource_, bytes);
}

}  // namespace oskro
