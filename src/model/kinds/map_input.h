#pragma once

#include "model/io_device.h"
#include "model/kinds/kind_support.h"

namespace oskro {

class IODeviceModel;
class IoMapWidget;

// A lookup table applied to another input (MapInputConfigData). The table lives in
// the device's own map editor object, which the "Map" node holds.
class MapInput : public IDevice {
 public:
  explicit MapInput(const IODeviceModel& model);

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int inputType() const override { return input_type::map; }
  // Writes one pair per point of the table; when the editor's two lists differ in
  // length, the points beyond the shorter one are left out.
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;
  void resolveReferences() override;

  const IODeviceModel* model;
  DeviceParameter* parameter;
  DeviceParameter* input;
  DeviceParameter* mapParam;
  // Owned by the device (its QObject child).
  IoMapWidget* map;

 private:
  // The editor's channel label and id follow the referenced input.
  void showInputChannel();

  kind_support::ReferenceReader references_;
};

}  // namespace oskro
