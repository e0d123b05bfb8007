#pragma once

#include <QString>
#include <optional>

#include "core/storage/database_models.h"

namespace oskro {

// The picture of a device type in the device-type picker: the zoz picture when its name and
// pattern mention "zoz", else the duv picture for I/O CAN units, gateways and "duv", else none.
std::optional<QString> deviceTypeAssetPath(const ConfigDeviceType& type);

}  // namespace oskro
