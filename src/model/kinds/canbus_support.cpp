/*
 * Helpers shared by the CAN kinds: frame type names, a kbit/s conversion, the frame id range check
 * and its text form, and the common Signal Parameters group. Both checks throw DeviceConfigError
 * with a message naming the field or the device.
 */
#include "model/kinds/canbus_support.h"

#include <limits>

namespace oskro {

QString toString(FrameType value) {
  switch (value) {
    case FrameType::ftStandard: return QStringLiteral("FrameType.ftStandard");
    case FrameType::ftExtended: return QStringLiteral("FrameType.ftExtended");
  }
  return {};
}

const QStringList& frameTypeTexts() {
  static const QStringList texts{QStringLiteral("Standard"), QStringLiteral("Extended")};
  return texts;
}

namespace can_support {

qint64 kiloToUnits(qint64 kilo, const char* field) {
  // limit is the largest magnitude whose product with 1000 still fits. 500 gives 500000, and
  // anything beyond about 9.2e15 in either sign throws.
  constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000;
  if (kilo > limit || kilo < -limit)
    throw DeviceConfigError(
        QStringLiteral("The value %1 does not fit the field %2").arg(kilo).arg(QLatin1String(field)).toStdString());
  return kilo * 1000;
}

// Negative indices and 0 give Standard, and every positive index gives Extended.
FrameType frameTypeOfIndex(qint64 index) { return index > 0 ? FrameType::ftExtended : FrameType::ftStandard; }

void checkFrameId(const IODevice& device, qint64 frameId, FrameType type) {
  // Example: 0x800 as a standard frame exceeds 0x7FF and throws, while the same id as an extended
  // frame passes. Negative ids always throw and are shown with a minus sign.
  const qint64 max = type == FrameType::ftStandard ? kMaxStandardFrameId : kMaxExtendedFrameId;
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
  // Negating after the cast to unsigned stays defined even for the most negative id. Example: 291
  // gives 123.
  if (frameId < 0) return QStringLiteral("-") + QString::number(-static_cast<quint64>(frameId), 16);
  return QString::number(frameId, 16);
}

SignalNodes addSignalParameters(DeviceParameter& root, const QStringList& signalTypes) {
  const qint64 zero = 0;
  auto* signal = root.addChildParameter(ParameterKind::nothing, QStringLiteral("Signal Parameters"));
  SignalNodes nodes{};
  nodes.canId = signal->addChildParameter(ParameterKind::integer, QStringLiteral("Can network"),
                                          {.value = qint64{1}, .intMinValue = 1, .intMaxValue = 4});
  // The editor allows ids up to kMaxEditableFrameId, which is above the 29-bit extended limit, so
  // checkFrameId catches a too large id when writing.
  nodes.frameId = signal->addChildParameter(ParameterKind::integer, QStringLiteral("Frame ID"),
                                            {.value = qint64{0x123},
                                             .intMinValue = 0,
                                             .intMaxValue = kMaxEditableFrameId,
                                             .intBase = 16,
                                             .parameterPrefix = QStringLiteral("0x")});
  nodes.frameType = signal->addChildParameter(ParameterKind::integer, QStringLiteral("Frame Type"),
                                              {.value = zero, .parameterValues = frameTypeTexts()});
  nodes.signalType = signal->addChildParameter(ParameterKind::integer, QStringLiteral("Signal Type"),
                                               {.value = zero, .parameterValues = signalTypes});
  // The editor limits Offset to 0..63 and Length to 0..16; the decoders still clamp whatever
  // values they receive.
  nodes.offset = signal->addChildParameter(ParameterKind::integer, QStringLiteral("Offset"),
                                           {.value = zero, .intMinValue = 0, .intMaxValue = 63});
  nodes.length = signal->addChildParameter(ParameterKind::integer, QStringLiteral("Length"),
                                           {.value = zero, .intMinValue = 0, .intMaxValue = 16});
  return nodes;
}

}  // namespace can_support
}  // namespace oskro
