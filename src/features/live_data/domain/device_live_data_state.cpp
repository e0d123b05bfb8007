/*
 * Builds the diagnostic text of the live-data states and events, and compares start events. The
 * variant-wide toString overloads dispatch to each alternative's own toString. The received state
 * and the received event share the packet text.
 */
#include "features/live_data/domain/device_live_data_state.h"

#include <QStringList>

#include "features/live_data/domain/device_live_data_event.h"

namespace oskro {

QString packetText(const DataLoggerPacket& packet) {
  // A packet handle without a packet prints as null instead of being dereferenced.
  if (!packet) return QStringLiteral("null");
  QStringList values;
  for (const LogValue& v : packet->data) {
    values << QStringLiteral("LogValue(id: %1, value: %2)")
                  .arg(v.id ? QString::number(*v.id) : QStringLiteral("null"))
                  .arg(v.value);
  }
  return QStringLiteral("DataLoggerDataModel(seqNo: %1, timestamp: %2, data: [%3])")
      .arg(packet->seqNo)
      .arg(packet->timestamp)
      .arg(values.join(QStringLiteral(", ")));
}

QString DeviceLiveDataReceived::toString() const {
  return QStringLiteral("DeviceLiveDataState.receivedLogData(data: %1)").arg(packetText(data));
}

QString toString(const DeviceLiveDataState& state) {
  return std::visit([](const auto& s) { return s.toString(); }, state);
}

// Channel lists match only with the same ids and names at the same positions; the same channels in
// another order differ.
bool DeviceLiveDataStart::operator==(const DeviceLiveDataStart& other) const {
  if (channels.size() != other.channels.size()) return false;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (channels[i].channelId != other.channels[i].channelId || channels[i].name != other.channels[i].name) {
      return false;
    }
  }
  return true;  // the passive flag is not compared
}

QString DeviceLiveDataStart::toString() const {
  QStringList items;
  for (const auto& c : channels) {
    items << QStringLiteral("DeviceLiveDataRequestModel(channelId: %1, name: %2)").arg(c.channelId).arg(c.name);
  }
  // The two-string arg fills %1 and %2 in one pass, so a channel name holding a percent marker is
  // not filled again.
  return QStringLiteral("DeviceLiveDataEvent.start(channels: [%1], passive: %2)")
      .arg(items.join(QStringLiteral(", ")), passive ? QStringLiteral("true") : QStringLiteral("false"));
}

QString DeviceLiveDataReceivedLogData::toString() const {
  return QStringLiteral("DeviceLiveDataEvent.receivedLogData(data: %1)").arg(packetText(data));
}

QString toString(const DeviceLiveDataEvent& event) {
  return std::visit([](const auto& e) { return e.toString(); }, event);
}

}  // namespace oskro
