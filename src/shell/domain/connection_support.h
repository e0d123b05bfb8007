#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "features/live_data/domain/device_live_data_models.h"

namespace oskro {

struct SerialDevice;

// What the main window does around a connected unit that needs no view.
struct ConnectionSupport {
  static constexpr int kTransmissionReadTries = 3;
  static constexpr std::chrono::milliseconds kTransmissionRetryPause{500};
  // Segment answers of this many bytes or fewer hold nothing.
  static constexpr qsizetype kEmptySegmentSize = 15;

  // The unit's transmission configuration segment, or nothing: an answer of 15 bytes or fewer
  // holds none (not asked again); a failed read is tried again 500 ms later, three tries in
  // all. Never fails.
  static QCoro::Task<std::optional<QByteArray>> readTransmissionConfigSegmentIfAvailable();

  // Whether the unit runs its bootloader: the registered repository's answer, or, when there
  // is none or it fails, the product ids 0xEEEF and 0xE4C0.
  static bool isDeviceInBootloader(const SerialDevice& device);

  // The live-data channels for logger channels (id, name): the names upper-cased, every "_"
  // a space.
  static DeviceLiveDataChannels liveDataChannels(const std::vector<std::pair<int, QString>>& channels);
};

}  // namespace oskro
