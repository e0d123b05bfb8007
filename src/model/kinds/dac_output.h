#pragma once

#include "model/io_device.h"

namespace oskro {

// An analog voltage output (DacConfiguration). Its range and interpolation are
// shown and edited, but the message is written empty and nothing is taken from it:
// the pin alone travels with the output.
class DacOutput : public ODevice {
 public:
  DacOutput();

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int outputType() const override { return output_type::dac; }
  // The pin must be set.
  qint64 getPin() const override;
  void setPin(qint64 pin) override;
  QByteArray serializeConfig() const override;
  // Fails on bytes that are not a DacConfiguration; takes nothing from them.
  void deserializeConfig(const QByteArray& bytes) override;

  DeviceParameter* parameter;
  DeviceParameter* pin;
  DeviceParameter* voltageRange;
  DeviceParameter* interpolation;
  DeviceParameter* interpolationInA;
  DeviceParameter* interpolationInB;
  DeviceParameter* interpolationOutA;
  DeviceParameter* interpolationOutB;
};

}  // namespace oskro
