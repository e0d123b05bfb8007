#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <memory>
#include <variant>

#include "model/device_type.h"

namespace oskro {

class ConfigDeserialize;

// The states of DeviceConfigurationCubit, which moves the configuration to and from the unit.

struct DeviceConfigurationInitial {
  bool operator==(const DeviceConfigurationInitial&) const = default;
  QString toString() const { return QStringLiteral("DeviceConfigurationState.initial()"); }
};

// A transfer is under way: "Downloading configuration...", "Writing configuration...", ...
struct DeviceConfigurationLoading {
  QString message;
  bool operator==(const DeviceConfigurationLoading&) const = default;
  QString toString() const;
};

// The bytes of the configuration segment, read or just written.
struct DeviceConfigurationLoaded {
  QByteArray data;
  bool operator==(const DeviceConfigurationLoaded&) const = default;
  QString toString() const;
};

// Before each repeated write attempt (2 to maxAttempts).
struct DeviceConfigurationWritingRetry {
  int attempt = 0;
  int maxAttempts = 0;
  bool operator==(const DeviceConfigurationWritingRetry&) const = default;
  QString toString() const;
};

// An outcome to show as an info bar.
struct DeviceConfigurationShowNotification {
  NotificationType notificationType = NotificationType::info;
  QString message;
  bool operator==(const DeviceConfigurationShowNotification&) const = default;
  QString toString() const;
};

// A write failed for good. The configuration is compared by identity.
struct DeviceConfigurationWriteFailed {
  std::shared_ptr<ConfigDeserialize> config;
  QString message;
  // The unit acknowledged the erase before the write failed: its configuration segment is
  // now empty.
  bool configurationErased = false;
  // The segment image that was to be written (empty when it could not be built); a retry
  // writes exactly these bytes.
  QByteArray data;
  bool operator==(const DeviceConfigurationWriteFailed&) const = default;
  QString toString() const;
};

// A reset was sent to the unit.
struct DeviceConfigurationResetSuccess {
  bool operator==(const DeviceConfigurationResetSuccess&) const = default;
  QString toString() const { return QStringLiteral("DeviceConfigurationState.resetSuccess()"); }
};

using DeviceConfigurationState =
    std::variant<DeviceConfigurationInitial, DeviceConfigurationLoading, DeviceConfigurationLoaded,
                 DeviceConfigurationWritingRetry, DeviceConfigurationShowNotification,
                 DeviceConfigurationWriteFailed, DeviceConfigurationResetSuccess>;

QString toString(const DeviceConfigurationState& state);

}  // namespace oskro

Q_DECLARE_METATYPE(oskro::DeviceConfigurationState)
