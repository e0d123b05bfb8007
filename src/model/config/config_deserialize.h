#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "config.pb.h"
#include "core/storage/database_models.h"

namespace oskro {

class CanbusFactory;
class CanbusPresetAutoConnect;
class CanbusPresetFactory;
class ControllerFactory;
class IODeviceModel;
class MapListModel;

// A loaded configuration: every device, the controllers with their maps, the CAN
// networks, presets and routers, and where it came from. Its parts refer to each
// other, so a configuration lives behind a shared pointer and is never copied; screens
// edit it in place and ask the configuration holder to publish it again.
class ConfigDeserialize {
 public:
  struct Parts {
    std::shared_ptr<IODeviceModel> ioDeviceModel;
    std::shared_ptr<CanbusPresetAutoConnect> autoConnect;
    std::shared_ptr<CanbusFactory> canbusFactory;
    std::shared_ptr<MapListModel> mapListModel;
    std::shared_ptr<ControllerFactory> controllerFactory;
    std::shared_ptr<CanbusPresetFactory> canbusPresetFactory;
  };

  ConfigDeserialize(Parts parts, ConfigDeviceType deviceType,
                    std::shared_ptr<const config::ConfigData> transmissionConfigData, bool loadedFromDevice);
  ~ConfigDeserialize();
  ConfigDeserialize(const ConfigDeserialize&) = delete;
  ConfigDeserialize& operator=(const ConfigDeserialize&) = delete;

  // A configuration with no devices, controllers or networks, of the built-in test
  // device type; the configuration screens work on it while nothing is loaded.
  static std::shared_ptr<ConfigDeserialize> empty();
  // A configuration of the device type with nothing in it yet: a new device model, map
  // list, preset auto-connect, CAN factory, controller factory and preset factory; not
  // from the unit and without a transmission configuration.
  static std::shared_ptr<ConfigDeserialize> createNew(ConfigDeviceType deviceType);
  // A new, empty device model, CAN factory, map list and preset factory, with the given
  // device type, controller factory and transmission configuration; not from the unit.
  static std::shared_ptr<ConfigDeserialize> apply(const ConfigDeviceType& deviceType,
                                                  std::shared_ptr<ControllerFactory> controllerFactory,
                                                  std::shared_ptr<const config::ConfigData> transmissionConfigData);

  IODeviceModel& ioDeviceModel() const { return *parts_.ioDeviceModel; }
  CanbusPresetAutoConnect& autoConnect() const { return *parts_.autoConnect; }
  CanbusFactory& canbusFactory() const { return *parts_.canbusFactory; }
  MapListModel& mapListModel() const { return *parts_.mapListModel; }
  ControllerFactory& controllerFactory() const { return *parts_.controllerFactory; }
  CanbusPresetFactory& canbusPresetFactory() const { return *parts_.canbusPresetFactory; }
  const Parts& parts() const { return parts_; }

  ConfigDeviceType deviceType;
  // The unit's transmission configuration segment, decoded by the caller; null when none.
  std::shared_ptr<const config::ConfigData> transmissionConfigData;
  bool loadedFromDevice = false;

  // What the reader had to leave out (one text per element, in blob order) and whether
  // the image carried a checksum that did not match. A write-back of such a
  // configuration asks first: the left-out elements would be gone from the unit.
  QStringList skippedElements;
  bool checksumMismatch = false;
  bool hasReadProblems() const { return checksumMismatch || !skippedElements.isEmpty(); }

 private:
  Parts parts_;
};

}  // namespace oskro
