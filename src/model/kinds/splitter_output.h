#pragma once

#include "model/io_device.h"

namespace oskro {

class IODeviceModel;

// A controller output fanned out to several outputs. Its root node has no name and
// is itself the setting: the list of driven outputs (entries may be none). Made by
// IODeviceModel::splitterOutput, kept in the model's splitter list, not among its
// devices.
class SplitterOutput : public ODevice {
 public:
  explicit SplitterOutput(const IODeviceModel* model = nullptr);

  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  int outputType() const override { return output_type::splitter; }

  // SplitterOutputConfigData: the pending ids of the driven outputs in list order;
  // empty entries, and outputs the model no longer holds, are skipped.
  QByteArray serializeConfig() const override;
  // The stored ids reach the model's splitter entries instead; nothing to read here.
  void deserializeConfig(const QByteArray&) override {}

  DeviceParameter* parameter() const { return deviceParameter(); }

 private:
  const IODeviceModel* model_;
};

}  // namespace oskro
