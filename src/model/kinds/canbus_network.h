#pragma once

#include "model/io_device.h"

namespace oskro {

// One CAN interface of the unit with its bus settings (Canbus message). The CAN ID
// is the network's identity: signal devices, routers and presets name it by this
// number.
class CanbusNetwork : public IODevice {
 public:
  CanbusNetwork();

  DeviceType deviceType() const override { return DeviceType::canbusNetwork; }
  QString deviceTypeName() const override;
  QString defaultItemName() const override;
  qint64 getPin() const override;
  void setPin(qint64 pin) override;
  // Only the bus settings; the configuration writer adds the frame lists and presets.
  QByteArray serializeConfig() const override;
  void deserializeConfig(const QByteArray& bytes) override;
  std::optional<qint64> canbusNetworkId() const override { return canbusId->intValue(); }

  DeviceParameter* parameter;
  DeviceParameter* canbusId;
  DeviceParameter* termination;
  // kbit/s, also for values that are not in the list of usual rates.
  DeviceParameter* baudrate;
  DeviceParameter* enableFD;
  DeviceParameter* fdBaudrate;
};

}  // namespace oskro
