#include "features/expert_mode/domain/offline_segment_cache.h"

namespace oskro {

namespace {
OfflineSegmentCache::Segments& cache() {
  static OfflineSegmentCache::Segments segments;
  return segments;
}
}  // namespace

void OfflineSegmentCache::replace(const Segments& segments) { cache() = segments; }

void OfflineSegmentCache::clear() { cache().clear(); }

const OfflineSegmentCache::Segments& OfflineSegmentCache::segments() { return cache(); }

std::optional<QByteArray> OfflineSegmentCache::segment(SegmentType type) {
  for (const auto& [t, bytes] : cache())
    if (t == type) return bytes;
  return std::nullopt;
}

}  // namespace oskro
