/*
 * Copies a FirmwareId answer's three numbers into the model unchanged and formats them as version
 * text.
 */
#include "model/firmware_version_model.h"

#include "device_id.pb.h"

namespace oskro {

FirmwareVersionModel FirmwareVersionModel::fromFirmwareId(const cmd::FirmwareId& id) {
  return FirmwareVersionModel{id.buildversion(), id.majorversion(), id.minorversion()};
}

QString FirmwareVersionModel::toString() const {
  QString text;
  if (flags & kTestBuildFlag) text += QStringLiteral("test-");
  // Example: majorMinor 0x0102 and patch 0x0305 give "1.2.3". The low byte of patch is never
  // shown.
  text += QStringLiteral("%1.%2.%3").arg((majorMinor >> 8) & 0xFF).arg(majorMinor & 0xFF).arg((patch >> 8) & 0xFF);
  if (flags & kBetaFlag) text += QLatin1Char('b');
  return text;
}

}  // namespace oskro
