/*
 * Builds an analog output's node tree: a pin node flagged as a pin, a voltage range chosen from
 * voltageRangeTexts(), and an interpolation flag with two in/out points. The range and the
 * interpolation flag are marked non-editable. Serializing writes an empty DacConfiguration, and
 * reading only parses the bytes. No node, not even the pin, is written to or read from the message
 * here.
 */
#include "model/kinds/dac_output.h"

#include "config_outputs.pb.h"
#include "model/kinds/kind_support.h"
#include "model/parameter_hints.h"

namespace oskro {

DacOutput::DacOutput() {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Analog"));
  pin = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Analog pin"),
                                     {.value = qint64{1}, .isPin = true});
  voltageRange = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Voltage Range"),
                                              {.value = qint64{0}, .parameterValues = voltageRangeTexts()});
  interpolation = parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Interpolation"), {.value = false});
  // The four interpolation points sit under the flag node, in the same layout the current output
  // uses.
  interpolationInA = interpolation->addChildParameter(ParameterKind::integer, QStringLiteral("Interpolation In 1"),
                                                      {.value = qint64{0}});
  interpolationInB = interpolation->addChildParameter(ParameterKind::integer, QStringLiteral("Interpolation In 2"),
                                                      {.value = qint64{0}});
  interpolationOutA =
      interpolation->addChildParameter(ParameterKind::real, QStringLiteral("Interpolation Out 1"), {.value = 0.0});
  interpolationOutB =
      interpolation->addChildParameter(ParameterKind::real, QStringLiteral("Interpolation Out 2"), {.value = 0.0});
  // The unit takes neither from this kind's message: shown, not editable.
  setParameterHints(voltageRange, {.editable = false});
  setParameterHints(interpolation, {.editable = false});
}

QString DacOutput::deviceTypeName() const { return QStringLiteral("Analog Output"); }

QString DacOutput::defaultItemName() const {
  // An unset pin shows as "DAC -1", while getPin requires a value.
  return QStringLiteral("DAC ") + QString::number(pin->intValue().value_or(-1));
}

qint64 DacOutput::getPin() const { return requireInt(pin); }

void DacOutput::setPin(qint64 value) { pin->setValue(value); }

// The message is default-constructed, so the bytes are the same whatever the nodes hold.
QByteArray DacOutput::serializeConfig() const { return kind_support::toBytes(config::DacConfiguration()); }

void DacOutput::deserializeConfig(const QByteArray& bytes) {
  config::DacConfiguration message;
  kind_support::parse(message, bytes, *this);
}

}  // namespace oskro
