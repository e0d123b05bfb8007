#pragma once

#include <QString>

namespace oskro {

// The category of a device of the model. Only identity comparisons are made on it;
// the order is the one the screens list the categories in.
enum class DeviceType { input, output, canbusNetwork, canbusPreset, canbusRouter };

// Severity of a user notification published by state holders.
enum class NotificationType { error, info, success, warning };

// "DeviceType.input", "NotificationType.error", ...
QString toString(DeviceType type);
QString toString(NotificationType type);

}  // namespace oskro
