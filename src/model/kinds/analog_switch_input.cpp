/*
 * Builds the parameter tree of an analog switch input and converts it to and from the
 * AdcSwitchConfiguration message. The constructor creates the root, the pin, range and mode nodes,
 * two value-less group nodes and a filter flag whose children are the delay and cooldown.
 * serializeConfig reads the nodes and fails through the require helpers when a value is missing.
 * deserializeConfig writes every node back from a parsed message. Both read the voltage range
 * first, because its full scale converts the min and max voltages between volts and counts.
 */
#include "model/kinds/analog_switch_input.h"

#include "config_inputs.pb.h"
#include "model/conversions.h"
#include "model/kinds/kind_support.h"

namespace oskro {

namespace {
using Message = config::AdcSwitchConfiguration;

// The return after the switch covers a value outside the four enumerators, such as one cast from
// an unchecked integer, and sends range5V.
Message::AdcRange toMessage(VoltageRange range) {
  switch (range) {
    case VoltageRange::vr5V: return Message::range5V;
    case VoltageRange::vrDevice5V: return Message::rangeZoz5V;
    case VoltageRange::vr12V: return Message::range12V;
    case VoltageRange::vrRaw: return Message::rangeRaw;
  }
  return Message::range5V;
}

// A parsed message can hold an enum number this switch does not list, and such a value reads back
// as vr5V.
VoltageRange fromMessage(Message::AdcRange range) {
  switch (range) {
    case Message::range5V: return VoltageRange::vr5V;
    case Message::rangeZoz5V: return VoltageRange::vrDevice5V;
    case Message::range12V: return VoltageRange::vr12V;
    case Message::rangeRaw: return VoltageRange::vrRaw;
  }
  return VoltageRange::vr5V;
}

// Every SwitchMode other than smVoltage is written as modeResistors.
Message::AdcSwitchMode toMessage(SwitchMode mode) {
  return mode == SwitchMode::smVoltage ? Message::modeVoltage : Message::modeResistors;
}

// Every mode other than modeVoltage, including unknown numbers, reads back as the resistor
// divider.
SwitchMode fromMessage(Message::AdcSwitchMode mode) {
  return mode == Message::modeVoltage ? SwitchMode::smVoltage : SwitchMode::smResistorDivider;
}
}  // namespace

// The "Resistor Divider" and "Voltage mode" nodes carry no value and only group their children.
// Delay and cooldown hang under the filter flag rather than the root.
AnalogSwitchInput::AnalogSwitchInput() {
  // QChar 0x03A9 is the Greek capital omega, used as the ohm suffix.
  const QString ohm = QString(QChar(0x03A9));
  const QString volts = QStringLiteral("V");
  const QString ms = QStringLiteral("ms");
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Analog Switch"));
  // The pin starts at -1, outside the allowed 1 to 12, so a new device has no valid pin until one
  // is set.
  pinParam = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Analog pin"),
                                          {.value = qint64{-1}, .isPin = true, .intMinValue = 1, .intMaxValue = 12});
  voltageRangeParam = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Voltage Range"),
                                                   {.value = qint64{0}, .parameterValues = voltageRangeTexts()});
  switchModeParam = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Switch Mode"),
                                                 {.value = qint64{0}, .parameterValues = switchModeTexts()});
  auto* divider = parameter->addChildParameter(ParameterKind::nothing, QStringLiteral("Resistor Divider"));
  pullupValueParam = divider->addChildParameter(
      ParameterKind::integer, QStringLiteral("Pullup Value"),
      {.value = qint64{0}, .intMinValue = 0, .intMaxValue = 10000000, .parameterSuffix = ohm});
  pulldownValueParam = divider->addChildParameter(
      ParameterKind::integer, QStringLiteral("Pulldown Value"),
      {.value = qint64{0}, .intMinValue = 0, .intMaxValue = 10000000, .parameterSuffix = ohm});
  precisionParam = divider->addChildParameter(ParameterKind::integer, QStringLiteral("Precision"),
                                              {.value = qint64{0}, .intMinValue = 0, .intMaxValue = 100000});
  auto* voltage = parameter->addChildParameter(ParameterKind::nothing, QStringLiteral("Voltage mode"));
  voltageMinParam = voltage->addChildParameter(
      ParameterKind::real, QStringLiteral("Voltage Min"),
      {.value = 0.0, .doubleMinValue = 0.0, .doubleMaxValue = 12.0, .parameterSuffix = volts});
  voltageMaxParam = voltage->addChildParameter(
      ParameterKind::real, QStringLiteral("Voltage Max"),
      {.value = 0.0, .doubleMinValue = 0.0, .doubleMaxValue = 12.0, .parameterSuffix = volts});
  filterEnableParam =
      parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Filter Enable"), {.value = false});
  delayParam = filterEnableParam->addChildParameter(
      ParameterKind::integer, QStringLiteral("Delay"),
      {.value = qint64{50}, .intMinValue = 0, .intMaxValue = 10000000, .parameterSuffix = ms});
  cooldownParam = filterEnableParam->addChildParameter(
      ParameterKind::integer, QStringLiteral("Cooldown"),
      {.value = qint64{200}, .intMinValue = 0, .intMaxValue = 10000000, .parameterSuffix = ms});
}

QString AnalogSwitchInput::deviceTypeName() const { return QStringLiteral("Analog Switch Input"); }

QString AnalogSwitchInput::defaultItemName() const { return QStringLiteral("AnalogSwitchInput(%1)").arg(getPin()); }

// A node without an integer value gives -1, the same value the pin starts with.
qint64 AnalogSwitchInput::getPin() const { return pinParam->intValue().value_or(-1); }

void AnalogSwitchInput::setPin(qint64 pin) { pinParam->setValue(pin); }

QByteArray AnalogSwitchInput::serializeConfig() const {
  using namespace conversion;
  // The range index is checked against the four ranges before it is cast. Its full scale is needed
  // below to turn volts into counts.
  const auto range = static_cast<VoltageRange>(
      kind_support::requireIndex(*this, voltageRangeParam, requireInt(voltageRangeParam), 4));
  const double scale = fullScale(range);
  Message message;
  message.set_range(toMessage(range));
  // The switch mode index is checked against the two modes before the cast.
  message.set_mode(toMessage(
      static_cast<SwitchMode>(kind_support::requireIndex(*this, switchModeParam, requireInt(switchModeParam), 2))));
  // Each text names the field for the conversion helper that range-checks it into 32 bits.
  message.set_pullup(toUInt32(requireInt(pullupValueParam), "pullup"));
  message.set_pulldown(toUInt32(requireInt(pulldownValueParam), "pulldown"));
  message.set_precision(toUInt32(requireInt(precisionParam), "precision"));
  // Voltages are stored as counts of the chosen range's full scale, so the same volt value gives
  // different counts under different ranges.
  message.set_minvoltage(toUInt32(voltsToCounts(requireReal(voltageMinParam), scale), "minVoltage"));
  message.set_maxvoltage(toUInt32(voltsToCounts(requireReal(voltageMaxParam), scale), "maxVoltage"));
  message.set_enablefilter(requireFlag(filterEnableParam));
  message.set_delay(toInt32(requireInt(delayParam), "delay"));
  // The cooldown node is written to the message's interspace field.
  message.set_interspace(toInt32(requireInt(cooldownParam), "interspace"));
  return kind_support::toBytes(message);
}

// Parsing happens before any node is changed. The range is decoded first because its scale turns
// the stored counts back into volts.
void AnalogSwitchInput::deserializeConfig(const QByteArray& bytes) {
  using conversion::countsToVolts;
  Message message;
  kind_support::parse(message, bytes, *this);
  const VoltageRange range = fromMessage(message.range());
  const double scale = fullScale(range);
  // The node holds the enum's integer value, the same number serializeConfig checks as an index
  // and casts back.
  voltageRangeParam->setValue(static_cast<qint64>(range));
  switchModeParam->setValue(static_cast<qint64>(fromMessage(message.mode())));
  // Brace initialisation widens the unsigned 32-bit field to qint64 without narrowing.
  pullupValueParam->setValue(qint64{message.pullup()});
  pulldownValueParam->setValue(qint64{message.pulldown()});
  precisionParam->setValue(qint64{message.precision()});
  voltageMinParam->setValue(countsToVolts(message.minvoltage(), scale));
  voltageMaxParam->setValue(countsToVolts(message.maxvoltage(), scale));
  filterEnableParam->setValue(message.enablefilter());
  delayParam->setValue(qint64{message.delay()});
  cooldownParam->setValue(qint64{message.interspace()});
}

}  // namespace oskro
