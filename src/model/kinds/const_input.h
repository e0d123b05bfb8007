#pragma once

#include "model/io_device.h"

namespace oskro {

// A fixed number given to the unit as an input (ConstantValueInputConfiguration).
class ConstInput : public IDevice {
 public:
  ConstInput();

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::constant; }
  // An unset "Value" writes 0.
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;

  DeviceParameter* parameter;
  DeviceParameter* valueParam;
};

}  // namespace oskro
