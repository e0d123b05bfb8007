#pragma once

#include <QByteArray>
#include <QStringList>
#include <google/protobuf/message.h>
#include <google/protobuf/repeated_field.h>

#include <optional>
#include <vector>

#include "model/io_device.h"

namespace oskro {

class IODeviceModel;
class IoMapWidget;

// Ranges of the analog inputs, in the order of their value list.
enum class VoltageRange { vr5V, vrDevice5V, vr12V, vrRaw };
// Modes of the analog switch input, in the order of their value list.
enum class SwitchMode { smResistorDivider, smVoltage };
// Measured quantities of the frequency input, in the order of their value list.
enum class FrequencyMode { frequency, duty, time, voltage, counter };

// Conditions of the compare input, in the order of their value list.
enum class CompareMode { equal, lessThan, greaterThan, windowCompare };
// Operations of the math input. Its node holds the member itself (an EnumMember
// named "Operation.add", ...). or, and and xor are keywords in C++: hence the
// trailing underscore; their text forms are "Operation.or", "Operation.and" and
// "Operation.xor".
enum class Operation { add, subtract, multiply, divide, or_, and_, xor_ };
// Output polarity of the PWM output; its node holds the member itself.
enum class Polarity { normal, inverted };

QString toString(VoltageRange value);
QString toString(SwitchMode value);
QString toString(FrequencyMode value);
QString toString(CompareMode value);
QString toString(Operation value);
QString toString(Polarity value);

// The member as a node value, and back: none when the value is not a member of
// that enumeration.
EnumMember toMember(Operation value);
EnumMember toMember(Polarity value);
std::optional<Operation> operationOf(const EnumMember& member);
std::optional<Polarity> polarityOf(const EnumMember& member);

// Texts of the value lists.
const QStringList& voltageRangeTexts();
const QStringList& switchModeTexts();
const QStringList& frequencyModeTexts();
const QStringList& compareModeTexts();
// "+", "-", "*", "/", "||", "&&", "^" in member order.
const QStringList& operationTexts();
// The members' names: "normal", "inverted".
const QStringList& polarityTexts();

// Volts per 1024 counts: 5 for "5V" and "Device 5V", 12 for "12V", 1024 for "Raw".
double fullScale(VoltageRange range);
// The frequency input always counts in 1/1024 of 5 V.
inline constexpr double kFrequencyFullScale = 5.0;

namespace kind_support {

QByteArray toBytes(const google::protobuf::Message& message);

// Parses bytes as the kind's message or throws DeviceConfigError naming the device.
void parse(google::protobuf::Message& message, const QByteArray& bytes, const IODevice& device);

// The list index held by an enumeration node as a member of E (members 0..count-1),
// or a DeviceConfigError naming the node.
int requireIndex(const IODevice& device, const DeviceParameter* node, qint64 index, int count);

// The whole number an untyped node holds: its integer, or its real truncated toward
// zero; none when it holds neither.
std::optional<qint64> wholeNumber(const DeviceParameter* node);

// The number a reference node is written as: the referenced device's pending id,
// or none when the node holds no device or one the model does not hold.
std::optional<qint64> referenceId(const IODeviceModel& model, const DeviceParameter* node);

// The points of a map table as the two lists of a map message: for each index of the
// output list, the input and the output value. When the editor's lists differ in
// length, only the points that both lists reach are written.
void writeMapTable(const IoMapWidget& map, google::protobuf::RepeatedField<int32_t>* inputValues,
                   google::protobuf::RepeatedField<int32_t>* outputValues);

// Reads references to other devices back from a configuration message. A number is
// looked up among the ids of the model's inputs (or outputs); 0 and negative numbers
// (a field left unset) give no device. A number that names no device yet is kept:
// resolve() looks it up again once every device of the blob is in the model, so a
// reference to a device stored later in the blob is not lost.
class ReferenceReader {
 public:
  explicit ReferenceReader(const IODeviceModel& model) : model_(&model) {}

  // Sets the node (publishing the change) to the input or output with that id, or none.
  void readInput(DeviceParameter* node, qint64 id);
  void readOutput(DeviceParameter* node, qint64 id);
  // Sets every node still waiting for its device and that holds none, then forgets
  // the numbers. Nodes whose device is still missing stay none.
  void resolve();
  // Forgets the numbers kept from an earlier read.
  void clear() { pending_.clear(); }
  bool hasPending() const { return !pending_.empty(); }

 private:
  struct Pending {
    DeviceParameter* node;
    qint64 id;
    bool output;
  };
  void read(DeviceParameter* node, qint64 id, bool output);
  NumberedDevice* find(qint64 id, bool output) const;

  const IODeviceModel* model_;
  std::vector<Pending> pending_;
};

}  // namespace kind_support
}  // namespace oskro
