#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/insertion_ordered_map.h"
#include "features/can_dump/data/can_frame.h"
#include "model/log/log_channel.h"
#include "model/log/log_series.h"

namespace oskro {

// Bit order and value kind of a CAN signal. The index (0..5) is what JSON stores; the clipboard
// form uses the index plus one.
enum class CanSignalMode {
  unsignedLittleEndian = 0,
  unsignedBigEndian = 1,
  signedLittleEndian = 2,
  signedBigEndian = 3,
  float32LittleEndian = 4,
  float32BigEndian = 5,
};

namespace can_signal_mode {
// One-based mode number to mode, clamped: 1 and below give unsignedLittleEndian, 6 and above
// float32BigEndian.
CanSignalMode fromQtValue(std::int64_t n);
// The mode at a zero-based index clamped to 0..5.
CanSignalMode fromIndex(std::int64_t index);
inline int index(CanSignalMode mode) { return int(mode); }
// "LE uint", "BE uint", "LE int", "BE int", "float32 (LE)", "float32 (BE)".
QString label(CanSignalMode mode);
// Most significant bit first: the three big-endian modes.
bool msbFirst(CanSignalMode mode);
}  // namespace can_signal_mode

// One user-defined signal of the expert analysis. Mutable: the signal table edits its fields in
// place and then publishes a new list of the same objects. Identity is `id`.
struct CanSignalDefinition {
  QString id;
  std::int64_t bus = 0;
  std::int64_t frame = 0;
  std::int64_t offsetBits = 0;
  std::int64_t lengthBits = 8;
  double multiplier = 1.0;
  double add = 0.0;
  CanSignalMode mode = CanSignalMode::unsignedLittleEndian;
  bool show = true;
  std::int64_t muxOffsetBits = 0;
  std::int64_t muxLengthBits = 0;
  std::int64_t muxValue = 0;
  std::int64_t frameLength = -1;
  QString comment;
  std::int64_t plotIndex = 0;

  // Field-wise comparison for tests (the system itself compares signals by identity).
  bool sameFields(const CanSignalDefinition& other) const;
};

using CanSignalPtr = std::shared_ptr<CanSignalDefinition>;
using CanSignalList = std::vector<CanSignalPtr>;

// Extracts `length` bits from `start` in the mode's bit order (bits outside the data skipped:
// little-endian leaves zeros in their place, big-endian appends nothing for them).
std::uint64_t extractBits(const CanPayload& data, std::int64_t start, std::int64_t length, bool msbFirst);

// The raw value of the signal in the frame, or none when the frame does not carry it (other bus
// or identifier, other data length, length outside 1..64, unselected multiplexer).
std::optional<double> decodeRawValue(const CanSignalDefinition& signal, const CanFrame& frame);
bool matchesMux(const CanSignalDefinition& signal, const CanFrame& frame);
// One series per shown signal: "CAN<bus> 0x<ID> @<offset>", and for a repeated name the name
// with " (" + the first four characters of the id + ")"; should that be taken too, " #2",
// " #3", ... follow. Sample value raw * multiplier + add at the frame's time in whole ms.
SeriesMap buildSeries(const std::vector<CanFrame>& frames, const CanSignalList& signalList);
// "No matching frames", "const 12", "values [0, 1, 2]" (2..17 distinct values) or
// "min: a  max: b" once 18 distinct values were seen; raw values.
QString summarizeAnalysis(const std::vector<CanFrame>& frames, const CanSignalDefinition& signal);
// The frames of a buffer by bus and identifier, each list in buffer order: a signal decodes
// only from its own list, so that many signals over a long buffer skip the other frames.
class CanFrameIndex {
 public:
  explicit CanFrameIndex(const std::vector<CanFrame>& frames);
  const std::vector<const CanFrame*>& framesOf(std::int64_t bus, std::int64_t frame) const;

 private:
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<const CanFrame*>> lists_;
};
// The same as over the whole buffer the index was made of.
SeriesMap buildSeries(const CanFrameIndex& index, const CanSignalList& signalList);
QString summarizeAnalysis(const CanFrameIndex& index, const CanSignalDefinition& signal);
// Lower-case hexadecimal without leading zeros, a sign for negative values.
QString hexText(std::int64_t value);
// Whole values without a decimal point, others (NaN and the infinities too) with three decimals.
QString _fmtValue(double value);

}  // namespace oskro
