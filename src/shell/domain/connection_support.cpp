/*
 * Holds the helpers the main window uses around a connected unit. They reach the device repository
 * through the service locator. The segment read is a coroutine that retries failed reads with a
 * pause between tries. The bootloader check falls back to product ids, and the channel helper only
 * reshapes names.
 */
#include "shell/domain/connection_support.h"

#include <QDebug>

#include "core/base/timing.h"
#include "core/di/locator.h"
#include "link/device_repository.h"
#include "link/discovery/serial_device.h"

namespace oskro {

QCoro::Task<std::optional<QByteArray>> ConnectionSupport::readTransmissionConfigSegmentIfAvailable() {
  for (int attempt = 1; attempt <= kTransmissionReadTries; ++attempt) {
    try {
      // Looked up at every try: a reconnect in between brings another repository.
      const QByteArray bytes =
          co_await locator().get<DeviceRepository>()->readConfiguration(SegmentType::transmissionConfig);
      // An answer of 15 bytes or fewer counts as an empty segment. It ends the read at once, with
      // no retry.
      if (bytes.size() > kEmptySegmentSize) co_return bytes;
      co_return std::nullopt;
    } catch (const SegmentReadRefused&) {
      co_return std::nullopt;  // a unit without the segment: asking again changes nothing
    } catch (const std::exception& e) {
      // Any other exception is logged and the loop goes on to the next try.
      qDebug() << "[readTransmissionConfigSegment] try" << attempt << e.what();
    }
    // No pause follows the last try. When all three tries fail, the coroutine waits twice, about
    // one second in total, and then returns nothing.
    if (attempt < kTransmissionReadTries) co_await timing::sleep(kTransmissionRetryPause);
  }
  co_return std::nullopt;
}

bool ConnectionSupport::isDeviceInBootloader(const SerialDevice& device) {
  if (locator().isRegistered<DeviceRepository>()) {
    try {
      // When the repository throws, the error is logged and control falls through to the product
      // id check below.
      return locator().get<DeviceRepository>()->getDeviceMode() == DeviceMode::bootloader;
    } catch (const std::exception& e) {
      qDebug() << "[isDeviceInBootloader]" << e.what();
    }
  }
  return device.productId == 0xEEEF || device.productId == 0xE4C0;
}

DeviceLiveDataChannels ConnectionSupport::liveDataChannels(const std::vector<std::pair<int, QString>>& channels) {
  DeviceLiveDataChannels result;
  result.reserve(channels.size());
  // For example, the pair (3, "oil_temp") becomes (3, "OIL TEMP").
  for (const auto& [id, name] : channels) result.push_back({id, name.toUpper().replace('_', ' ')});
  return result;
}

}  // namespace oskro
