/*
 * Reads and writes protocol-buffer wire data against a runtime descriptor that maps field numbers
 * to types. DynByteReader and DynByteWriter handle varints, zig-zag, little-endian fixed values
 * and length-delimited bytes. mergeFromBuffer decodes a field into a typed value when its declared
 * type matches the wire type, and otherwise keeps the field's bytes as read. Every field read
 * becomes an entry in order, and each decoded one is also stored in values by number.
 * writeToBuffer replays the entries, taking each known field's value from values when present,
 * then appends values that no entry wrote.
 */
#include "core/utils/dyn_message.h"

#include <QStringDecoder>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace oskro {

namespace {

// Indexed by DynFieldType's numeric value in both toString and parseDynFieldType, so the order
// here must follow the enumerators.
constexpr const char* kTypeNames[] = {"int32",  "sint32", "uint32", "int64", "sint64", "uint64",
                                      "float",  "double", "bool",   "string", "bytes"};

[[noreturn]] void fail(DynMessageError::Kind kind, const QString& text) {
  throw DynMessageError(kind, text.toStdString());
}

// ~(n & 1) + 1 is 0 for even n and all ones for odd n: n = 3 gives 1 ^ all ones = -2, and n = 4
// gives 2.
qint64 zigZagDecode(quint64 n) { return static_cast<qint64>((n >> 1) ^ (~(n & 1) + 1)); }

// The indexes follow DynValue's alternatives in the order none, integer, real, flag, text, bytes,
// then the list of numbers.
QString kindOf(const DynValue& value) {
  switch (value.index()) {
    case 0: return QStringLiteral("no value");
    case 1: return QStringLiteral("a whole number");
    case 2: return QStringLiteral("a real number");
    case 3: return QStringLiteral("a flag");
    case 4: return QStringLiteral("a text");
    case 5: return QStringLiteral("bytes");
    default: return QStringLiteral("a list of numbers");
  }
}

// Thrown as an argument error, naming the field, its declared type and the kind of value actually
// held.
[[noreturn]] void failWrongKind(DynFieldType type, const DynValue& value, int fieldNumber) {
  fail(DynMessageError::Kind::argument,
       QStringLiteral("Field %1 of type %2 cannot hold %3").arg(fieldNumber).arg(toString(type), kindOf(value)));
}

// Single-precision value of a double, rounded to nearest; out of range gives infinity
// (spelled out: the plain conversion of such a double is undefined in C++).
float toSingle(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Only finite values beyond the single range take this path; NaN and the infinities convert
  // directly.
  if (std::isfinite(value) && std::fabs(value) > kMax) {
    // Halfway between the largest single and 2^128 and above rounds to infinity.
    constexpr double kOverflow = 0x1.ffffffp127;
    // Below the halfway point, the value rounds down to the largest single.
    const float magnitude = std::fabs(value) >= kOverflow ? std::numeric_limits<float>::infinity()
                                                          : std::numeric_limits<float>::max();
    // The input's sign is kept: -1e39 gives negative infinity.
    return std::copysign(magnitude, static_cast<float>(value < 0 ? -1.0 : 1.0));
  }
  return static_cast<float>(value);
}

// The bit patterns of a single and of a double NaN carry the same payload in the top
// of their fraction. The hardware conversions set the quiet bit of a signalling NaN,
// which would change the bytes of a float read and written back; NaNs are therefore
// converted by hand, payload and quiet bit as they are.
constexpr quint32 kSingleExponent = 0x7F800000u;
constexpr quint32 kSingleFraction = 0x007FFFFFu;
constexpr quint64 kDoubleExponent = 0x7FF0000000000000ull;
// The difference between the fraction widths: a single's fraction sits 29 bits higher inside a
// double.
constexpr int kFractionShift = 52 - 23;

// Only NaN patterns (all exponent bits set, nonzero fraction) are widened by hand. Everything
// else, infinities included, goes through the ordinary conversion, which is exact from single to
// double.
double singleBitsToDouble(quint32 bits) {
  if ((bits & kSingleExponent) == kSingleExponent && (bits & kSingleFraction) != 0) {
    const quint64 wide = (static_cast<quint64>(bits >> 31) << 63) | kDoubleExponent |
                         (static_cast<quint64>(bits & kSingleFraction) << kFractionShift);
    double real = 0;
    std::memcpy(&real, &wide, sizeof real);
    return real;
  }
  float single = 0;
  std::memcpy(&single, &bits, sizeof single);
  return static_cast<double>(single);
}

// The reverse of singleBitsToDouble: a NaN keeps its sign and the top 23 bits of its double
// fraction, with the quiet bit as it is.
quint32 doubleToSingleBits(double value) {
  if (std::isnan(value)) {
    quint64 wide = 0;
    std::memcpy(&wide, &value, sizeof wide);
    quint32 fraction = static_cast<quint32>(wide >> kFractionShift) & kSingleFraction;
    // A payload only in the low bits of the double would leave an infinity: keep it a
    // NaN (a quiet one).
    if (fraction == 0) fraction = 0x00400000u;
    return (static_cast<quint32>(wide >> 63) << 31) | kSingleExponent | fraction;
  }
  const float single = toSingle(value);
  quint32 bits = 0;
  std::memcpy(&bits, &single, sizeof bits);
  return bits;
}

}  // namespace

// Example form: "DynFieldType." followed by the name, such as "DynFieldType.string".
QString toString(DynFieldType type) {
  return QStringLiteral("DynFieldType.") + QLatin1String(kTypeNames[static_cast<int>(type)]);
}

// Exact, case-sensitive match; the matching index is cast to the enumerator, and no match throws
// an argument error.
DynFieldType parseDynFieldType(const QString& text) {
  for (int i = 0; i < static_cast<int>(std::size(kTypeNames)); ++i)
    if (text == QLatin1String(kTypeNames[i])) return static_cast<DynFieldType>(i);
  fail(DynMessageError::Kind::argument, QStringLiteral("Unsupported field type: ") + text);
}

const DynFieldDescriptor* DynMessageDescriptor::byNumber(qint64 fieldNumber) const {
  // Numbers outside int return nullptr before the cast, so a narrowed number can never match
  // another field.
  if (fieldNumber < std::numeric_limits<int>::min() || fieldNumber > std::numeric_limits<int>::max()) return nullptr;
  const auto it = fields.find(static_cast<int>(fieldNumber));
  return it == fields.end() ? nullptr : &it->second;
}

// ---- reader

quint32 DynByteReader::readVarint32() {
  quint64 value = 0;
  // At most 5 bytes of 7 bits each, low group first. Bits beyond 32 from the fifth byte are
  // dropped by the final cast. Example: 0xAC 0x02 gives 0x2C | 2 << 7 = 300.
  for (int i = 0; i < 5; ++i) {
    if (pos_ >= bytes_.size()) fail(DynMessageError::Kind::state, QStringLiteral("Unexpected EOF while reading varint32"));
    const auto byte = static_cast<quint8>(bytes_[pos_++]);
    value |= static_cast<quint64>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) return static_cast<quint32>(value);
  }
  fail(DynMessageError::Kind::state, QStringLiteral("varint32 too long"));
}

quint64 DynByteReader::readVarint64() {
  quint64 value = 0;
  // Ten groups cover 70 bits; the tenth byte contributes only its lowest bit, shifted to bit 63.
  for (int i = 0; i < 10; ++i) {
    if (pos_ >= bytes_.size()) fail(DynMessageError::Kind::state, QStringLiteral("Unexpected EOF while reading varint64"));
    const auto byte = static_cast<quint8>(bytes_[pos_++]);
    value |= static_cast<quint64>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) return value;
  }
  fail(DynMessageError::Kind::state, QStringLiteral("varint64 too long"));
}

// Gives the value together with the exact bytes it occupied, so a caller can copy them back
// unchanged.
std::pair<quint32, QByteArray> DynByteReader::readVarint32WithRaw() {
  const qsizetype start = pos_;
  const quint32 value = readVarint32();
  return {value, bytesSince(start)};
}

std::pair<quint64, QByteArray> DynByteReader::readVarint64WithRaw() {
  const qsizetype start = pos_;
  const quint64 value = readVarint64();
  return {value, bytesSince(start)};
}

quint64 DynByteReader::readFixed(int n) {
  // Checked against the bytes left before reading anything, so a short buffer throws and the
  // position does not move.
  if (n > bytes_.size() - pos_)
    fail(DynMessageError::Kind::state, QStringLiteral("Unexpected EOF while reading %1 bytes").arg(n));
  quint64 value = 0;
  // Little-endian, assembled from the last byte down: 01 02 03 04 gives 0x04030201.
  for (int i = n - 1; i >= 0; --i) value = (value << 8) | static_cast<quint8>(bytes_[pos_ + i]);
  pos_ += n;
  return value;
}

QByteArray DynByteReader::readBytes(quint64 n) {
  // Compared as unsigned 64-bit values, so a huge declared length fails the check instead of
  // wrapping.
  const auto remaining = static_cast<quint64>(bytes_.size() - pos_);
  if (n > remaining)
    fail(DynMessageError::Kind::state, QStringLiteral("Unexpected EOF while reading %1 bytes").arg(n));
  QByteArray result = bytes_.mid(pos_, static_cast<qsizetype>(n));
  pos_ += static_cast<qsizetype>(n);
  return result;
}

// ---- writer

void DynByteWriter::writeVarint64(quint64 value) {
  // Seven bits per byte, low group first, with the high bit set on every byte but the last: 300
  // writes 0xAC 0x02.
  while (value >= 0x80) {
    writeByte(static_cast<quint8>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  writeByte(static_cast<quint8>(value));
}

void DynByteWriter::writeZigZag32(qint64 n) {
  // Values outside the 32-bit range use the 64-bit encoding.
  if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()) {
    writeZigZag64(n);
    return;
  }
  // n >> 31 is 0 or all ones, so -1 writes 1 and 1 writes 2.
  writeVarint64((static_cast<quint64>(n) << 1) ^ static_cast<quint64>(n >> 31));
}

void DynByteWriter::writeZigZag64(qint64 n) {
  writeVarint64((static_cast<quint64>(n) << 1) ^ static_cast<quint64>(n >> 63));
}

void DynByteWriter::writeFloatLE(double value) {
  // Goes through doubleToSingleBits, so NaN payloads survive and out-of-range values become
  // infinity or the largest single.
  const quint32 bits = doubleToSingleBits(value);
  for (int i = 0; i < 4; ++i) writeByte(static_cast<quint8>(bits >> (8 * i)));
}

void DynByteWriter::writeDoubleLE(double value) {
  quint64 bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) writeByte(static_cast<quint8>(bits >> (8 * i)));
}

void DynByteWriter::writeLengthDelimited(const QByteArray& bytes) {
  writeVarint64(static_cast<quint64>(bytes.size()));
  writeRaw(bytes);
}

// ---- message

DynMessage::DynMessage(std::shared_ptr<const DynMessageDescriptor> descriptor) : descriptor_(std::move(descriptor)) {
  // The descriptor is never null afterwards; with an empty one every field is unknown and kept as
  // raw bytes.
  if (!descriptor_) descriptor_ = std::make_shared<const DynMessageDescriptor>();
}

int DynMessage::wireTypeFor(DynFieldType type) {
  // Varint (0) for every integer type and bool, 64-bit (1) for double, length-delimited (2) for
  // text and bytes, and 32-bit (5) for float.
  switch (type) {
    case DynFieldType::float_: return 5;
    case DynFieldType::double_: return 1;
    case DynFieldType::string:
    case DynFieldType::bytes: return 2;
    default: return 0;
  }
}

void DynMessage::writeValue(DynByteWriter& writer, DynFieldType type, const DynValue& value, int fieldNumber) {
  // Each case checks that the value's alternative fits the declared type and otherwise throws an
  // argument error.
  const qint64* whole = std::get_if<qint64>(&value);
  switch (type) {
    case DynFieldType::int32:
    case DynFieldType::uint32:
    case DynFieldType::int64:
    case DynFieldType::uint64:
      if (!whole) failWrongKind(type, value, fieldNumber);
      // A negative number is written as its 64-bit two's complement, so -1 takes ten bytes even
      // for int32.
      writer.writeVarint64(static_cast<quint64>(*whole));
      return;
    case DynFieldType::sint32:
      if (!whole) failWrongKind(type, value, fieldNumber);
      writer.writeZigZag32(*whole);
      return;
    case DynFieldType::sint64:
      if (!whole) failWrongKind(type, value, fieldNumber);
      writer.writeZigZag64(*whole);
      return;
    case DynFieldType::float_:
    case DynFieldType::double_: {
      double real = 0;
      // A whole number is also accepted for float and double and is converted to a real first.
      if (whole)
        real = static_cast<double>(*whole);
      else if (const auto* r = std::get_if<double>(&value))
        real = *r;
      else
        failWrongKind(type, value, fieldNumber);
      if (type == DynFieldType::float_)
        writer.writeFloatLE(real);
      else
        writer.writeDoubleLE(real);
      return;
    }
    case DynFieldType::bool_: {
      const auto* flag = std::get_if<bool>(&value);
      if (!flag) failWrongKind(type, value, fieldNumber);
      writer.writeByte(*flag ? 1 : 0);
      return;
    }
    case DynFieldType::string: {
      const auto* text = std::get_if<QString>(&value);
      if (!text) failWrongKind(type, value, fieldNumber);
      writer.writeLengthDelimited(text->toUtf8());
      return;
    }
    case DynFieldType::bytes:
      if (const auto* bytes = std::get_if<QByteArray>(&value)) {
        writer.writeLengthDelimited(*bytes);
      } else if (const auto* list = std::get_if<QList<qint64>>(&value)) {
        QByteArray bytes;
        bytes.reserve(list->size());
        // One byte per element, keeping only its low 8 bits: 257 becomes 1.
        for (const qint64 n : *list) bytes.append(static_cast<char>(n & 0xFF));
        writer.writeLengthDelimited(bytes);
      } else {
        failWrongKind(type, value, fieldNumber);
      }
      return;
  }
}

// Appends to entries and writes into values without clearing either, so merging the same bytes
// twice duplicates the entries.
void DynMessage::mergeFromBuffer(const QByteArray& bytes) {
  DynByteReader reader(bytes);
  while (!reader.atEnd()) {
    const quint32 tag = reader.readVarint32();
    // A zero tag ends the parse early; the bytes after it are neither read nor kept.
    if (tag == 0) break;
    const int number = static_cast<int>(tag >> 3);
    const int wireType = static_cast<int>(tag & 7);
    const DynFieldDescriptor* field = descriptor_->byNumber(number);
    // An unknown number has no type, and every comparison below with an empty optional is false,
    // so its bytes are kept raw.
    const std::optional<DynFieldType> type = field ? std::optional(field->protoType) : std::nullopt;

    DynValue value;  // stays none when the bytes are kept as read
    QByteArray raw;
    // The bytes of a value are copied only when they are kept as read.
    const qsizetype start = reader.position();
    switch (wireType) {
      case 0: {
        const quint64 n = reader.readVarint64();
        // Unknown fields map to string, which has no varint case, so they also reach the default
        // branch and are kept raw.
        switch (type.value_or(DynFieldType::string)) {
          case DynFieldType::int32:
          case DynFieldType::uint32:
          case DynFieldType::int64:
          case DynFieldType::uint64: value = static_cast<qint64>(n); break;
          case DynFieldType::sint32:
          case DynFieldType::sint64: value = zigZagDecode(n); break;
          case DynFieldType::bool_: value = n != 0; break;
          default: raw = reader.bytesSince(start);  // also: no descriptor
        }
        break;
      }
      case 1: {
        const quint64 bits = reader.readFixed(8);
        // Eight bytes are decoded only for double, int64 and uint64; any other declared type keeps
        // them raw.
        if (type == DynFieldType::double_) {
          double real = 0;
          std::memcpy(&real, &bits, sizeof real);
          value = real;
        } else if (type == DynFieldType::int64 || type == DynFieldType::uint64) {
          value = static_cast<qint64>(bits);
        } else {
          raw = reader.bytesSince(start);
        }
        break;
      }
      case 2: {
        const quint32 length = reader.readVarint32();
        // readVarint32 limits the length to 32 bits, and readBytes then checks it against the
        // bytes that are left.
        QByteArray payload = reader.readBytes(length);
        if (type == DynFieldType::bytes) {
          value = std::move(payload);
        } else if (type == DynFieldType::string) {
          // With ConvertInitialBom, a leading byte-order mark is kept as a character rather than
          // removed; invalid UTF-8 throws a format error.
          QStringDecoder decoder(QStringConverter::Utf8,
                                 QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
          QString text = decoder.decode(payload);
          if (decoder.hasError())
            fail(DynMessageError::Kind::format, QStringLiteral("Malformed UTF-8 in string field %1").arg(number));
          value = std::move(text);
        } else {
          // The kept bytes start after the tag and include the length prefix.
          raw = reader.bytesSince(start);
        }
        break;
      }
      case 5: {
        const auto bits = static_cast<quint32>(reader.readFixed(4));
        if (type == DynFieldType::float_) {
          // Stored as a double through singleBitsToDouble, so a NaN that is read and written back
          // keeps its exact bits.
          value = singleBitsToDouble(bits);
        } else if (type == DynFieldType::int32 || type == DynFieldType::uint32) {
          value = static_cast<qint64>(bits);
        } else {
          raw = reader.bytesSince(start);
        }
        break;
      }
      // Wire types 3, 4, 6 and 7 all end the parse with this error.
      default: fail(DynMessageError::Kind::unsupported, QStringLiteral("Group wire types are not supported"));
    }

    // A later occurrence of a number replaces the earlier value in values, while each occurrence
    // keeps its own entry.
    if (!std::holds_alternative<std::monostate>(value)) {
      values[number] = value;
      entries.push_back(FieldEntry{number, wireType, std::move(value), std::nullopt});
    } else {
      // The kept bytes exclude the tag; writeToBuffer writes it again from the stored number and
      // wire type.
      entries.push_back(FieldEntry{number, wireType, {}, std::move(raw)});
    }
  }
}

QByteArray DynMessage::writeToBuffer() const {
  DynByteWriter writer;
  // Tag is the number shifted left by 3 with the wire type in the low bits: field 1 as a varint
  // gives 0x08.
  const auto writeTag = [&writer](int number, int wireType) {
    writer.writeVarint32((static_cast<quint32>(number) << 3) | static_cast<quint32>(wireType));
  };
  std::set<int> written;
  for (const FieldEntry& entry : entries) {
    const DynFieldDescriptor* field = descriptor_->byNumber(entry.fieldNumber);
    // A number the descriptor does not know is written only from raw bytes; without raw bytes it
    // is skipped.
    if (!field) {
      if (entry.rawBytes) {
        writeTag(entry.fieldNumber, entry.wireType);
        writer.writeRaw(*entry.rawBytes);
        written.insert(entry.fieldNumber);
      }
      continue;
    }
    const auto current = values.find(entry.fieldNumber);
    // An entry in values overrides the entry's own decoded value, so changing values changes the
    // output at the field's original position.
    const DynValue& value = current != values.end() ? current->second : entry.value;
    if (!std::holds_alternative<std::monostate>(value)) {
      // A decoded value is written with the descriptor's wire type, not with the wire type it was
      // read with.
      writeTag(entry.fieldNumber, wireTypeFor(field->protoType));
      writeValue(writer, field->protoType, value, entry.fieldNumber);
      written.insert(entry.fieldNumber);
    } else if (entry.rawBytes) {
      writeTag(entry.fieldNumber, entry.wireType);
      writer.writeRaw(*entry.rawBytes);
      written.insert(entry.fieldNumber);
    }
  }
  // Appended after all entries: values whose number no entry wrote. Numbers unknown to the
  // descriptor and empty values are skipped.
  for (const auto& [number, value] : values) {
    if (written.count(number) != 0 || std::holds_alternative<std::monostate>(value)) continue;
    const DynFieldDescriptor* field = descriptor_->byNumber(number);
    if (!field) continue;
    writeTag(number, wireTypeFor(field->protoType));
    writeValue(writer, field->protoType, value, number);
  }
  return writer.toBuffer();
}

}  // namespace oskro
