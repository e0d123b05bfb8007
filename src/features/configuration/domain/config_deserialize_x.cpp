/*
 * Tells whether a loaded configuration's device type pattern starts with "ZOZ", case-sensitively.
 */
#include "features/configuration/domain/config_deserialize_x.h"

#include "model/config/config_deserialize.h"

namespace oskro {

bool ConfigDeserializeX::isZOZ(const ConfigDeserialize& config) {
  return config.deviceType.pattern.startsWith(QStringLiteral("ZOZ"));
}

}  // namespace oskro
