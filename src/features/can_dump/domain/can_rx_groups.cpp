/*
 * Groups the model's CAN receive inputs and transmit outputs into frames keyed by network,
 * identifier and frame type. It also reads a receive input's live value from the capture state.
 * group collects the devices of one type, sorts them and buckets them by key. formatInputValue
 * looks up the latest row for the input's bus and identifier and decodes its bytes with the
 * input's own decoder.
 */
#include "features/can_dump/domain/can_rx_groups.h"

#include <algorithm>
#include <exception>
#include <map>

#include "model/io_device_model.h"
#include "model/kinds/canbus_output.h"
#include "model/kinds/canbus_signal_input.h"

namespace oskro {

// canId 1, frameId 291 and frameType 0 give "1:291:0".
QString CanFrameKey::text() const { return QStringLiteral("%1:%2:%3").arg(canId).arg(frameId).arg(frameType); }

namespace {

// Unset parameters read as 0, so a device with an unset identifier joins the identifier-0 frame.
template <typename Device>
CanFrameKey keyOf(const Device& d) {
  return CanFrameKey{d.canId->intValue().value_or(0), d.frameId->intValue().value_or(0),
                     d.frameType->intValue().value_or(0)};
}

// The device sort ignores frame type, and stable_sort keeps model order among equal names. byKey
// maps each key to its group index, so devices with the same key share a group even when not
// adjacent. The final stable sort uses the defaulted comparison: canId, then frameId, then
// frameType.
template <typename Device>
std::vector<CanFrameGroup<Device>> group(const IODeviceModel& model) {
  std::vector<Device*> devices;
  for (const auto& d : model.devices())
    if (auto* typed = dynamic_cast<Device*>(d.get())) devices.push_back(typed);
  std::stable_sort(devices.begin(), devices.end(), [](const Device* a, const Device* b) {
    const CanFrameKey ka = keyOf(*a), kb = keyOf(*b);
    if (ka.canId != kb.canId) return ka.canId < kb.canId;
    if (ka.frameId != kb.frameId) return ka.frameId < kb.frameId;
    return a->itemName() < b->itemName();
  });
  std::vector<CanFrameGroup<Device>> groups;
  std::map<CanFrameKey, std::size_t> byKey;
  for (Device* d : devices) {
    const CanFrameKey key = keyOf(*d);
    auto [it, fresh] = byKey.try_emplace(key, groups.size());
    if (fresh) groups.push_back(CanFrameGroup<Device>{key, {}});
    groups[it->second].members.push_back(d);
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const CanFrameGroup<Device>& a, const CanFrameGroup<Device>& b) { return a.key < b.key; });
  return groups;
}

}  // namespace

CanFrameKey canFrameKeyOf(const CanbusSignalInput& input) { return keyOf(input); }
CanFrameKey canFrameKeyOf(const CanbusOutput& output) { return keyOf(output); }

std::vector<CanFrameGroup<CanbusSignalInput>> groupCanInputs(const IODeviceModel& model) {
  return group<CanbusSignalInput>(model);
}
std::vector<CanFrameGroup<CanbusOutput>> groupCanOutputs(const IODeviceModel& model) {
  return group<CanbusOutput>(model);
}

QString formatInputValue(const CandumpState& state, const CanbusSignalInput& input) {
  const auto* streaming = std::get_if<CandumpStreaming>(&state);
  if (!streaming) return QStringLiteral("-");
  // The frame of the input's own network: the same identifier on another bus is another frame.
  const std::optional<qint64> frameId = input.frameId->intValue();
  // The identifier must fit 32 unsigned bits and the bus a non-negative int before they are
  // narrowed for frameKey.
  if (!frameId || *frameId < 0 || *frameId > 0xFFFFFFFFll) return QStringLiteral("-");
  const std::optional<qint64> bus = input.canId->intValue();
  if (!bus || *bus < 0 || *bus > 0x7FFFFFFFll) return QStringLiteral("-");
  const FrameRow* row = streaming->latestByMsgId.find(frameKey(int(*bus), std::uint32_t(*frameId)));
  if (!row) return QStringLiteral("-");
  QByteArray bytes;
  bytes.reserve(qsizetype(row->cells.size()));
  // Cells without a value become zero bytes, so the byte positions the decoder sees are kept.
  for (const ByteCell& cell : row->cells) bytes.append(char(cell.value.value_or(0)));
  try {
    const CanbusSignalInputToCustomInput decoder(input);
    return QString::number(decoder.interpolate(decoder.decodeRaw(bytes)));
  } catch (const std::exception&) {
    return QStringLiteral("-");
  }
}

QString formatFrameId(qint64 frameId) { return QStringLiteral("0x") + QString::number(frameId, 16).toUpper(); }

}  // namespace oskro
