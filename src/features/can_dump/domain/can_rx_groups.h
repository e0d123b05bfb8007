#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "features/can_dump/domain/candump_state.h"

namespace oskro {

class CanbusOutput;
class CanbusSignalInput;
class IODevice;
class IODeviceModel;

// The network, identifier and frame type (index: 0 standard, 1 extended) of a CAN signal
// device, each 0 when unset.
struct CanFrameKey {
  qint64 canId = 0;
  qint64 frameId = 0;
  qint64 frameType = 0;
  auto operator<=>(const CanFrameKey&) const = default;
  // "canId:frameId:frameType", e.g. "1:291:0".
  QString text() const;
};
CanFrameKey canFrameKeyOf(const CanbusSignalInput& input);
CanFrameKey canFrameKeyOf(const CanbusOutput& output);

// One receive or transmit frame: its key and its devices, in the listing order.
template <typename Device>
struct CanFrameGroup {
  CanFrameKey key;
  std::vector<Device*> members;
};

// The devices sorted by network, identifier and item name, grouped by key, the groups sorted by
// network, identifier and frame type. Receive inputs: the model's CanbusSignalInput devices
// (not those inside an input group); transmit frames: its CanbusOutput devices.
std::vector<CanFrameGroup<CanbusSignalInput>> groupCanInputs(const IODeviceModel& model);
std::vector<CanFrameGroup<CanbusOutput>> groupCanOutputs(const IODeviceModel& model);

// The input's live value from the capture table, as a decimal integer; "-" while not
// streaming, for an unset identifier, an identifier not seen yet, or any failure to decode.
// The row is found by identifier alone (any network, either frame type).
QString formatInputValue(const CandumpState& state, const CanbusSignalInput& input);

// "0x" and the identifier in upper-case hexadecimal (291 gives "0x123").
QString formatFrameId(qint64 frameId);

}  // namespace oskro
