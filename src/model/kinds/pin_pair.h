#pragma once

// The two speed pins shared by the gear ratio and the clutch slip counter inputs:
// GearRatioCounterConfiguration and SlipCounterConfiguration have the same fields.

#include "model/conversions.h"
#include "model/io_device.h"
#include "model/kinds/kind_support.h"

namespace oskro::kind_support {

struct PinPairNodes {
  DeviceParameter* pinA;
  DeviceParameter* pinAToothCount;
  DeviceParameter* pinB;
  DeviceParameter* pinBToothCount;
};

// "1-2": the two pin values; a cleared pin shows as -1.
inline QString pinPairText(const DeviceParameter* pinA, const DeviceParameter* pinB) {
  return QStringLiteral("%1-%2").arg(pinA->intValue().value_or(-1)).arg(pinB->intValue().value_or(-1));
}

template <class Message>
void writePinPair(Message& message, qint64 pinA, qint64 pinAToothCount, qint64 pinB, qint64 pinBToothCount) {
  using namespace conversion;
  message.set_pina(toUInt32(pinA, "pinA"));
  message.set_pinatoothcount(toInt32(pinAToothCount, "pinAtoothCount"));
  message.set_pinb(toUInt32(pinB, "pinB"));
  message.set_pinbtoothcount(toInt32(pinBToothCount, "pinBtoothCount"));
}

template <class Message>
void readPinPair(const Message& message, const PinPairNodes& nodes) {
  nodes.pinA->setValue(qint64{message.pina()});
  nodes.pinAToothCount->setValue(qint64{message.pinatoothcount()});
  nodes.pinB->setValue(qint64{message.pinb()});
  nodes.pinBToothCount->setValue(qint64{message.pinbtoothcount()});
}

}  // namespace oskro::kind_support
