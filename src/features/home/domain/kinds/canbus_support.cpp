/*
 * Helpers for CAN frame settings: names and display texts for frame types, plus conversion and
 * range checks that raise DeviceConfigError with a readable message.
 */
#include "features/home/domain/kinds/canbus_support.h"

#include <limits>

namespace oskro {

QString toString(FrameType value) {
  switch (value) {
    // Returns qualified enum names; a value outside the enum falls through to an empty string.
    case FrameType::ftStandard: return QStringLiteral("FrameType.ftStandard");
    case FrameType::ftExtended: return QStringLiteral("FrameType.ftExtended");
  }
  return {};
}

const QStringList& frameTypeTexts() {
  // Ordered by index to match frameTypeOfIndex: 0 is standard, 1 is extended.
  static const QStringList texts{QStringLiteral("Standard"), QStringLiteral("Extended")};
  return texts;
}

namespace can_support {

qint64 kiloToUnits(qint64 kilo, const char* field) {
  // Guards the multiplication: a magnitude above max/1000 would overflow, so it throws and names
  // the field.
  constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
  if (kilo > limit || kilo < -limit)
    throw DeviceConfigError(
        QStringLiteral("The value %1 does not fit the field %2").arg(kilo).arg(QLatin1String(field)).toStdString());
  return kilo * 1000;
}

// Any positive index means extended; 0 and negatives give standard.
FrameType frameTypeOfIndex(qint64 index) { return index > 0 ? FrameType::ftExtended : FrameType::ftStandard; }

void checkFrameId(const IODevice& device, qint64 frameId, FrameType type) {
  const qint64 max = type == FrameType::ftStandard ? kMaxStandardFrameId : kMaxExtendedFrameId;
  // Accepts 0 up to the type's maximum, inclusive.
  if (frameId >= 0 && frameId <= max) return;
  throw DeviceConfigError(QStringLiteral("%1 \"%2\": the frame ID 0x%3 does not fit a %4 frame (at most 0x%5)")
                              .arg(device.deviceTypeName(), device.itemName(),
                                   frameId < 0 ? QStringLiteral("-") + QString::number(-frameId, 16).toUpper()
                                               : QString::number(frameId, 16).toUpper(),
                                   type == FrameType::ftStandard ? QStringLiteral("standard")
                                                                 : QStringLiteral("extended"),
                                   QString::number(max, 16).toUpper())
                              .toStdString());
}

QString frameIdText(qint64 frameId) {
  // Negating through the unsigned type also handles the minimum qint64; -255 gives "-ff", in
  // lowercase, unlike the error text.
  if (frameId < 0) return QStringLiteral("-") + QString::number(-static_cast<quint64>(frameId), 16);
  return QString::number(frameId, 16);
}

}  // namespace can_support
}  // namespace oskro
