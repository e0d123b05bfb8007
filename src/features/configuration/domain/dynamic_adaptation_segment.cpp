/*
 * Reads and rewrites the dynamic adaptation segment: a 4-byte little-endian length, a protobuf
 * payload of that length, and an optional CRC-32 trailer. decode checks the framing and records
 * the checksum verdict, learningState grades the touchpoint map found in the payload, and
 * withTouchpointReset zeroes the last four rows of that map. image serializes the payload again
 * and frames it through ConfigSerializer, so the bytes written back are sealed afresh.
 */
#include "features/configuration/domain/dynamic_adaptation_segment.h"

#include <QtEndian>
#include <string>

#include "core/utils/crc32.h"
#include "model/config/config_serializer.h"

namespace oskro {

namespace {

constexpr qsizetype kLengthSize = 4;
// A length word of all ones, like a length of zero, is read as no segment at all rather than as an
// error.
constexpr std::uint32_t kErased = 0xFFFFFFFFu;

// The caller must ensure that four bytes exist from at onward.
std::uint32_t readLe32(const QByteArray& bytes, qsizetype at) {
  return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData() + at));
}

}  // namespace

QString toString(DynamicAdaptationLearningState value) {
  switch (value) {
    case DynamicAdaptationLearningState::learnt: return QStringLiteral("DynamicAdaptationLearningState.learnt");
    case DynamicAdaptationLearningState::partiallyLearntTouchpointMissing:
      return QStringLiteral("DynamicAdaptationLearningState.partiallyLearntTouchpointMissing");
    case DynamicAdaptationLearningState::notLearnt: return QStringLiteral("DynamicAdaptationLearningState.notLearnt");
  }
  // An enum value outside the three cases gives an empty string.
  return {};
}

std::optional<DynamicAdaptationSegment> DynamicAdaptationSegment::decode(const QByteArray& segment) {
  if (segment.size() < kLengthSize) return std::nullopt;
  const std::uint32_t length = readLe32(segment, 0);
  if (length == 0 || length == kErased) return std::nullopt;
  const qsizetype held = segment.size() - kLengthSize;
  // The comparison runs in 64 bits, so a huge length cannot wrap past the check; a 10-byte segment
  // holds 6 payload bytes, so a length of 8 raises.
  if (static_cast<quint64>(length) > static_cast<quint64>(held))
    throw DynamicAdaptationError("Dynamic adaptation segment is invalid.");
  DynamicAdaptationSegment out;
  if (!out.data.ParseFromArray(segment.constData() + kLengthSize, static_cast<int>(length)))
    throw DynamicAdaptationError("Dynamic adaptation segment is invalid.");
  const qsizetype end = kLengthSize + static_cast<qsizetype>(length);
  const qsizetype trailer = segment.size() - end;
  // A segment that ends exactly where the payload ends has no trailer at all, which counts as
  // absent rather than mismatch.
  if (trailer == 0) {
    out.checksum = Checksum::absent;
  } else {
    // The CRC covers the length word and the payload and is compared with the first four trailer
    // bytes; any bytes after those are ignored, and a trailer of 1 to 3 bytes counts as a
    // mismatch.
    const bool matches = trailer >= 4 && readLe32(segment, end) == Crc32::compute(segment.left(end));
    out.checksum = matches ? Checksum::matches : Checksum::mismatch;
  }
  return out;
}

bool DynamicAdaptationSegment::hasContent() const {
  return data.inputs_size() > 0 || data.outputs_size() > 0 || data.maps_size() > 0 || data.drivers_size() > 0 ||
         data.canbus_size() > 0 || data.estimationdata_size() > 0 || data.canbusrouter_size() > 0;
}

const config::Map* DynamicAdaptationSegment::touchpointMap() const {
  for (const auto& map : data.maps()) {
    if (map.id() != kTouchpointMapId) continue;
    // The first map carrying the touchpoint id decides the result; if its config is empty the
    // answer is null even when a later map has the same id.
    return map.config().empty() ? nullptr : &map;
  }
  return nullptr;
}

config::Map* DynamicAdaptationSegment::touchpointMap() {
  // Reuses the const search; the returned pointer points into this object's own data.
  return const_cast<config::Map*>(std::as_const(*this).touchpointMap());
}

QByteArray DynamicAdaptationSegment::image() const {
  std::string payload;
  if (!data.SerializeToString(&payload))
    throw DynamicAdaptationError("Dynamic adaptation segment could not be written.");
  return ConfigSerializer::frame(QByteArray(payload.data(), qsizetype(payload.size())));
}

TouchpointRows touchpointRows(const config::Map3D& map) {
  const qint64 columns = map.x_size();
  const qint64 rows = map.y_size();
  // Four rows are required because the reset range covers them; with 10 columns and 6 rows the
  // range is values 20 to 60, the last 40 values.
  if (columns == 0 || rows < 4) throw DynamicAdaptationError("Touchpoint adaptation map has an invalid size.");
  if (map.values_size() < columns * rows)
    throw DynamicAdaptationError("Touchpoint adaptation map values are incomplete.");
  // The range is the tail of the first columns*rows values; any values beyond that count lie
  // outside the range.
  return {static_cast<int>(columns * (rows - 4)), static_cast<int>(columns * rows)};
}

config::Map3D parseTouchpointMap(const config::Map& map) {
  config::Map3D out;
  if (!out.ParseFromString(map.config())) throw DynamicAdaptationError("Touchpoint adaptation map could not be read.");
  return out;
}

DynamicAdaptationLearningState DynamicAdaptationSegment::learningState(
    const std::optional<DynamicAdaptationSegment>& segment) {
  // A missing segment, or one decoded with no entries in any list, is graded notLearnt.
  if (!segment || !segment->hasContent()) return DynamicAdaptationLearningState::notLearnt;
  const config::Map* map = segment->touchpointMap();
  if (!map) return DynamicAdaptationLearningState::partiallyLearntTouchpointMissing;
  try {
    const config::Map3D table = parseTouchpointMap(*map);
    const TouchpointRows range = touchpointRows(table);
    // A single zero anywhere in the last four rows means the touchpoint has not been learnt yet.
    for (int i = range.begin; i < range.end; ++i)
      if (table.values(i) == 0) return DynamicAdaptationLearningState::partiallyLearntTouchpointMissing;
    return DynamicAdaptationLearningState::learnt;
  } catch (const DynamicAdaptationError&) {
    return DynamicAdaptationLearningState::partiallyLearntTouchpointMissing;
  }
}

DynamicAdaptationSegment DynamicAdaptationSegment::withTouchpointReset(std::optional<DynamicAdaptationSegment> segment) {
  if (!segment) throw DynamicAdaptationError("Dynamic adaptation segment is empty.");
  config::Map* map = segment->touchpointMap();
  if (!map) throw DynamicAdaptationError("Touchpoint adaptation map 5 was not found.");
  config::Map3D table = parseTouchpointMap(*map);
  const TouchpointRows range = touchpointRows(table);
  // touchpointRows already checked that values holds at least range.end entries, so every index
  // here exists.
  for (int i = range.begin; i < range.end; ++i) table.set_values(i, 0);
  std::string bytes;
  table.SerializeToString(&bytes);
  map->set_config(std::move(bytes));
  // The checksum verdict stays in the returned segment, but image() builds new framing, so it has
  // no effect on the written bytes.
  return std::move(*segment);
}

}  // namespace oskro
