#pragma once

#include "model/io_device.h"

namespace oskro {

// A power output driven by pulse-width modulation (PwmConfiguration). "Duty Cycle"
// is shown and edited but not stored by the message.
class PWMOutput : public ODevice {
 public:
  PWMOutput();

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int outputType() const override { return output_type::pwm; }
  // The pin must be set.
  qint64 getPin() const override;
  void setPin(qint64 pin) override;
  // Fails when a mapped node other than "Polarity" holds no value; a "Polarity"
  // without value writes normal.
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;

  DeviceParameter* pin;
  DeviceParameter* frequency;
  DeviceParameter* polarity;
  DeviceParameter* peakAndHoldEnable;
  DeviceParameter* peakAndHoldPeakValue;
  DeviceParameter* peakAndHoldPeakTime;
  DeviceParameter* peakAndHoldHoldValue;
  DeviceParameter* peakAndHoldHoldProportional;
  DeviceParameter* parameter;
};

}  // namespace oskro
