#pragma once

#include <QHash>
#include <QObject>
#include <optional>

#include "model/log/data_logger_data_model.h"

namespace oskro {

// The latest packet of live values, as the device rows' value badges read it. The shell
// hands it every state of the live data holder: a received packet, or none for any other
// state. One look-up table is built per packet, so a badge costs one hash look-up.
class LivePacketFeed : public QObject {
  Q_OBJECT
 public:
  // The application's feed.
  static LivePacketFeed& shared();

  // A packet (a received state) or null (any other state of the holder).
  void setPacket(const DataLoggerPacket& packet);
  // The first value of that channel in the current packet; none without a packet or
  // when the packet lacks the channel.
  std::optional<int> valueOf(qint64 channelId) const;
  // True while the current packet holds at least one value.
  bool hasValues() const { return !values_.isEmpty(); }

 signals:
  void packetChanged();

 private:
  QHash<qint64, int> values_;
};

}  // namespace oskro
