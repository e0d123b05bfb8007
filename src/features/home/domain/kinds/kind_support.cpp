/*
 * Provides the shared pieces used by the device kinds. It turns the three mode enums into
 * qualified "Enum.member" strings and gives their display texts, held in the same order as the
 * enum members. It maps each voltage range to its full-scale value. It also serializes protobuf
 * messages to bytes and parses them back. Parsing and index checks report bad stored data by
 * throwing DeviceConfigError, with the device's kind name in the message and, for an index, the
 * item and node names too.
 */
#include "features/home/domain/kinds/kind_support.h"

#include "core/utils/proto_encoding.h"

namespace oskro {

QString toString(VoltageRange value) {
  switch (value) {
    case VoltageRange::vr5V: return QStringLiteral("VoltageRange.vr5V");
    case VoltageRange::vrDevice5V: return QStringLiteral("VoltageRange.vrDevice5V");
    case VoltageRange::vr12V: return QStringLiteral("VoltageRange.vr12V");
    case VoltageRange::vrRaw: return QStringLiteral("VoltageRange.vrRaw");
  }
  // Reached only for a value that matches no enum member, for example one cast from an integer,
  // and gives an empty string.
  return {};
}

QString toString(SwitchMode value) {
  switch (value) {
    case SwitchMode::smResistorDivider: return QStringLiteral("SwitchMode.smResistorDivider");
    case SwitchMode::smVoltage: return QStringLiteral("SwitchMode.smVoltage");
  }
  return {};
}

QString toString(FrequencyMode value) {
  switch (value) {
    case FrequencyMode::frequency: return QStringLiteral("FrequencyMode.frequency");
    case FrequencyMode::duty: return QStringLiteral("FrequencyMode.duty");
    case FrequencyMode::time: return QStringLiteral("FrequencyMode.time");
    case FrequencyMode::voltage: return QStringLiteral("FrequencyMode.voltage");
    case FrequencyMode::counter: return QStringLiteral("FrequencyMode.counter");
  }
  return {};
}

// Each list index equals the enum member's position, so voltageRangeTexts()[2] is "12V" for
// VoltageRange::vr12V. The static list is built once, so the returned reference stays valid.
const QStringList& voltageRangeTexts() {
  static const QStringList texts{QStringLiteral("5V"), QStringLiteral("Device 5V"), QStringLiteral("12V"),
                                 QStringLiteral("Raw")};
  return texts;
}

const QStringList& switchModeTexts() {
  static const QStringList texts{QStringLiteral("Resistor divider"), QStringLiteral("Voltage ranges")};
  return texts;
}

const QStringList& frequencyModeTexts() {
  static const QStringList texts{QStringLiteral("Frequency"), QStringLiteral("Duty"), QStringLiteral("Time"),
                                 QStringLiteral("Voltage"), QStringLiteral("Counter")};
  return texts;
}

// Both 5 V ranges share 5.0, vrRaw gives 1024.0, and a value outside the enum falls back to 5.0.
double fullScale(VoltageRange range) {
  switch (range) {
    case VoltageRange::vr5V:
    case VoltageRange::vrDevice5V: return 5.0;
    case VoltageRange::vr12V: return 12.0;
    case VoltageRange::vrRaw: return 1024.0;
  }
  return 5.0;
}

namespace kind_support {

QByteArray toBytes(const google::protobuf::Message& message) { return proto::serialize(message); }

// Only the kind name goes into the message, so the same text is thrown for any failing device of
// that kind.
void parse(google::protobuf::Message& message, const QByteArray& bytes, const IODevice& device) {
  if (!proto::parse(message, bytes))
    throw DeviceConfigError(QStringLiteral("%1: the stored configuration cannot be read")
                                .arg(device.deviceTypeName())
                                .toStdString());
}

// An index passes only when 0 <= index < count. With count 4, index 3 returns 3, while 4 or -1
// throws. The check makes the narrowing cast keep the value. node is used only on the throwing
// path, so it must be non-null whenever the index can be out of range.
int requireIndex(const IODevice& device, const DeviceParameter* node, qint64 index, int count) {
  if (index < 0 || index >= count)
    throw DeviceConfigError(QStringLiteral("%1 \"%2\": \"%3\" holds %4, which is not one of its choices")
                                .arg(device.deviceTypeName(), device.itemName(), node->name())
                                .arg(index)
                                .toStdString());
  return static_cast<int>(index);
}

}  // namespace kind_support
}  // namespace oskro
