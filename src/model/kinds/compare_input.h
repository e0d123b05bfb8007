#pragma once

#include "model/io_device.h"
#include "model/kinds/kind_support.h"

namespace oskro {

class IODeviceModel;

// Compares another input with a value (CompareConfiguration). Unset settings write
// their substitutes (Equal, 0, false) instead of failing.
class CompareInput : public IDevice {
 public:
  explicit CompareInput(const IODeviceModel& model);

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::compare; }
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;
  void resolveReferences() override { references_.resolve(); }

  const IODeviceModel* model;
  DeviceParameter* parameter;
  DeviceParameter* inputParam;
  DeviceParameter* compareModeParam;
  DeviceParameter* valueParam;
  DeviceParameter* deviationParam;
  DeviceParameter* filterEnableParam;
  DeviceParameter* delayParam;
  DeviceParameter* cooldownParam;

 private:
  kind_support::ReferenceReader references_;
};

}  // namespace oskro
