/*
 * Holds two speed pins and their tooth counts as four integer nodes under one root. The input is
 * named after the pin pair, and the nodes are mapped to and from SlipCounterConfiguration through
 * shared pin-pair helpers.
 */
#include "model/kinds/clutch_slip_counter_input.h"

#include "config_inputs.pb.h"
#include "model/kinds/pin_pair.h"

namespace oskro {

ClutchSlipCounterInput::ClutchSlipCounterInput() {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Slip Counter"));
  // Each node is an integer child of the root with a default: the pins start at 1 and 2, and both
  // tooth counts at 0.
  const auto child = [this](const char* name, qint64 value) {
    return parameter->addChildParameter(ParameterKind::integer, QString::fromLatin1(name), {.value = value});
  };
  pinA = child("Pin A", 1);
  pinAToothCount = child("Pin A tooth count", 0);
  pinB = child("Pin B", 2);
  pinBToothCount = child("Pin B tooth count", 0);
}

QString ClutchSlipCounterInput::deviceTypeName() const { return QStringLiteral("Clutch Slip Counter"); }

QString ClutchSlipCounterInput::defaultItemName() const {
  return QStringLiteral("Slip Counter ") + kind_support::pinPairText(pinA, pinB);
}

QByteArray ClutchSlipCounterInput::serializeConfig() const {
  config::SlipCounterConfiguration message;
  kind_support::writePinPair(message, requireInt(pinA), requireInt(pinAToothCount), requireInt(pinB),
                             requireInt(pinBToothCount));
  return kind_support::toBytes(message);
}

void ClutchSlipCounterInput::deserializeConfig(const QByteArray& bytes) {
  config::SlipCounterConfiguration message;
  kind_support::parse(message, bytes, *this);
  // The nodes are passed in the same order serializeConfig writes them: pin A, its count, pin B,
  // its count.
  kind_support::readPinPair(message, {pinA, pinAToothCount, pinB, pinBToothCount});
}

}  // namespace oskro
