/*
 * Builds the digital input's parameter tree and moves its settings to and from a
 * DigitalInConfiguration message. The constructor hangs the pin and two flags under a "Digital"
 * root and nests the delay and cooldown under the filter flag. serializeConfig reads those nodes
 * into the message, and deserializeConfig writes them back. The pin is not a message field, so
 * reading a configuration leaves it as the constructor or setPin left it.
 */
#include "model/kinds/digital_input.h"

#include "config_inputs.pb.h"
#include "model/conversions.h"
#include "model/kinds/kind_support.h"

namespace oskro {

DigitalInput::DigitalInput(std::optional<qint64> pin) {
  const QString ms = QStringLiteral("ms");
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Digital"));
  pinParam = parameter->addChildParameter(
      ParameterKind::integer, QStringLiteral("Digital Pin"),
      {.value = pin.value_or(-1), .isPin = true, .intMinValue = 1, .intMaxValue = 4});
  invertSignal = parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Invert Signal"), {.value = false});
  filterEnable = parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Filter Enable"), {.value = false});
  // Delay and cooldown are children of the filter flag, so they sit under it in the tree; both
  // count milliseconds, from 0 to 2000.
  delay = filterEnable->addChildParameter(ParameterKind::integer, QStringLiteral("Delay"),
                                          {.value = qint64{50},
                                           .intMinValue = 0,
                                           .intMaxValue = 2000,
                                           .intBase = 10,
                                           .doubleMaxValue = 0.0,
                                           .doubleScaling = 0.0,
                                           .parameterSuffix = ms});
  cooldown = filterEnable->addChildParameter(ParameterKind::integer, QStringLiteral("Cooldown"),
                                             {.value = qint64{200},
                                              .intMinValue = 0,
                                              .intMaxValue = 2000,
                                              .intBase = 10,
                                              .doubleMaxValue = 0.0,
                                              .doubleScaling = 0.0,
                                              .parameterSuffix = ms});
}

QString DigitalInput::deviceTypeName() const { return QStringLiteral("Digital Input"); }

// Reads the pin through getPin, so an empty pin node gives "DigitalInput(-1)".
QString DigitalInput::defaultItemName() const { return QStringLiteral("DigitalInput(%1)").arg(getPin()); }

qint64 DigitalInput::getPin() const { return pinParam->intValue().value_or(-1); }

void DigitalInput::setPin(qint64 pin) { pinParam->setValue(pin); }

QByteArray DigitalInput::serializeConfig() const {
  using conversion::toInt32;
  config::DigitalInConfiguration message;
  message.set_invert(requireFlag(invertSignal));
  message.set_enablefilter(requireFlag(filterEnable));
  message.set_delay(toInt32(requireInt(delay), "delay"));
  // The message calls the cooldown "interspace".
  message.set_interspace(toInt32(requireInt(cooldown), "interspace"));
  return kind_support::toBytes(message);
}

void DigitalInput::deserializeConfig(const QByteArray& bytes) {
  config::DigitalInConfiguration message;
  kind_support::parse(message, bytes, *this);
  invertSignal->setValue(message.invert());
  filterEnable->setValue(message.enablefilter());
  // The message's integers are widened back to qint64 so the nodes keep the integer kind they were
  // made with.
  delay->setValue(qint64{message.delay()});
  cooldown->setValue(qint64{message.interspace()});
}

}  // namespace oskro
