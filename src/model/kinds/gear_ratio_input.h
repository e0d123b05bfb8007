#pragma once

#include "model/io_device.h"

namespace oskro {

// The ratio of two speed pins (GearRatioCounterConfiguration). Its four nodes stand
// outside the root, so the tree shows the root alone; they are set by reading a
// configuration.
class GearRatioInput : public IDevice {
 public:
  GearRatioInput();

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::gearRatio; }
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
