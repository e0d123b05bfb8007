/*
 * Declares the digital input kind, whose constructor fills the node pointers below and whose two
 * config methods copy them to and from the message.
 */
#pragma once

#include <optional>

#include "model/io_device.h"

namespace oskro {

// A switch signal on a digital pin (DigitalInConfiguration).
class DigitalInput : public IDevice {
 public:
  // With no pin, the pin node holds -1.
  explicit DigitalInput(std::optional<qint64> pin = std::nullopt);

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::digital; }
  qint64 getPin() const override;
  void setPin(qint64 pin) override;
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;

  DeviceParameter* pinParam;
  DeviceParameter* invertSignal;
  DeviceParameter* filterEnable;
  DeviceParameter* delay;
  DeviceParameter* cooldown;
  DeviceParameter* parameter;
};

}  // namespace oskro
