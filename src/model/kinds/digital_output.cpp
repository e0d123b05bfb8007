/*
 * Builds the digital output's single pin node and writes that pin as its whole one-byte
 * configuration.
 */
#include "model/kinds/digital_output.h"

namespace oskro {

DigitalOutput::DigitalOutput() {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Digital"));
  pin = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Digital Output Pin"),
                                     {.value = qint64{1}, .intMinValue = 1, .intMaxValue = 6});
}

QString DigitalOutput::deviceTypeName() const { return QStringLiteral("Digital Output"); }

QString DigitalOutput::defaultItemName() const {
  // Unlike getPin, this falls back to -1, so an unset pin names the output "Digital Output -1".
  return deviceTypeName() + QLatin1Char(' ') + QString::number(pin->intValue().value_or(-1));
}

qint64 DigitalOutput::getPin() const { return requireInt(pin); }

void DigitalOutput::setPin(qint64 value) { pin->setValue(value); }

QByteArray DigitalOutput::serializeConfig() const {
  // Only the low byte survives: pin 6 gives 0x06, while 258 would give 0x02.
  return QByteArray(1, static_cast<char>(static_cast<quint8>(getPin() & 0xFF)));
}

}  // namespace oskro
