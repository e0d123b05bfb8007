/*
 * Defines a CAN signal input as a parameter tree, maps it to and from CanbusInputConfiguration,
 * and decodes and scales signal values from captured frame bytes. The constructor builds the tree
 * and adds listeners that forward network, frame id and frame type changes to the input frame
 * table while that table exists. serializeConfig checks the frame id and list indices and narrows
 * each value to its wire width. setValues maps a configuration back, and its setValue calls reach
 * the same listeners. decodeCanSignal sends each signal type to a byte, bit-field or float reader
 * that clamps positions into the data.
 */
#include "model/kinds/canbus_signal_input.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

#include "config_canbus.pb.h"
#include "model/conversions.h"
#include "model/kinds/canbus_frames.h"
#include "model/kinds/kind_support.h"

namespace oskro {
namespace {

using SignalType = CanbusSignalInput::SignalType;
using TimeoutType = CanbusSignalInput::TimeoutType;
using Message = config::CanbusInputConfiguration;

// The message type of each "Signal Type" index.
constexpr Message::InputType kWireTypes[] = {
    Message::UnsignedLittleEndian, Message::SignedLittleEndian, Message::BitField,
    Message::SignedBitField,       Message::UnsignedBigEndian,  Message::SignedBigEndian,
    Message::BitFieldBigEndian,    Message::SignedBitFieldBigEndian, Message::FloatLittleEndian,
    Message::FloatBigEndian,
};
// Must equal the number of entries in kWireTypes and signalTypeTexts, since serializeConfig uses
// it as the index bound and setValues as the search range.
constexpr int kSignalTypeCount = 10;

// Indexed by the Timeout Mode value: 0 keeps the old value, 1 uses the default, 2 uses the fault
// value, in the same order as TimeoutType and timeoutTypeTexts.
constexpr Message::TimeoutMode kTimeoutModes[] = {Message::UsePrevious, Message::UseDefault, Message::UseFault};

qint64 clampTo(qint64 value, qint64 low, qint64 high) { return std::min(std::max(value, low), high); }

// a + b without overflow, saturated at the 64-bit limits.
qint64 saturatingAdd(qint64 a, qint64 b) {
  qint64 sum = 0;
  // On overflow the sign of b tells which limit was crossed: a = max with b = 5 gives max, and a =
  // min with b = -5 gives min. This keeps offset + length from wrapping to a small end position.
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// The low `bits` bits of value as a two's-complement number (bits 1..64).
qint64 signExtend(quint64 value, int bits) {
  if (bits >= 64) return static_cast<qint64>(value);
  // Example with bits = 8 and value 0xF0: mask is 0xFF and bit 7 is set, so the upper 56 bits are
  // filled with ones and the result is -16. Both callers pass bits of at least 1, which the shift
  // by bits - 1 needs.
  const quint64 mask = (quint64{1} << bits) - 1;
  value &= mask;
  if (value & (quint64{1} << (bits - 1))) value |= ~mask;
  return static_cast<qint64>(value);
}

qint64 readInteger(SignalType type, qint64 offset, qint64 length, QByteArrayView data) {
  const qint64 n = data.size();
  // Offset and length are byte counts here. Both ends are clamped into the data: with 8 bytes,
  // offset 6 and length 4 read only bytes 6 and 7. A range wholly outside the data yields 0.
  if (n == 0) return 0;
  const qint64 start = clampTo(offset, 0, n);
  const qint64 end = clampTo(saturatingAdd(offset, length), 0, n);
  if (start >= end) return 0;
  const bool littleEndian = type == SignalType::stUnsignedLittleEndian || type == SignalType::stSignedLittleEndian;
  quint64 value = 0;
  for (qint64 i = start; i < end; ++i) {
    const auto byte = static_cast<quint8>(data[i]);
    if (littleEndian) {
      // Little-endian: byte k of the range lands at bit 8k, so {0x34, 0x12} gives 0x1234. Bytes
      // after the eighth would shift past 64 bits and are skipped.
      if (i - start < 8) value |= quint64{byte} << (8 * (i - start));
    } else {
      // Big-endian: each new byte becomes the lowest, so {0x34, 0x12} gives 0x3412. With more than
      // eight bytes the earliest ones are shifted out.
      value = (value << 8) | byte;
    }
  }
  if (type == SignalType::stSignedLittleEndian || type == SignalType::stSignedBigEndian)
    return signExtend(value, static_cast<int>(std::min<qint64>(8 * (end - start), 64)));
  return static_cast<qint64>(value);
}

qint64 readBitfield(bool bigEndian, bool isSigned, qint64 offset, qint64 length, QByteArrayView data) {
  const qint64 n = data.size();
  if (n == 0) return 0;
  const qint64 total = 8 * n;
  // Offset and length count bits here. The start is clamped to the last bit of the data and the
  // length to 1..32, so a length of 0 still reads one bit.
  const qint64 start = clampTo(offset, 0, total - 1);
  const qint64 count = clampTo(length, 1, 32);
  quint64 value = 0;
  int read = 0;
  // The loop stops at the end of the data, so read can be below count. read is the width used for
  // sign extension, and it is at least 1 because start lies inside the data.
  for (qint64 i = 0; i < count && start + i < total; ++i, ++read) {
    const qint64 p = start + i;
    const auto byte = static_cast<quint8>(data[p / 8]);
    if (bigEndian) {
      // Big-endian bit order: bit p is counted from the top of byte p / 8, and the first bit read
      // ends up most significant. With byte 0xB0, offset 0 and length 3 the bits are 1, 0, 1,
      // which gives 5, or -3 when signed.
      value = (value << 1) | ((byte >> (7 - p % 8)) & 1u);
    } else {
      // Little-endian bit order: bit p is bit p % 8 of byte p / 8, and the i-th bit read becomes
      // bit i. With byte 0xB0, offset 4 and length 4 the bits 4..7 are 1, 1, 0, 1, which gives 11.
      value |= quint64{(byte >> (p % 8)) & 1u} << i;
    }
  }
  return isSigned ? signExtend(value, read) : static_cast<qint64>(value);
}

qint64 readFloat(bool bigEndian, qint64 offset, QByteArrayView data) {
  const qint64 n = data.size();
  if (n == 0) return 0;
  // Offset counts bytes. Fewer than four whole bytes from the offset give 0 rather than a partial
  // float.
  const qint64 start = clampTo(offset, 0, n);
  const qint64 end = clampTo(saturatingAdd(offset, 4), 0, n);
  if (end - start < 4) return 0;
  quint32 bits = 0;
  std::memcpy(&bits, data.data() + start, 4);
  bits = bigEndian ? qFromBigEndian(bits) : qFromLittleEndian(bits);
  float value = 0;
  std::memcpy(&value, &bits, 4);
  // Truncation is toward zero: 2.9 gives 2 and -2.9 gives -2.
  const double truncated = std::trunc(static_cast<double>(value));
  // 2^63 is the first value beyond the 64-bit range; every float below it converts.
  if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0)
    throw CanSignalDecodeError("The float signal has no integer value");
  return static_cast<qint64>(truncated);
}

// a - b in 64-bit two's complement, without undefined overflow.
qint64 wrappingSub(qint64 a, qint64 b) {
  // Subtracting as unsigned gives the wrapped difference, for example max - (-1) wraps to min,
  // without signed overflow.
  return static_cast<qint64>(static_cast<quint64>(a) - static_cast<quint64>(b));
}

}  // namespace

QString toString(CanbusSignalInput::SignalType value) {
  static const char* const names[] = {
      "stUnsignedLittleEndian", "stSignedLittleEndian", "stBitfieldLittleEndian", "stSignedBitfieldLittleEndian",
      "stUnsignedBigEndian",    "stSignedBigEndian",    "stBitFieldBigEndian",    "stSignedBitfieldBigEndian",
      "stFloatLittleEndian",    "stFloatBigEndian",
  };
  return QStringLiteral("SignalType.") + QLatin1String(names[static_cast<int>(value)]);
}

QString toString(CanbusSignalInput::TimeoutType value) {
  static const char* const names[] = {"ttUsePrevious", "ttUseDefault", "ttUseFault"};
  return QStringLiteral("TimeoutType.") + QLatin1String(names[static_cast<int>(value)]);
}

const QStringList& CanbusSignalInput::signalTypeTexts() {
  static const QStringList texts{
      QStringLiteral("Unsigned little endian"),        QStringLiteral("Signed little endian"),
      QStringLiteral("Bitfield little endian"),        QStringLiteral("Signed bitfield little endian"),
      QStringLiteral("Unsigned big endian"),           QStringLiteral("Signed big endian"),
      QStringLiteral("Bitfield big endian"),           QStringLiteral("Signed bitfield big endian"),
      QStringLiteral("Float little endian"),           QStringLiteral("Float big endian"),
  };
  return texts;
}

const QStringList& CanbusSignalInput::timeoutTypeTexts() {
  static const QStringList texts{QStringLiteral("Keep old value"), QStringLiteral("Default value"),
                                 QStringLiteral("Fault value")};
  return texts;
}

// frames_ is a QPointer, so it reads as null once the frame table object is destroyed; each
// listener checks it before use.
CanbusSignalInput::CanbusSignalInput(CanbusInputFrames* frames) : frames_(frames) {
  const qint64 zero = 0;
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Canbus Signal"));
  const auto nodes = can_support::addSignalParameters(*parameter, signalTypeTexts());
  canId = nodes.canId;
  frameId = nodes.frameId;
  frameType = nodes.frameType;
  signalType = nodes.signalType;
  offset = nodes.offset;
  length = nodes.length;
  defaultValue = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Default Value"), {.value = zero});
  faultValue = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Fault Value"), {.value = zero});
  timeout = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Timeout"),
                                         {.value = zero, .intMinValue = 0, .intMaxValue = 50000});
  timeoutType = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Timeout Mode"),
                                             {.value = qint64{1}, .parameterValues = timeoutTypeTexts()});
  saturate = parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Saturation"), {.value = false});
  interpolation = parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Interpolation"), {.value = false});
  const ParameterOptions point{.value = zero, .intMinValue = -10000, .intMaxValue = 10000};
  interpolationInA = interpolation->addChildParameter(ParameterKind::integer, QStringLiteral("Interpolation In 1"), point);
  interpolationInB = interpolation->addChildParameter(ParameterKind::integer, QStringLiteral("Interpolation In 2"), point);
  interpolationOutA =
      interpolation->addChildParameter(ParameterKind::integer, QStringLiteral("Interpolation Out 1"), point);
  interpolationOutB =
      interpolation->addChildParameter(ParameterKind::integer, QStringLiteral("Interpolation Out 2"), point);
  auto* range = parameter->addChildParameter(ParameterKind::nothing, QStringLiteral("Allowed Range"));
  faultMinValue = range->addChildParameter(ParameterKind::integer, QStringLiteral("Allowed Range Min"), {.value = zero});
  faultMaxValue = range->addChildParameter(ParameterKind::integer, QStringLiteral("Allowed Range Max"), {.value = zero});

  // Each listener passes this input and its new setting to the frame table, so a change from the
  // editor or from setValues updates the input's record at once.
  canId->listen(this, [this](DeviceParameter&) {
    if (frames_) frames_->updateCanNetwork(this, canNetworkValue());
  });
  frameId->listen(this, [this](DeviceParameter&) {
    if (frames_) frames_->updateFrameId(this, frameIdValue());
  });
  frameType->listen(this, [this](DeviceParameter&) {
    if (frames_)
      frames_->updateFrameType(this, frameTypeValue() == FrameType::ftExtended ? CanInputFrameType::extended
                                                                              : CanInputFrameType::standard);
  });
}

QString CanbusSignalInput::deviceTypeName() const { return QStringLiteral("CAN Bus Input"); }

QString CanbusSignalInput::defaultItemName() const {
  // Example: network 1, frame 0x123, offset 0 and length 8 give CAN Bus Input 1#123:0:8.
  return QStringLiteral("CAN Bus Input %1#%2:%3:%4")
      .arg(getPin())
      .arg(can_support::frameIdText(frameIdValue()))
      .arg(offset->intValue().value_or(0))
      .arg(length->intValue().value_or(0));
}

qint64 CanbusSignalInput::getPin() const { return canNetworkValue(); }

CanbusInputFrames* CanbusSignalInput::frames() const { return frames_.data(); }

void CanbusSignalInput::setPin(qint64 pin) { canId->setValue(pin); }

qint64 CanbusSignalInput::canNetworkValue() const { return canId->intValue().value_or(0); }

qint64 CanbusSignalInput::frameIdValue() const { return frameId->intValue().value_or(0); }

FrameType CanbusSignalInput::frameTypeValue() const {
  return can_support::frameTypeOfIndex(frameType->intValue().value_or(0));
}

void CanbusSignalInput::detach() {
  if (frames_) frames_->removeInputFrame(this);
}

QByteArray CanbusSignalInput::serializeConfig() const {
  using conversion::toInt32;
  using conversion::toUInt32;
  const auto value = [](const DeviceParameter* node) { return node->intValue().value_or(0); };
  const auto flag = [](const DeviceParameter* node) { return node->flagValue().value_or(false); };

  Message message;
  const FrameType type = frameTypeValue();
  // An identifier outside the frame type's range throws here, before any field is converted.
  can_support::checkFrameId(*this, frameIdValue(), type);
  message.set_messageid(toUInt32(frameIdValue(), "messageId"));
  message.set_messageidtype(type == FrameType::ftExtended ? Message::Extended : Message::Standard);
  // Each value is narrowed with its field name for error messages. The list index passes through
  // kind_support::requireIndex with the table size before it indexes kWireTypes. The network
  // number is not part of this message.
  message.set_type(kWireTypes[kind_support::requireIndex(*this, signalType, value(signalType), kSignalTypeCount)]);
  message.set_offset(toUInt32(value(offset), "offset"));
  message.set_length(toUInt32(value(length), "length"));
  message.set_defaultvalue(toInt32(value(defaultValue), "defaultValue"));
  message.set_faultvalue(toInt32(value(faultValue), "faultValue"));
  message.set_timeout(toUInt32(value(timeout), "timeout"));
  message.set_timeoutmode(
      kTimeoutModes[kind_support::requireIndex(*this, timeoutType, timeoutType->intValue().value_or(1), 3)]);
  message.set_saturate(flag(saturate));
  message.set_enableinterpolation(flag(interpolation));
  message.set_rawminvalue(toInt32(value(interpolationInA), "rawMinValue"));
  message.set_rawmaxvalue(toInt32(value(interpolationInB), "rawMaxValue"));
  message.set_outminvalue(toInt32(value(interpolationOutA), "outMinValue"));
  message.set_outmaxvalue(toInt32(value(interpolationOutB), "outMaxValue"));
  message.set_faultminvalue(toInt32(value(faultMinValue), "faultMinValue"));
  message.set_faultmaxvalue(toInt32(value(faultMaxValue), "faultMaxValue"));
  return kind_support::toBytes(message);
}

void CanbusSignalInput::deserializeConfig(const QByteArray& bytes) {
  Message message;
  kind_support::parse(message, bytes, *this);
  setValues(message);
}

void CanbusSignalInput::setValues(const config::CanbusInputConfiguration& m) {
  frameId->setValue(qint64{m.messageid()});
  frameType->setValue(qint64{m.messageidtype() == Message::Standard ? 0 : 1});
  qint64 index = 0;
  // Reverse lookup of the wire type. A type not in kWireTypes leaves index 0, unsigned little
  // endian.
  for (int i = 0; i < kSignalTypeCount; ++i)
    if (kWireTypes[i] == m.type()) index = i;
  signalType->setValue(index);
  offset->setValue(qint64{m.offset()});
  length->setValue(qint64{m.length()});
  defaultValue->setValue(qint64{m.defaultvalue()});
  faultValue->setValue(qint64{m.faultvalue()});
  timeout->setValue(qint64{m.timeout()});
  // Any mode other than UseFault or UseDefault becomes 0, Keep old value.
  timeoutType->setValue(qint64{m.timeoutmode() == Message::UseFault     ? 2
                               : m.timeoutmode() == Message::UseDefault ? 1
                                                                        : 0});
  saturate->setValue(m.saturate());
  interpolation->setValue(m.enableinterpolation());
  interpolationInA->setValue(qint64{m.rawminvalue()});
  interpolationInB->setValue(qint64{m.rawmaxvalue()});
  interpolationOutA->setValue(qint64{m.outminvalue()});
  interpolationOutB->setValue(qint64{m.outmaxvalue()});
  faultMinValue->setValue(qint64{m.faultminvalue()});
  faultMaxValue->setValue(qint64{m.faultmaxvalue()});
}

qint64 decodeCanSignal(SignalType type, qint64 offset, qint64 length, QByteArrayView data) {
  switch (type) {
    case SignalType::stFloatLittleEndian: return readFloat(false, offset, data);
    case SignalType::stFloatBigEndian: return readFloat(true, offset, data);
    case SignalType::stBitfieldLittleEndian: return readBitfield(false, false, offset, length, data);
    case SignalType::stBitFieldBigEndian: return readBitfield(true, false, offset, length, data);
    // Signed bit fields are bit fields too, read with their sign.
    case SignalType::stSignedBitfieldLittleEndian: return readBitfield(false, true, offset, length, data);
    case SignalType::stSignedBitfieldBigEndian: return readBitfield(true, true, offset, length, data);
    // The four byte-aligned integer types share readInteger, which takes byte order and sign from
    // the type.
    default: return readInteger(type, offset, length, data);
  }
}

qint64 CanbusSignalInputToCustomInput::decodeRaw(QByteArrayView data) const {
  const qint64 index = input_.signalType->intValue().value_or(0);
  // An index outside the list decodes as unsigned big endian.
  const auto type = index >= 0 && index < kSignalTypeCount ? static_cast<SignalType>(index)
                                                           : SignalType::stUnsignedBigEndian;
  return decodeCanSignal(type, input_.offset->intValue().value_or(0), input_.length->intValue().value_or(0), data);
}

qint64 CanbusSignalInputToCustomInput::interpolate(qint64 raw) const {
  const qint64 in1 = input_.interpolationInA->intValue().value_or(0);
  const qint64 in2 = input_.interpolationInB->intValue().value_or(0);
  const qint64 out1 = input_.interpolationOutA->intValue().value_or(0);
  const qint64 out2 = input_.interpolationOutB->intValue().value_or(0);
  // This guard avoids a division by zero in the next line.
  if (in1 == in2) return out2;
  // Example: In 0..100 mapped to Out 0..1000. Raw 50 gives t = 0.5 and 500, and raw 150 gives t =
  // 1.5 and 1500. Differences wrap in 64 bits and are then divided as doubles.
  const double t = static_cast<double>(wrappingSub(raw, in1)) / static_cast<double>(wrappingSub(in2, in1));
  const double v = static_cast<double>(out1) + static_cast<double>(wrappingSub(out2, out1)) * t;
  const double truncated = std::trunc(v);
  // Far extrapolations saturate at the 64-bit limits.
  if (truncated >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
  if (truncated < -9223372036854775808.0) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(truncated);
}

}  // namespace oskro
