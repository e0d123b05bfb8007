#pragma once

#include <QString>
#include <optional>

#include "core/storage/database_models.h"

namespace oskro {

// The picture of a device type in the device-type picker: the zoz picture when its name and
// pattern mention "zoz", else the duv picture for I/O CAN units, gateways and "duv", else none.
std::optional<QString> deviceTypeAssetPath(const ConfigDeviceType& type);

}  // namespace oskro

namespace oskro {

// A dropped file's name is taken when, lower-cased, it ends with ".conf", ".zoz", ".gcub",
// ".candump" or ".log".
bool isSupportedGlobalDropName(const QString& name);
// The lower-cased name's last "."-separated piece (the whole lower-cased name without ".").
QString droppedFileExtension(const QString& name);
// The warning for a drop that holds no such file.
inline QString unsupportedDropMessage() {
  return QStringLiteral("Drop a .conf, .zoz, .gcub, .candump, or .log file.");
}

}  // namespace oskro
