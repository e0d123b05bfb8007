/*
 * Configures a device that combines a left and a right input with one of seven operations, scaled
 * by a multiplier and bounded by an infinity value, and maps it to DivideInputConfigData. Two
 * local helpers translate between the Operation enum and the message's enum member by member.
 * Serializing checks that the chosen member is a real Operation, writes the input ids found
 * through the model, and truncates the real multiplier to an integer. Deserializing queues the
 * input ids in references_ for resolveReferences and fills the remaining nodes.
 */
#include "model/kinds/math_input.h"

#include "config_inputs.pb.h"
#include "model/conversions.h"
#include "model/io_device_model.h"
#include "model/parameter_hints.h"

namespace oskro {

namespace {
using Message = config::DivideInputConfigData;

// The message numbers its operations in another order; they are mapped by member.
Message::Operation toMessage(Operation op) {
  switch (op) {
    case Operation::add: return Message::Add;
    case Operation::subtract: return Message::Subtract;
    case Operation::multiply: return Message::Multiply;
    case Operation::divide: return Message::Divide;
    case Operation::or_: return Message::Or;
    case Operation::and_: return Message::And;
    case Operation::xor_: return Message::Xor;
  }
  // Reached only when op holds a value outside the listed members; such a value is written as Add.
  return Message::Add;
}

Operation fromMessage(Message::Operation op) {
  switch (op) {
    case Message::Add: return Operation::add;
    case Message::Subtract: return Operation::subtract;
    case Message::Multiply: return Operation::multiply;
    case Message::Divide: return Operation::divide;
    case Message::Or: return Operation::or_;
    case Message::And: return Operation::and_;
    case Message::Xor: return Operation::xor_;
  }
  // A message operation outside the listed ones reads back as divide, not add as in toMessage.
  return Operation::divide;
}
}  // namespace

MathInput::MathInput(const IODeviceModel& model) : model(&model), references_(model) {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Math"));
  left = parameter->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Left"));
  operation = parameter->addChildParameter(ParameterKind::enumeration, QStringLiteral("Operation"),
                                           {.value = toMember(Operation::add), .parameterValues = operationTexts()});
  // The hints list all seven members in Operation order, so the editor offers every choice.
  setParameterHints(operation, {.enumMembers = {toMember(Operation::add), toMember(Operation::subtract),
                                                toMember(Operation::multiply), toMember(Operation::divide),
                                                toMember(Operation::or_), toMember(Operation::and_),
                                                toMember(Operation::xor_)}});
  right = parameter->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Right"));
  // The multiplier is edited as a real but written as a truncated integer, so 2.7 goes out as 2
  // and reads back as 2.0.
  multiplier = parameter->addChildParameter(ParameterKind::real, QStringLiteral("Multiplier"), {.value = 1.0});
  infinityValue =
      parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Infinity Value"), {.value = qint64{4096}});
}

QString MathInput::deviceTypeName() const { return QStringLiteral("MathInput"); }

QString MathInput::defaultItemName() const { return QStringLiteral("MathInput"); }

QByteArray MathInput::serializeConfig() const {
  using namespace conversion;
  const auto member = operation->enumValue();
  // An empty node fails here; a member that operationOf cannot map fails below, and the error
  // names both the node and the stored member text.
  if (!member) failMissing(operation);
  const auto op = operationOf(*member);
  if (!op)
    throw DeviceConfigError(QStringLiteral("%1 \"%2\": \"%3\" holds %4, which is not one of its choices")
                                .arg(deviceTypeName(), itemName(), operation->name(), member->toString())
                                .toStdString());
  Message message;
  // Left always goes to the dividend field and right to the divider, whatever the operation; an
  // input with no id leaves its field at the message default.
  if (auto id = kind_support::referenceId(*model, left)) message.set_dividentinputid(toUInt32(*id, "dividentInputId"));
  if (auto id = kind_support::referenceId(*model, right)) message.set_dividerinputid(toUInt32(*id, "dividerInputId"));
  message.set_operation(toMessage(*op));
  message.set_multiplier(toInt32(truncateToInt(requireReal(multiplier)), "multiplier"));
  const auto infinity = kind_support::wholeNumber(infinityValue);
  if (!infinity) failMissing(infinityValue);
  message.set_infinityvalue(toInt32(*infinity, "infinityValue"));
  return kind_support::toBytes(message);
}

void MathInput::deserializeConfig(const QByteArray& bytes) {
  Message message;
  kind_support::parse(message, bytes, *this);
  references_.readInput(left, message.dividentinputid());
  references_.readInput(right, message.dividerinputid());
  // The number passes through fromMessage, so an unlisted operation lands on divide.
  operation->setValue(ParameterValue{toMember(fromMessage(message.operation()))});
  // The integer comes back as a real; any fraction written earlier was already dropped on
  // serialize.
  multiplier->setValue(static_cast<double>(message.multiplier()));
  infinityValue->setValue(qint64{message.infinityvalue()});
}

}  // namespace oskro
