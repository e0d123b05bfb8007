/*
 * Declares the analog switch kind: an IDevice reporting input_type::analogSwitch whose settings
 * are DeviceParameter nodes. The nodes are converted to and from config bytes. The pin, range,
 * mode, divider, voltage-window and filter nodes are each reachable through a public pointer.
 */
#pragma once

#include "model/io_device.h"

namespace oskro {

// A multi-position switch read through an analog pin, by resistor divider or by
// voltage window (AdcSwitchConfiguration).
class AnalogSwitchInput : public IDevice {
 public:
  AnalogSwitchInput();

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::analogSwitch; }
  qint64 getPin() const override;
  void setPin(qint64 pin) override;
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;

  // The root node. The other pointers are its children or grandchildren.
  DeviceParameter* parameter;
  DeviceParameter* pinParam;
  DeviceParameter* voltageRangeParam;
  DeviceParameter* switchModeParam;
  // Pullup, pulldown and precision sit under a "Resistor Divider" group, while the voltage min and
  // max sit under "Voltage mode". Both groups are always serialized.
  DeviceParameter* pullupValueParam;
  DeviceParameter* pulldownValueParam;
  DeviceParameter* precisionParam;
  DeviceParameter* voltageMinParam;
  DeviceParameter* voltageMaxParam;
  DeviceParameter* filterEnableParam;
  DeviceParameter* delayParam;
  DeviceParameter* cooldownParam;
};

}  // namespace oskro
