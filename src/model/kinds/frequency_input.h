#pragma once

#include "model/io_device.h"

namespace oskro {

// A toothed wheel or pulse signal on a frequency pin (PhonicWheelConfiguration).
class FrequencyInput : public IDevice {
 public:
  FrequencyInput();

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::frequency; }
  // The pin must be set; a DeviceConfigError otherwise.
  qint64 getPin() const override;
  void setPin(qint64 pin) override;
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;

  DeviceParameter* root;
  DeviceParameter* pin;
  DeviceParameter* toothCount;
  DeviceParameter* missingToothCount;
  DeviceParameter* mode;
  DeviceParameter* pullup150;
  DeviceParameter* pullup330;
  DeviceParameter* pullup1000;
  DeviceParameter* pullup2200;
  DeviceParameter* referenceVoltage;
  DeviceParameter* referenceVoltageHi;
  DeviceParameter* referenceVoltageLo;
  DeviceParameter* faultVoltageHi;
  DeviceParameter* faultVoltageLo;
};

}  // namespace oskro
