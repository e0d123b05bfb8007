#pragma once

#include "model/io_device.h"
#include "model/kinds/kind_support.h"

namespace oskro {

class IODeviceModel;

// Combines two inputs with an operation (DivideInputConfigData).
class MathInput : public IDevice {
 public:
  explicit MathInput(const IODeviceModel& model);

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::math; }
  // Fails when "Operation", "Multiplier" or "Infinity Value" holds no value.
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;
  void resolveReferences() override { references_.resolve(); }

  const IODeviceModel* model;
  DeviceParameter* parameter;
  DeviceParameter* left;
  DeviceParameter* right;
  DeviceParameter* operation;
  DeviceParameter* multiplier;
  DeviceParameter* infinityValue;

 private:
  kind_support::ReferenceReader references_;
};

}  // namespace oskro
