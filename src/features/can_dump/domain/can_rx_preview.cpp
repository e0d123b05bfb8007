/*
 * Works out which data bytes of a frame a receive input occupies, for highlighting in the preview.
 * rxDataByteSize gives how many bytes a signal type spans. rxHighlightMask turns offset and length
 * into a per-byte mask, clipped to the bytes shown.
 */
#include "features/can_dump/domain/can_rx_preview.h"

#include <algorithm>

#include "model/device_parameter.h"

namespace oskro {

namespace {

using Type = CanbusSignalInput::SignalType;

// All four bitfield kinds, signed ones included.
bool isBitfield(Type type) {
  return type == Type::stBitfieldLittleEndian || type == Type::stSignedBitfieldLittleEndian ||
         type == Type::stBitFieldBigEndian || type == Type::stSignedBitfieldBigEndian;
}

// Truncating, as the unit counts bytes of a bit position.
qint64 byteOf(qint64 bit) { return bit / 8; }

}  // namespace

// For bitfields, offset 6 and length 4 cover bits 6..9, so bytes 0..1, giving 2. Floats take 4
// whatever the length.
qint64 rxDataByteSize(Type type, qint64 offset, qint64 length) {
  if (type == Type::stFloatLittleEndian || type == Type::stFloatBigEndian) return 4;
  if (isBitfield(type)) return byteOf(offset + length - 1) - byteOf(offset) + 1;
  return length;
}

std::vector<bool> rxHighlightMask(Type type, std::optional<qint64> offset, std::optional<qint64> length,
                                  int byteCount) {
  std::vector<bool> mask(std::size_t(std::max(0, byteCount)), false);
  const qint64 o = offset.value_or(0);
  const qint64 l = length.value_or(1);
  qint64 first = 0;
  qint64 last = -1;
  // Only the two unsigned bitfield kinds take the offset in bits here; the rest start at byte o.
  // Example: a byte kind with offset 2 and length 3 marks bytes 2..4.
  if (type == Type::stBitfieldLittleEndian || type == Type::stBitFieldBigEndian) {
    first = byteOf(o);
    last = byteOf(o + l - 1);
  } else {
    first = o;
    last = o + rxDataByteSize(type, o, l) - 1;
  }
  // A negative start is raised to 0 and indexes from byteCount on are cut. A byteCount of zero or
  // below leaves an empty mask.
  for (qint64 i = std::max<qint64>(first, 0); i <= last && i < byteCount; ++i) mask[std::size_t(i)] = true;
  return mask;
}

std::vector<bool> rxHighlightMask(const CanbusSignalInput& input, int byteCount) {
  // An unset signal type reads as kind 0.
  const auto type = Type(input.signalType->intValue().value_or(0));
  return rxHighlightMask(type, input.offset->intValue(), input.length->intValue(), byteCount);
}

}  // namespace oskro
