/*
 * Builds the gear ratio input, whose two pins and tooth counts live in detached nodes outside its
 * root, and passes them through the pin-pair helpers to and from a GearRatioCounterConfiguration
 * message.
 */
#include "model/kinds/gear_ratio_input.h"

#include "config_inputs.pb.h"
#include "model/kinds/pin_pair.h"

namespace oskro {

GearRatioInput::GearRatioInput() {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Gear ratio"));
  // Each detached node is an integer with the given start value: pins 1 and 2, tooth counts 0.
  const auto detached = [this](const char* name, qint64 value) {
    return makeDetachedParameter(ParameterKind::integer, QString::fromLatin1(name), {.value = value});
  };
  pinA = detached("Pin A", 1);
  pinAToothCount = detached("Pin A tooth count", 0);
  pinB = detached("Pin B", 2);
  pinBToothCount = detached("Pin B tooth count", 0);
}

QString GearRatioInput::deviceTypeName() const { return QStringLiteral("Gear Ratio Input"); }

QString GearRatioInput::defaultItemName() const {
  return deviceTypeName() + QLatin1Char(' ') + kind_support::pinPairText(pinA, pinB);
}

QByteArray GearRatioInput::serializeConfig() const {
  config::GearRatioCounterConfiguration message;
  // All four values go through requireInt before the message is touched.
  kind_support::writePinPair(message, requireInt(pinA), requireInt(pinAToothCount), requireInt(pinB),
                             requireInt(pinBToothCount));
  return kind_support::toBytes(message);
}

void GearRatioInput::deserializeConfig(const QByteArray& bytes) {
  config::GearRatioCounterConfiguration message;
  kind_support::parse(message, bytes, *this);
  kind_support::readPinPair(message, {pinA, pinAToothCount, pinB, pinBToothCount});
}

}  // namespace oskro
