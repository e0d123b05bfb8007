#pragma once

#include "model/io_device.h"
#include "model/kinds/kind_support.h"

namespace oskro {

class IODeviceModel;
class IoMapWidget;

// A lookup table that drives another output (MapOutputConfigData). The table lives
// in the device's own map editor object, which the "Map" node holds.
class MapOutput : public ODevice {
 public:
  explicit MapOutput(const IODeviceModel& model);

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int outputType() const override { return output_type::map; }
  // Fails when "Default value" holds none. Writes one pair per point of the table;
  // when the editor's two lists differ in length, the points beyond the shorter one
  // are left out.
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;
  void resolveReferences() override { references_.resolve(); }

  const IODeviceModel* model;
  DeviceParameter* parameter;
  DeviceParameter* output;
  DeviceParameter* defaultValue;
  // Owned by the device (its QObject child).
  IoMapWidget* map;

 private:
  kind_support::ReferenceReader references_;
};

}  // namespace oskro
