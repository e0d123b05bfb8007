#pragma once

#include <QString>
#include <QStringList>

#include "model/io_device.h"

namespace oskro {

// Identifier type of a CAN frame, in the order of the "Frame Type" value list.
enum class FrameType { ftStandard, ftExtended };
QString toString(FrameType value);
const QStringList& frameTypeTexts();

// Largest identifier a frame of each type can carry on the bus.
inline constexpr qint64 kMaxStandardFrameId = 0x7FF;
inline constexpr qint64 kMaxExtendedFrameId = 0x1FFFFFFF;
// Upper limit of the "Frame ID" editor (and of imported identifiers).
inline constexpr qint64 kMaxEditableFrameId = 0x3FFFFFFF;

namespace can_support {

// kbit/s to bit/s; a DeviceConfigError names the field when the product overflows.
qint64 kiloToUnits(qint64 kilo, const char* field);

// The frame type that a "Frame Type" index stands for: Extended above 0.
FrameType frameTypeOfIndex(qint64 index);

// Throws a DeviceConfigError naming the device when the identifier does not fit a
// frame of that type (11 bits for standard, 29 bits for extended frames).
void checkFrameId(const IODevice& device, qint64 frameId, FrameType type);

// The frame id as written in default names: lower-case hexadecimal, no leading zeros.
QString frameIdText(qint64 frameId);

// The "Signal Parameters" group that CAN signal inputs and outputs share.
struct SignalNodes {
  DeviceParameter* canId;
  DeviceParameter* frameId;
  DeviceParameter* frameType;
  DeviceParameter* signalType;
  DeviceParameter* offset;
  DeviceParameter* length;
};
// Adds the group under root, with the kind's own list of signal types.
SignalNodes addSignalParameters(DeviceParameter& root, const QStringList& signalTypes);

}  // namespace can_support
}  // namespace oskro
