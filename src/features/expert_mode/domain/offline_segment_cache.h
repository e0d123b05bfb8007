#pragma once

#include <QByteArray>
#include <optional>
#include <utility>
#include <vector>

#include "link/device_repository.h"

namespace oskro {

// The segments of a dropped backup, held for the expert tools while no unit is connected.
class OfflineSegmentCache {
 public:
  using Segments = std::vector<std::pair<SegmentType, QByteArray>>;

  // Replaces the whole cache with copies of these segments, in this order.
  static void replace(const Segments& segments);
  static void clear();
  static const Segments& segments();
  // The cached bytes of a segment, or nothing.
  static std::optional<QByteArray> segment(SegmentType type);
  static bool isEmpty() { return segments().empty(); }
};

}  // namespace oskro
