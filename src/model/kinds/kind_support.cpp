/*
 * Collects the helpers the device kinds share: text forms and value lists for their enumerations,
 * the volts scale of each range, protobuf reading and writing with DeviceConfigError, index and
 * number checks on nodes, writing map tables, and ReferenceReader, which binds reference nodes to
 * devices by id. ReferenceReader keeps any id it cannot find yet, so a later resolve() can bind it
 * once the model holds every device.
 */
#include "model/kinds/kind_support.h"

#include "core/utils/proto_encoding.h"
#include "model/controllers/io_map_widget.h"
#include "model/conversions.h"
#include "model/io_device_model.h"

namespace oskro {

// Gives "Enum.member" text; an out-of-range value falls through to an empty string, as in the
// other toString overloads.
QString toString(VoltageRange value) {
  switch (value) {
    case VoltageRange::vr5V: return QStringLiteral("VoltageRange.vr5V");
    case VoltageRange::vrDevice5V: return QStringLiteral("VoltageRange.vrDevice5V");
    case VoltageRange::vr12V: return QStringLiteral("VoltageRange.vr12V");
    case VoltageRange::vrRaw: return QStringLiteral("VoltageRange.vrRaw");
  }
  return {};
}

QString toString(SwitchMode value) {
  switch (value) {
    case SwitchMode::smResistorDivider: return QStringLiteral("SwitchMode.smResistorDivider");
    case SwitchMode::smVoltage: return QStringLiteral("SwitchMode.smVoltage");
  }
  return {};
}

QString toString(FrequencyMode value) {
  switch (value) {
    case FrequencyMode::frequency: return QStringLiteral("FrequencyMode.frequency");
    case FrequencyMode::duty: return QStringLiteral("FrequencyMode.duty");
    case FrequencyMode::time: return QStringLiteral("FrequencyMode.time");
    case FrequencyMode::voltage: return QStringLiteral("FrequencyMode.voltage");
    case FrequencyMode::counter: return QStringLiteral("FrequencyMode.counter");
  }
  return {};
}

QString toString(CompareMode value) {
  switch (value) {
    case CompareMode::equal: return QStringLiteral("CompareMode.equal");
    case CompareMode::lessThan: return QStringLiteral("CompareMode.lessThan");
    case CompareMode::greaterThan: return QStringLiteral("CompareMode.greaterThan");
    case CompareMode::windowCompare: return QStringLiteral("CompareMode.windowCompare");
  }
  return {};
}

namespace {
// Lists all members in declaration order; operationOf searches this list, so a new member has to
// appear here as well as in memberName.
constexpr Operation kOperations[] = {Operation::add, Operation::subtract, Operation::multiply, Operation::divide,
                                     Operation::or_, Operation::and_,     Operation::xor_};
constexpr Polarity kPolarities[] = {Polarity::normal, Polarity::inverted};

QString memberName(Operation value) {
  switch (value) {
    case Operation::add: return QStringLiteral("add");
    case Operation::subtract: return QStringLiteral("subtract");
    case Operation::multiply: return QStringLiteral("multiply");
    case Operation::divide: return QStringLiteral("divide");
    // The member names drop the trailing underscore of the C++ identifiers.
    case Operation::or_: return QStringLiteral("or");
    case Operation::and_: return QStringLiteral("and");
    case Operation::xor_: return QStringLiteral("xor");
  }
  return {};
}

QString memberName(Polarity value) {
  return value == Polarity::inverted ? QStringLiteral("inverted") : QStringLiteral("normal");
}
}  // namespace

QString toString(Operation value) { return toMember(value).toString(); }

QString toString(Polarity value) { return toMember(value).toString(); }

EnumMember toMember(Operation value) {
  return EnumMember{QStringLiteral("Operation"), memberName(value), static_cast<int>(value)};
}

EnumMember toMember(Polarity value) {
  return EnumMember{QStringLiteral("Polarity"), memberName(value), static_cast<int>(value)};
}

// Matches by enum name first, then by member name against each listed member; the integer the
// member carries is not consulted.
std::optional<Operation> operationOf(const EnumMember& member) {
  if (member.enumName != QLatin1String("Operation")) return std::nullopt;
  for (Operation op : kOperations)
    if (memberName(op) == member.memberName) return op;
  return std::nullopt;
}

std::optional<Polarity> polarityOf(const EnumMember& member) {
  if (member.enumName != QLatin1String("Polarity")) return std::nullopt;
  for (Polarity p : kPolarities)
    if (memberName(p) == member.memberName) return p;
  return std::nullopt;
}

// Each list is built once, on the first call, and kept; the index of a text is the enum value it
// stands for.
const QStringList& voltageRangeTexts() {
  static const QStringList texts{QStringLiteral("5V"), QStringLiteral("Device 5V"), QStringLiteral("12V"),
                                 QStringLiteral("Raw")};
  return texts;
}

const QStringList& switchModeTexts() {
  static const QStringList texts{QStringLiteral("Resistor divider"), QStringLiteral("Voltage ranges")};
  return texts;
}

const QStringList& frequencyModeTexts() {
  static const QStringList texts{QStringLiteral("Frequency"), QStringLiteral("Duty"), QStringLiteral("Time"),
                                 QStringLiteral("Voltage"), QStringLiteral("Counter")};
  return texts;
}

const QStringList& compareModeTexts() {
  static const QStringList texts{QStringLiteral("Equal"), QStringLiteral("LessThan"), QStringLiteral("GreaterThan"),
                                 QStringLiteral("WindowCompare")};
  return texts;
}

const QStringList& operationTexts() {
  static const QStringList texts{QStringLiteral("+"),  QStringLiteral("-"),  QStringLiteral("*"), QStringLiteral("/"),
                                 QStringLiteral("||"), QStringLiteral("&&"), QStringLiteral("^")};
  return texts;
}

const QStringList& polarityTexts() {
  static const QStringList texts{QStringLiteral("normal"), QStringLiteral("inverted")};
  return texts;
}

// Anything outside the four ranges gets the 5 V scale.
double fullScale(VoltageRange range) {
  switch (range) {
    case VoltageRange::vr5V:
    case VoltageRange::vrDevice5V: return 5.0;
    case VoltageRange::vr12V: return 12.0;
    case VoltageRange::vrRaw: return 1024.0;
  }
  return 5.0;
}

namespace kind_support {

QByteArray toBytes(const google::protobuf::Message& message) { return proto::serialize(message); }

void parse(google::protobuf::Message& message, const QByteArray& bytes, const IODevice& device) {
  // A false return from proto::parse becomes a DeviceConfigError naming the device's type, so
  // callers need no check of their own.
  if (!proto::parse(message, bytes))
    throw DeviceConfigError(QStringLiteral("%1: the stored configuration cannot be read")
                                .arg(device.deviceTypeName())
                                .toStdString());
}

int requireIndex(const IODevice& device, const DeviceParameter* node, qint64 index, int count) {
  // Valid indexes run from 0 to count-1: with count 4, both 4 and -1 throw, and the message quotes
  // the device type, item name, node name and the value.
  if (index < 0 || index >= count)
    throw DeviceConfigError(QStringLiteral("%1 \"%2\": \"%3\" holds %4, which is not one of its choices")
                                .arg(device.deviceTypeName(), device.itemName(), node->name())
                                .arg(index)
                                .toStdString());
  return static_cast<int>(index);
}

std::optional<qint64> wholeNumber(const DeviceParameter* node) {
  // An integer value wins; a real is truncated, so 3.9 gives 3 and -3.9 gives -3.
  if (auto v = node->intValue()) return v;
  if (auto v = node->realValue()) return conversion::truncateToInt(*v);
  return std::nullopt;
}

std::optional<qint64> referenceId(const IODeviceModel& model, const DeviceParameter* node) {
  return conversion::referenceId(model, node->deviceValue());
}

void writeMapTable(const IoMapWidget& map, google::protobuf::RepeatedField<int32_t>* inputValues,
                   google::protobuf::RepeatedField<int32_t>* outputValues) {
  const auto& inputs = map.inputValues();
  const auto& outputs = map.outputValues();
  // Pairs stop at the shorter list: 5 inputs and 3 outputs write 3 points. The values are
  // appended, so the fields start as the caller left them.
  const qsizetype points = std::min(inputs.size(), outputs.size());
  for (qsizetype i = 0; i < points; ++i) {
    inputValues->Add(conversion::toInt32(inputs[i], "inputValues"));
    outputValues->Add(conversion::toInt32(outputs[i], "outputValues"));
  }
}

NumberedDevice* ReferenceReader::find(qint64 id, bool output) const {
  // Ids of 0 and below mean no reference and are never looked up.
  if (id <= 0) return nullptr;
  if (output) return model_->outputById(id);
  return model_->inputById(id);
}

void ReferenceReader::read(DeviceParameter* node, qint64 id, bool output) {
  // Drops any number an earlier read left for this node, so resolve() cannot later overwrite the
  // new result with a stale id.
  std::erase_if(pending_, [node](const Pending& p) { return p.node == node; });
  if (NumberedDevice* device = find(id, output)) {
    node->setValue(static_cast<IODevice*>(device));
    return;
  }
  // A miss clears the node; only a positive id is kept for resolve().
  node->clearValue();
  if (id > 0) pending_.push_back(Pending{node, id, output});
}

void ReferenceReader::readInput(DeviceParameter* node, qint64 id) { read(node, id, false); }

void ReferenceReader::readOutput(DeviceParameter* node, qint64 id) { read(node, id, true); }

void ReferenceReader::resolve() {
  // Moves the list out and then empties the member, since a moved-from vector is left in an
  // unspecified state; entries still unmatched after this pass are dropped.
  const auto pending = std::move(pending_);
  pending_.clear();
  for (const Pending& p : pending) {
    // A node that was given a device after the read keeps it.
    if (p.node->deviceValue()) continue;
    if (NumberedDevice* device = find(p.id, p.output)) p.node->setValue(static_cast<IODevice*>(device));
  }
}

}  // namespace kind_support
}  // namespace oskro
