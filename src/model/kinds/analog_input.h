/*
 * Declares the analog input kind. It is an IDevice whose settings are held as DeviceParameter
 * nodes, one public pointer per node. It reports input_type::analog, and serializeConfig and
 * deserializeConfig turn those settings into config bytes and back.
 */
#pragma once

#include <optional>

#include "model/io_device.h"

namespace oskro {

// A voltage measured on an analog pin (AdcConfiguration).
class AnalogInput : public IDevice {
 public:
  // The pin is optional and defaults to std::nullopt, so the device can be built before any pin is
  // chosen.
  explicit AnalogInput(std::optional<qint64> pin = std::nullopt);

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::analog; }
  qint64 getPin() const override;
  void setPin(qint64 pin) override;
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;

  DeviceParameter* pinParam;
  DeviceParameter* voltageRangeParam;
  DeviceParameter* saturateParam;
  DeviceParameter* lowPassFilterParam;
  DeviceParameter* interpolationParam;
  DeviceParameter* interpolationInAParam;
  DeviceParameter* interpolationInBParam;
  DeviceParameter* interpolationOutAParam;
  DeviceParameter* interpolationOutBParam;
  DeviceParameter* faultMinValueParam;
  DeviceParameter* faultMaxValueParam;
  DeviceParameter* pullupEnableParam;
  DeviceParameter* parameter;
};

}  // namespace oskro
