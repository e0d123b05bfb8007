#pragma once

#include <QString>
#include <variant>

#include "features/live_data/domain/device_live_data_models.h"

namespace oskro {

// The events of DeviceLiveDataBloc.

// Starts the unit's logger for these channels, in the order the unit is to send their values.
// `passive` is carried for the callers and never acted upon.
struct DeviceLiveDataStart {
  DeviceLiveDataChannels channels;
  bool passive = false;
  bool operator==(const DeviceLiveDataStart& other) const;
  QString toString() const;
};

struct DeviceLiveDataStop {
  bool operator==(const DeviceLiveDataStop&) const = default;
  QString toString() const { return QStringLiteral("DeviceLiveDataEvent.stop()"); }
};

// Polls one packet (dropped while a poll is outstanding).
struct DeviceLiveDataRequestLogData {
  bool operator==(const DeviceLiveDataRequestLogData&) const = default;
  QString toString() const { return QStringLiteral("DeviceLiveDataEvent.requestLogData()"); }
};

// A packet arrived. Equal only for the same packet object.
struct DeviceLiveDataReceivedLogData {
  DataLoggerPacket data;
  bool operator==(const DeviceLiveDataReceivedLogData&) const = default;
  QString toString() const;
};

using DeviceLiveDataEvent =
    std::variant<DeviceLiveDataStart, DeviceLiveDataStop, DeviceLiveDataRequestLogData, DeviceLiveDataReceivedLogData>;

QString toString(const DeviceLiveDataEvent& event);

}  // namespace oskro
