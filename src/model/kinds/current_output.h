/*
 * Declares the output kind whose constructor builds a node tree and keeps a pointer to each node
 * here. serializeConfig and deserializeConfig use these pointers to write and read the message.
 */
#pragma once

#include "model/io_device.h"

namespace oskro {

// A current-controlled power output (CurrentConfiguration).
class CurrentOutput : public ODevice {
 public:
  CurrentOutput();

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int outputType() const override { return output_type::current; }
  // The pin must be set.
  qint64 getPin() const override;
  // Writes the value into the pin node, which getPin and defaultItemName read.
  void setPin(qint64 pin) override;
  // Fails when a mapped node holds no value.
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;

  DeviceParameter* parameter;
  DeviceParameter* pin;
  DeviceParameter* currentRange;
  DeviceParameter* lambda;
  DeviceParameter* resistance;
  DeviceParameter* resistanceMax;
  DeviceParameter* resistanceMin;
  DeviceParameter* frequency;
  // A flag node that also parents the four interpolation points.
  DeviceParameter* interpolation;
  DeviceParameter* interpolationInA;
  DeviceParameter* interpolationInB;
  DeviceParameter* interpolationOutA;
  DeviceParameter* interpolationOutB;
  DeviceParameter* peakAndHoldEnable;
  DeviceParameter* peakAndHoldPeakValue;
  DeviceParameter* peakAndHoldPeakTime;
  DeviceParameter* peakAndHoldHoldValue;
  DeviceParameter* peakAndHoldHoldProportional;
};

}  // namespace oskro
