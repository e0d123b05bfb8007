#pragma once

#include "model/io_device.h"

namespace oskro {

// An on/off output on a digital pin. Its configuration is one byte, the pin.
class DigitalOutput : public ODevice {
 public:
  DigitalOutput();

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int outputType() const override { return output_type::digital; }
  // The pin must be set.
  qint64 getPin() const override;
  void setPin(qint64 pin) override;
  // The low 8 bits of the pin.
  QByteArray serializeConfig() const override;
  // Nothing to read: the pin comes back through setPin.
  void deserializeConfig(const QByteArray&) override {}

  DeviceParameter* parameter;
  DeviceParameter* pin;
};

}  // namespace oskro
