#pragma once

#include "model/io_device.h"

namespace oskro {

// A value that a CAN preset sends (CanObjectOutputData). The preset creates it; the
// configuration writer numbers its CAN object id after those of the preset inputs.
class PresetOutput : public ODevice {
 public:
  PresetOutput();

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int outputType() const override { return output_type::preset; }
  // An unset "Object Id" writes 0.
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;

  // The CAN object id; 0 when "Object Id" holds none.
  qint64 getCanObjectId() const;
  std::optional<qint64> presetObjectId() const override { return getCanObjectId(); }

  DeviceParameter* parameter;
  DeviceParameter* canObject;
};

}  // namespace oskro
