/*
 * Helpers of the CAN dump page for identifiers typed as text and for the configuration's CAN
 * networks. parseCanIdSafe reads the text and checkFrameId range-checks the result against the
 * frame type. getCanNetworks matches the CAN pin channels of the device type to network devices.
 * matchesFrameIdFilter is the prefix filter of the tables.
 */
#include "features/can_dump/domain/can_networks.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_network.h"

namespace oskro {

// Hex digits alone are read as hexadecimal ("100" gives 256, "1A" gives 26). Only text with
// something else, such as a sign, falls to decimal ("-5" gives -5). Overflow or stray characters
// such as inner spaces make toLongLong fail and give nothing. After "0x" a sign is rejected by the
// digit check.
std::optional<qint64> parseCanIdSafe(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  if (t.toLower().startsWith(QLatin1String("0x"))) {
    const QString rest = t.mid(2);
    if (rest.isEmpty()) return std::nullopt;
    for (QChar c : rest)
      if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F) return std::nullopt;
    const qint64 v = rest.toLongLong(&ok, 16);
    return ok ? std::optional<qint64>(v) : std::nullopt;
  }
  const bool allHex = std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0x80 && isxdigit(c.toLatin1()); });
  if (allHex) {
    const qint64 v = t.toLongLong(&ok, 16);
    return ok ? std::optional<qint64>(v) : std::nullopt;
  }
  const qint64 v = t.toLongLong(&ok, 10);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The set removes duplicate channels and orders them ascending. For each channel the first
// CanbusNetwork in model order whose pin equals it is taken.
std::vector<CanbusNetwork*> getCanNetworks(const ConfigDeserialize* config) {
  std::vector<CanbusNetwork*> out;
  if (!config) return out;
  std::set<qint64> channels;
  for (const auto& connector : config->deviceType.connectors)
    for (const auto& pin : connector.pins)
      if (pin.isCan())
        for (const auto& [type, channel] : pin.ioTypes) channels.insert(channel);
  for (qint64 channel : channels) {
    for (const auto& device : config->ioDeviceModel().devices()) {
      auto* network = dynamic_cast<CanbusNetwork*>(device.get());
      if (network && network->getPin() == channel) {
        out.push_back(network);
        break;
      }
    }
  }
  return out;
}

// msgId 0x12A is written "12a": the filter "12" matches it, but "012" does not, since no leading
// zeros are written.
bool matchesFrameIdFilter(std::uint32_t msgId, const QString& filterText) {
  const QString filter = filterText.trimmed().toLower();
  if (filter.isEmpty()) return true;
  return QString::number(msgId, 16).startsWith(filter);
}

// Both ranges are inclusive, and negative decimals are rejected; the invalid-number message quotes
// the trimmed text.
CanIdCheck checkFrameId(const QString& text, bool extended) {
  const std::optional<qint64> id = parseCanIdSafe(text);
  if (!id) return {std::nullopt, QStringLiteral("Invalid number \"%1\".").arg(text.trimmed())};
  if (extended && (*id < 0 || *id > 0x1FFFFFFF))
    return {std::nullopt, QStringLiteral("Extended IDs must be between 0x0 and 0x1FFFFFFF.")};
  if (!extended && (*id < 0 || *id > 0x7FF))
    return {std::nullopt, QStringLiteral("Standard IDs must be between 0x000 and 0x7FF.")};
  return {id, {}};
}

}  // namespace oskro
