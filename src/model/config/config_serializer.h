#pragma once

#include <QByteArray>
#include <stdexcept>

namespace oskro {

class CanbusFactory;
class ConfigDeserialize;
class IControllerFactory;
class IODeviceModel;

// A configuration cannot be written: a device, controller, map, CAN network or router
// could not be encoded. The text names the element and the reason.
class ConfigSerializationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes a loaded configuration as a ConfigData message and frames it as a segment
// image. Numbers every device, data-logger channel, CAN object and map on the way:
// the devices' pending ids change, the current ones stay until the written bytes are
// read again. Holds references only; made for one write.
class ConfigSerializer {
 public:
  ConfigSerializer(IODeviceModel& ioDeviceModel, IControllerFactory& controllerFactory,
                   CanbusFactory& canbusFactory)
      : ioDeviceModel(ioDeviceModel), controllerFactory(controllerFactory), canbusFactory(canbusFactory) {}
  explicit ConfigSerializer(const ConfigDeserialize& config);

  // The ConfigData payload. Throws ConfigSerializationError.
  QByteArray serialize();
  // The segment image: payload length (u32 little-endian), payload, Crc32 of both
  // (u32 little-endian). Throws ConfigSerializationError.
  QByteArray encrypt();

  // The image of a payload.
  static QByteArray frame(const QByteArray& payload);

  IODeviceModel& ioDeviceModel;
  IControllerFactory& controllerFactory;
  CanbusFactory& canbusFactory;
};

}  // namespace oskro
