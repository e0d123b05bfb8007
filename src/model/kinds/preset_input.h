#pragma once

#include "model/io_device.h"

namespace oskro {

// A value that a CAN preset receives (CanObjectInputData). The preset creates it;
// the configuration writer numbers its CAN object id.
class PresetInput : public IDevice {
 public:
  PresetInput();

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::preset; }
  // An unset "Object Id" writes 0.
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;

  // The CAN object id; 0 when "Object Id" holds none.
  qint64 getCanObjectId() const;
  std::optional<qint64> presetObjectId() const override { return getCanObjectId(); }

  DeviceParameter* canObject;
  DeviceParameter* parameter;
};

}  // namespace oskro
