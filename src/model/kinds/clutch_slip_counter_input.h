#pragma once

#include "model/io_device.h"

namespace oskro {

// The slip between two speed pins (SlipCounterConfiguration).
class ClutchSlipCounterInput : public IDevice {
 public:
  ClutchSlipCounterInput();

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::clutchSlipCounter; }
  // Fails when one of the four nodes holds no value.
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;

  DeviceParameter* parameter;
  DeviceParameter* pinA;
  DeviceParameter* pinAToothCount;
  DeviceParameter* pinB;
  DeviceParameter* pinBToothCount;
};

}  // namespace oskro
