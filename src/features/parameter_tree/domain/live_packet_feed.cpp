/*
 * Turns each live packet into a channel-to-value hash that valueOf reads with one look-up, and
 * emits packetChanged after every setPacket, whether a packet was given or not.
 */
#include "features/parameter_tree/domain/live_packet_feed.h"

namespace oskro {

LivePacketFeed& LivePacketFeed::shared() {
  static LivePacketFeed feed;
  return feed;
}

void LivePacketFeed::setPacket(const DataLoggerPacket& packet) {
  values_.clear();
  if (packet) {
    values_.reserve(static_cast<qsizetype>(packet->data.size()));
    // Keeps only the first value of each channel: a later value with the same id is skipped, and
    // values with no id are dropped.
    for (const LogValue& v : packet->data)
      if (v.id && !values_.contains(*v.id)) values_.insert(*v.id, v.value);
  }
  emit packetChanged();
}

std::optional<int> LivePacketFeed::valueOf(qint64 channelId) const {
  const auto it = values_.constFind(channelId);
  if (it == values_.constEnd()) return std::nullopt;
  return *it;
}

}  // namespace oskro
