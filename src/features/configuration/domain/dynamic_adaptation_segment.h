#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

#include "config.pb.h"
#include "config_maps.pb.h"

namespace oskro {

// How much of the unit's dynamic adaptation is learnt.
enum class DynamicAdaptationLearningState { learnt, partiallyLearntTouchpointMissing, notLearnt };

QString toString(DynamicAdaptationLearningState value);

// A dynamic adaptation segment or its touchpoint map that cannot be used; what() is the
// text the user sees.
class DynamicAdaptationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The dynamic adaptation segment as the unit stores it: the payload length (32-bit
// little-endian), a ConfigData payload and, usually, the CRC-32 of length and payload
// (32-bit little-endian). Fields this application does not interpret stay in the message
// and are written back as they were read.
struct DynamicAdaptationSegment {
  // The id of the map that holds the touchpoint adaptation.
  static constexpr std::uint32_t kTouchpointMapId = 5;

  enum class Checksum { absent, matches, mismatch };

  config::ConfigData data;
  Checksum checksum = Checksum::absent;

  // None for an erased segment (length 0 or 0xFFFFFFFF) or one shorter than its length
  // word. Raises "Dynamic adaptation segment is invalid." when the length claims more bytes
  // than the segment holds, or when the payload is no ConfigData message.
  static std::optional<DynamicAdaptationSegment> decode(const QByteArray& segment);

  // Any of inputs, outputs, maps, drivers, canbus, estimationData, canbusRouter present.
  bool hasContent() const;
  // The first map with the touchpoint id; none when there is none or its config is empty
  // (a later map with the same id is not looked at).
  config::Map* touchpointMap();
  const config::Map* touchpointMap() const;

  // The segment image of the message: length, payload, CRC over both.
  QByteArray image() const;

  // The learning state of a decoded segment (none: nothing stored).
  static DynamicAdaptationLearningState learningState(const std::optional<DynamicAdaptationSegment>& segment);

  // Clears the last four rows of the touchpoint map. Raises "Dynamic adaptation segment is
  // empty." (nothing stored), "Touchpoint adaptation map 5 was not found.", and the map's
  // own errors (see touchpointRows).
  static DynamicAdaptationSegment withTouchpointReset(std::optional<DynamicAdaptationSegment> segment);
};

// Value indexes [begin, end) of the last four rows of a Map3D, stored row by row.
struct TouchpointRows {
  int begin = 0;
  int end = 0;
  bool operator==(const TouchpointRows&) const = default;
};

// Raises "Touchpoint adaptation map has an invalid size." (no columns, fewer than four
// rows) or "Touchpoint adaptation map values are incomplete.".
TouchpointRows touchpointRows(const config::Map3D& map);

// The Map3D held by a map's config; raises "Touchpoint adaptation map could not be read."
// when the bytes are no Map3D message.
config::Map3D parseTouchpointMap(const config::Map& map);

}  // namespace oskro
