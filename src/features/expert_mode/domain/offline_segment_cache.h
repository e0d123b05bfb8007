#pragma once

#include <QByteArray>
#include <optional>

#include "link/device_repository.h"

namespace oskro {

// The storage segments of the last backup dropped while no unit was connected, held in memory
// for the segment reader and the pressure calculator. The cache owns its lists: it copies what
// it is given and hands out copies. An empty list counts as absent for every reader. Only the
// UI event loop touches it.
class OfflineSegmentCache {
 public:
  // The whole cache becomes copies of these segments, empty ones included; what was held
  // before and is not given is gone.
  static void replace(const SegmentMap& segments);
  static void clear();
  // A copy of the segment's bytes; nothing when it is not held or empty.
  static std::optional<QByteArray> read(SegmentType type);
  // At least one held segment has bytes, whatever its type.
  static bool hasSegments();
  // read gives bytes for dynamicAdaptation, dynamicAdaptationBackup, staticAdaptation or config
  // (the segments the pressure calculator can work from).
  static bool hasAny();
};

}  // namespace oskro
