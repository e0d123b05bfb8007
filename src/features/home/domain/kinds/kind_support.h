#pragma once

#include <QByteArray>
#include <QStringList>
#include <google/protobuf/message.h>

#include "features/home/domain/io_device.h"

namespace oskro {

// Ranges of the analog inputs, in the order of their value list.
enum class VoltageRange { vr5V, vrDevice5V, vr12V, vrRaw };
// Modes of the analog switch input, in the order of their value list.
enum class SwitchMode { smResistorDivider, smVoltage };
// Measured quantities of the frequency input, in the order of their value list.
enum class FrequencyMode { frequency, duty, time, voltage, counter };

QString toString(VoltageRange value);
QString toString(SwitchMode value);
QString toString(FrequencyMode value);

// Texts of the value lists.
const QStringList& voltageRangeTexts();
const QStringList& switchModeTexts();
const QStringList& frequencyModeTexts();

// Volts per 1024 counts: 5 for "5V" and "Device 5V", 12 for "12V", 1024 for "Raw".
double fullScale(VoltageRange range);
// The frequency input always counts in 1/1024 of 5 V.
inline constexpr double kFrequencyFullScale = 5.0;

namespace kind_support {

QByteArray toBytes(const google::protobuf::Message& message);

// Parses bytes as the kind's message or throws DeviceConfigError naming the device.
void parse(google::protobuf::Message& message, const QByteArray& bytes, const IODevice& device);

// The list index held by an enumeration node as a member of E (members 0..count-1),
// or a DeviceConfigError naming the node.
int requireIndex(const IODevice& device, const DeviceParameter* node, qint64 index, int count);

}  // namespace kind_support
}  // namespace oskro
