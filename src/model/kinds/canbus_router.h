#pragma once

#include "model/io_device.h"

namespace oskro {

class IODeviceModel;

// Forwards the traffic of one CAN network to another (CanbusRouterConfig). Both ends
// refer to network objects of the model it was created for.
class CanbusRouter : public IODevice {
 public:
  explicit CanbusRouter(const IODeviceModel& model);

  DeviceType deviceType() const override { return DeviceType::canbusRouter; }
  QString deviceTypeName() const override;
  QString defaultItemName() const override { return {}; }
  QByteArray serializeConfig() const override;
  // Looks the stored CAN IDs up among the networks the model holds now.
  void deserializeConfig(const QByteArray& bytes) override;

  const IODeviceModel& model;
  DeviceParameter* parameter;
  DeviceParameter* canbusSourceId;
  DeviceParameter* canbusDestinationId;
};

}  // namespace oskro
