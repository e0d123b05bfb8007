/*
 * Gives each value of the two model enumerations its text: the type name and the enumerator joined
 * by a dot, with one switch per enumeration.
 */
#include "model/device_type.h"

namespace oskro {

QString toString(DeviceType type) {
  switch (type) {
    case DeviceType::input: return QStringLiteral("DeviceType.input");
    case DeviceType::output: return QStringLiteral("DeviceType.output");
    case DeviceType::canbusNetwork: return QStringLiteral("DeviceType.canbusNetwork");
    case DeviceType::canbusPreset: return QStringLiteral("DeviceType.canbusPreset");
    case DeviceType::canbusRouter: return QStringLiteral("DeviceType.canbusRouter");
  }
  // Reached only for a value outside the listed enumerators, such as a cast integer. The caller
  // then gets an empty string.
  return {};
}

QString toString(NotificationType type) {
  switch (type) {
    case NotificationType::error: return QStringLiteral("NotificationType.error");
    case NotificationType::info: return QStringLiteral("NotificationType.info");
    case NotificationType::success: return QStringLiteral("NotificationType.success");
    case NotificationType::warning: return QStringLiteral("NotificationType.warning");
  }
  return {};
}

}  // namespace oskro
