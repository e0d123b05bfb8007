/*
 * Builds a compare input whose nodes name another input, a mode, a value with a deviation, and an
 * optional filter with delay and cooldown in milliseconds. These nodes are mapped to and from
 * CompareConfiguration. The referenced input is written as its id in the model and read back
 * through a ReferenceReader, whose resolve step runs later via resolveReferences. Two file-local
 * switches translate between the mode enum and the message's mode values.
 */
#include "model/kinds/compare_input.h"

#include "config_inputs.pb.h"
#include "model/conversions.h"
#include "model/io_device_model.h"

namespace oskro {

namespace {
using Message = config::CompareConfiguration;

Message::CompareMode toMessage(CompareMode mode) {
  switch (mode) {
    case CompareMode::equal: return Message::Equal;
    case CompareMode::lessThan: return Message::LessThan;
    case CompareMode::greaterThan: return Message::GreaterThan;
    case CompareMode::windowCompare: return Message::WindowCompare;
  }
  // An enum value outside the four cases ends here and maps to Equal; fromMessage below likewise
  // falls back to equal.
  return Message::Equal;
}

CompareMode fromMessage(Message::CompareMode mode) {
  switch (mode) {
    case Message::Equal: return CompareMode::equal;
    case Message::LessThan: return CompareMode::lessThan;
    case Message::GreaterThan: return CompareMode::greaterThan;
    case Message::WindowCompare: return CompareMode::windowCompare;
  }
  return CompareMode::equal;
}
}  // namespace

CompareInput::CompareInput(const IODeviceModel& model) : model(&model), references_(model) {
  const QString ms = QStringLiteral("ms");
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Compare"));
  inputParam = parameter->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Input"));
  // The mode is kept as an integer index into compareModeTexts(), which serializeConfig casts back
  // to CompareMode.
  compareModeParam = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Mode"),
                                                  {.value = qint64{0}, .parameterValues = compareModeTexts()});
  valueParam = parameter->addChildParameter(ParameterKind::untyped, QStringLiteral("Value"), {.value = qint64{0}});
  deviationParam = parameter->addChildParameter(ParameterKind::untyped, QStringLiteral("Deviation"),
                                                {.value = qint64{0}, .intMinValue = 0});
  filterEnableParam =
      parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Filter Enable"), {.value = false});
  // Delay and cooldown are children of the filter flag, and each accepts 0 to 10000000 in base 10.
  delayParam = filterEnableParam->addChildParameter(
      ParameterKind::untyped, QStringLiteral("Delay"),
      {.value = qint64{50}, .intMinValue = 0, .intMaxValue = 10000000, .intBase = 10, .parameterSuffix = ms});
  cooldownParam = filterEnableParam->addChildParameter(
      ParameterKind::untyped, QStringLiteral("Cooldown"),
      {.value = qint64{200}, .intMinValue = 0, .intMaxValue = 10000000, .intBase = 10, .parameterSuffix = ms});
}

QString CompareInput::deviceTypeName() const { return QStringLiteral("Compare Input"); }

QString CompareInput::defaultItemName() const { return QStringLiteral("Compare Input"); }

QByteArray CompareInput::serializeConfig() const {
  using conversion::toInt32;
  using kind_support::wholeNumber;
  Message message;
  // The input field is set only when referenceId yields an id; otherwise the message keeps its
  // default.
  if (auto id = kind_support::referenceId(*model, inputParam)) message.set_input(conversion::toUInt32(*id, "input"));
  CompareMode mode = CompareMode::equal;
  // An unset mode stays Equal. A set index is first checked by requireIndex against a count of 4
  // and only then cast to CompareMode.
  if (auto index = compareModeParam->intValue())
    mode = static_cast<CompareMode>(kind_support::requireIndex(*this, compareModeParam, *index, 4));
  message.set_comparemode(toMessage(mode));
  // Unset numbers write 0. wholeNumber reads each untyped node, and each result passes through
  // toInt32 with its field's name.
  message.set_value(toInt32(wholeNumber(valueParam).value_or(0), "value"));
  message.set_deviation(toInt32(wholeNumber(deviationParam).value_or(0), "deviation"));
  message.set_enablefilter(filterEnableParam->flagValue().value_or(false));
  message.set_delay(toInt32(wholeNumber(delayParam).value_or(0), "delay"));
  message.set_interspace(toInt32(wholeNumber(cooldownParam).value_or(0), "interspace"));
  return kind_support::toBytes(message);
}

void CompareInput::deserializeConfig(const QByteArray& bytes) {
  Message message;
  kind_support::parse(message, bytes, *this);
  // The stored input id goes to the reference reader instead of straight into the node;
  // resolveReferences later runs the reader's resolve step.
  references_.readInput(inputParam, message.input());
  // The mode goes back as the enum's integer value, the same form serializeConfig reads from the
  // node.
  compareModeParam->setValue(static_cast<qint64>(fromMessage(message.comparemode())));
  valueParam->setValue(qint64{message.value()});
  deviationParam->setValue(qint64{message.deviation()});
  filterEnableParam->setValue(message.enablefilter());
  delayParam->setValue(qint64{message.delay()});
  cooldownParam->setValue(qint64{message.interspace()});
}

}  // namespace oskro
