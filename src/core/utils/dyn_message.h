#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace oskro {

// A Protocol Buffers message read and written by a layout known only at run time
// (the field numbers and scalar types named in a controller's or CAN preset's JSON
// description). Reading keeps every field in wire order, with the bytes of fields it
// cannot decode, so that a message read and written back unchanged gives the same
// bytes. Only scalars: a nested message is a bytes field, a field that occurs several
// times keeps its last value, groups are refused.

// The scalar kinds a field can be described with. float_, double_ and bool_ stand for
// "float", "double" and "bool".
enum class DynFieldType { int32, sint32, uint32, int64, sint64, uint64, float_, double_, bool_, string, bytes };

// "DynFieldType." followed by the type's name ("DynFieldType.float").
QString toString(DynFieldType type);

// Every failure of the codec. kind() tells what went wrong; what() is the text shown.
class DynMessageError : public std::runtime_error {
 public:
  enum class Kind {
    argument,     // an unknown type name, a value of the wrong kind for its field
    state,        // a truncated or over-long varint, too few bytes left
    unsupported,  // a group wire type
    format,       // a string field that is not UTF-8
  };
  DynMessageError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The type of the given name ("int32", ..., "bytes"; exact and case-sensitive).
// Throws DynMessageError(argument) "Unsupported field type: <text>" for anything else.
DynFieldType parseDynFieldType(const QString& text);

// The value of a field: a whole number for the integer types (the unsigned 64-bit
// pattern for uint64), a real for float and double, a flag for bool, text for string
// and bytes for bytes. When writing, a whole number is also accepted for float and
// double, and a list of whole numbers for bytes (each cut to 8 bits). None stands for
// "no value": a read field whose value is none is not written again.
using DynValue = std::variant<std::monostate, qint64, double, bool, QString, QByteArray, QList<qint64>>;

struct DynFieldDescriptor {
  QString protoName;
  DynFieldType protoType = DynFieldType::int32;

  bool operator==(const DynFieldDescriptor&) const = default;
};

struct DynMessageDescriptor {
  std::map<int, DynFieldDescriptor> fields;

  // The descriptor of the field, or null when the number is not described.
  const DynFieldDescriptor* byNumber(qint64 fieldNumber) const;
};

// One field occurrence as read: either a decoded value, or the bytes that followed
// its tag exactly as read (fields without descriptor or of another wire type).
struct FieldEntry {
  int fieldNumber = 0;
  int wireType = 0;
  DynValue value;
  std::optional<QByteArray> rawBytes;

  bool operator==(const FieldEntry&) const = default;
};

// Reads the wire format from a byte array. Every read checks the remaining length
// before it allocates anything.
class DynByteReader {
 public:
  explicit DynByteReader(QByteArray bytes) : bytes_(std::move(bytes)) {}

  bool atEnd() const { return pos_ >= bytes_.size(); }
  qsizetype position() const { return pos_; }

  // At most 5 bytes; the value is cut to 32 bits. Used for tags and lengths.
  quint32 readVarint32();
  // At most 10 bytes; the value is cut to 64 bits.
  quint64 readVarint64();
  // The same with the bytes the value was read from.
  std::pair<quint32, QByteArray> readVarint32WithRaw();
  std::pair<quint64, QByteArray> readVarint64WithRaw();
  QByteArray readBytes(quint64 n);
  // n (at most 8) bytes as a little-endian number; fails as readBytes does.
  quint64 readFixed(int n);

  // The bytes read since a position taken before: a caller that keeps the bytes of a
  // value only now and then copies them only then.
  QByteArray bytesSince(qsizetype start) const { return bytes_.mid(start, pos_ - start); }

 private:
  QByteArray bytes_;
  qsizetype pos_ = 0;
};

// Builds the wire format into a growing buffer.
class DynByteWriter {
 public:
  void writeVarint32(quint32 value) { writeVarint64(value); }
  // Signed numbers are passed as their unsigned 64-bit pattern: a negative number
  // takes ten bytes.
  void writeVarint64(quint64 value);
  // (n << 1) XOR (n >> 31), as a varint. A number outside the 32-bit range (only an
  // over-long varint read into a sint32 field holds one) is written in the 64-bit
  // form, which reads back as the same number; within the range both forms agree.
  void writeZigZag32(qint64 n);
  // (n << 1) XOR (n >> 63), as a varint.
  void writeZigZag64(qint64 n);
  // The value rounded to the nearest single, 4 bytes little-endian. A NaN keeps its
  // sign, payload and quiet bit, so a float read and written back keeps its bytes.
  void writeFloatLE(double value);
  void writeDoubleLE(double value);
  // A varint length, then the bytes.
  void writeLengthDelimited(const QByteArray& bytes);
  void writeRaw(const QByteArray& bytes) { buffer_.append(bytes); }
  void writeByte(quint8 byte) { buffer_.append(static_cast<char>(byte)); }
  const QByteArray& toBuffer() const { return buffer_; }

 private:
  QByteArray buffer_;
};

class DynMessage {
 public:
  explicit DynMessage(std::shared_ptr<const DynMessageDescriptor> descriptor);
  explicit DynMessage(DynMessageDescriptor descriptor)
      : DynMessage(std::make_shared<const DynMessageDescriptor>(std::move(descriptor))) {}

  const DynMessageDescriptor& descriptor() const { return *descriptor_; }

  // Current value of each field by number; callers read and set it directly.
  std::map<int, DynValue> values;
  // Every field occurrence read, in wire order.
  std::vector<FieldEntry> entries;

  // Reads the bytes, adding to entries and values. A tag of 0 ends the reading. On
  // failure, what was read before it stays in entries and values and the error is
  // thrown (DynMessageError).
  void mergeFromBuffer(const QByteArray& bytes);

  // The read fields in their places with their current values, then the fields that
  // were only set, by ascending number. Throws DynMessageError(argument) for a value
  // of the wrong kind for its field.
  QByteArray writeToBuffer() const;

  // Wire type of a field type (0 varint, 1 64-bit, 2 length-delimited, 5 32-bit).
  static int wireTypeFor(DynFieldType type);
  // Writes the value as the given type (without tag).
  static void writeValue(DynByteWriter& writer, DynFieldType type, const DynValue& value, int fieldNumber);

 private:
  std::shared_ptr<const DynMessageDescriptor> descriptor_;
};

}  // namespace oskro
