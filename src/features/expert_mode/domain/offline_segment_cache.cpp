/*
 * Keeps one process-wide SegmentMap behind static methods. replace fills it with deep copies and
 * clear empties it. read, hasSegments and hasAny only look into it, and each treats an empty list
 * as absent.
 */
#include "features/expert_mode/domain/offline_segment_cache.h"

namespace oskro {

namespace {
// A function-local static, built on first use and shared by every call.
SegmentMap& cache() {
  static SegmentMap segments;
  return segments;
}

// A deep copy: the cache never shares a list's storage with a caller.
QByteArray detached(const QByteArray& bytes) { return QByteArray(bytes.constData(), bytes.size()); }
}  // namespace

// The new map is built aside and moved in whole, so the old contents go only after every copy has
// been made.
void OfflineSegmentCache::replace(const SegmentMap& segments) {
  SegmentMap copy;
  for (const auto& [type, bytes] : segments) copy.insertOrAssign(type, detached(bytes));
  cache() = std::move(copy);
}

void OfflineSegmentCache::clear() { cache().clear(); }

std::optional<QByteArray> OfflineSegmentCache::read(SegmentType type) {
  const QByteArray* bytes = cache().find(type);
  if (!bytes || bytes->isEmpty()) return std::nullopt;
  return detached(*bytes);
}

bool OfflineSegmentCache::hasSegments() {
  for (const auto& [type, bytes] : cache())
    if (!bytes.isEmpty()) return true;
  return false;
}

// Goes through read, so a held but empty list does not count; stops at the first type that has
// bytes.
bool OfflineSegmentCache::hasAny() {
  for (SegmentType type : {SegmentType::dynamicAdaptation, SegmentType::dynamicAdaptationBackup,
                           SegmentType::staticAdaptation, SegmentType::config})
    if (read(type)) return true;
  return false;
}

}  // namespace oskro
