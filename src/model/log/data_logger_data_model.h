#pragma once

#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

namespace oskro {

// One value of a logger packet: the channel id (none until the packet is labelled) and the
// raw value.
struct LogValue {
  std::optional<int> id;
  int value = 0;
};

// One logger packet: the unit's sequence number and clock (milliseconds) and one value per
// requested channel, in the order of the request. Packets have no value equality: they are
// passed around and compared as objects (DataLoggerPacket).
struct DataLoggerDataModel {
  qint64 seqNo = 0;
  qint64 timestamp = 0;
  std::vector<LogValue> data;
};

using DataLoggerPacket = std::shared_ptr<DataLoggerDataModel>;

}  // namespace oskro
