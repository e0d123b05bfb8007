#pragma once

#include "model/io_device.h"
#include "model/kinds/kind_support.h"

namespace oskro {

class IODeviceModel;

// An attitude and heading reference: three acceleration and three rotation-rate
// inputs and the gyro range (AhrsInputConfiguration). An axis without an input is
// not written.
class AhrsInput : public IDevice {
 public:
  explicit AhrsInput(const IODeviceModel& model);

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::ahrs; }
  // "Gyro Range" is written as its whole number (a real truncated toward zero), 0
  // when it holds none.
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;
  void resolveReferences() override { references_.resolve(); }

  const IODeviceModel* model;
  DeviceParameter* parameter;
  DeviceParameter* accX;
  DeviceParameter* accY;
  DeviceParameter* accZ;
  DeviceParameter* gyroX;
  DeviceParameter* gyroY;
  DeviceParameter* gyroZ;
  DeviceParameter* gyroRange;

 private:
  kind_support::ReferenceReader references_;
};

}  // namespace oskro
