#pragma once

#include <QtGlobal>
#include <optional>
#include <vector>

#include "model/kinds/canbus_signal_input.h"

namespace oskro {

// How many data bytes a receive input's value takes: 4 for floats, the bytes a bit range spans
// for the bitfield kinds, else the length.
qint64 rxDataByteSize(CanbusSignalInput::SignalType type, qint64 offset, qint64 length);

// Which of `byteCount` bytes a receive input covers. The two plain bitfield kinds count offset
// and length in bits; every other kind starts at a byte. Parts outside the bytes are dropped.
// An unset offset counts as 0, an unset length as 1.
std::vector<bool> rxHighlightMask(CanbusSignalInput::SignalType type, std::optional<qint64> offset,
                                  std::optional<qint64> length, int byteCount);
// The same for the input's own type, offset and length.
std::vector<bool> rxHighlightMask(const CanbusSignalInput& input, int byteCount);

}  // namespace oskro
