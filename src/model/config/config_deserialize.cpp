/*
 * Builds and tears down the part sets of a configuration. freshParts() makes the device model and
 * auto-connect first, because the CAN factory and preset factory are constructed on references to
 * them. Each factory method then supplies a controller factory and passes the parts to the
 * constructor. The destructor resets the parts in a fixed order instead of relying on member
 * destruction, which would drop the preset factory first and the controller factory second. Each
 * reset drops only this configuration's reference: a part still held elsewhere lives on.
 */
#include "model/config/config_deserialize.h"

#include "model/controllers/controller_factory.h"
#include "model/controllers/map_list_model.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_preset_factory.h"

namespace oskro {

ConfigDeserialize::ConfigDeserialize(Parts parts, ConfigDeviceType deviceType,
                                     std::shared_ptr<const config::ConfigData> transmissionConfigData,
                                     bool loadedFromDevice)
    : deviceType(std::move(deviceType)),
      transmissionConfigData(std::move(transmissionConfigData)),
      loadedFromDevice(loadedFromDevice),
      parts_(std::move(parts)) {}

ConfigDeserialize::~ConfigDeserialize() {
  // Controllers hold parameters registered with the auto-connect and devices of the
  // model: they go first, the model last.
  parts_.controllerFactory.reset();
  parts_.canbusPresetFactory.reset();
  parts_.mapListModel.reset();
  parts_.canbusFactory.reset();
  // The auto-connect goes only after both factories, which were built on it, have been dropped.
  parts_.autoConnect.reset();
  parts_.ioDeviceModel.reset();
}

namespace {
// controllerFactory is left null; every caller below fills it before constructing the
// configuration.
ConfigDeserialize::Parts freshParts() {
  ConfigDeserialize::Parts parts;
  parts.ioDeviceModel = std::make_shared<IODeviceModel>();
  parts.autoConnect = std::make_shared<CanbusPresetAutoConnect>();
  parts.canbusFactory = std::make_shared<CanbusFactory>(*parts.ioDeviceModel);
  parts.mapListModel = std::make_shared<MapListModel>();
  parts.canbusPresetFactory = std::make_shared<CanbusPresetFactory>(*parts.ioDeviceModel, *parts.autoConnect);
  return parts;
}
}  // namespace

std::shared_ptr<ConfigDeserialize> ConfigDeserialize::empty() {
  Parts parts = freshParts();
  // The controllers keep a map list of their own here, apart from the one screens see.
  auto controllerMaps = std::make_shared<MapListModel>();
  auto model = parts.ioDeviceModel;
  auto autoConnect = parts.autoConnect;
  // The deleter captures the map list, auto-connect and model pointers, so they stay alive until
  // the controller factory itself is deleted, even after the destructor resets the configuration's
  // own references. controllerMaps is held only by this deleter.
  parts.controllerFactory = std::shared_ptr<ControllerFactory>(
      new ControllerFactory(*controllerMaps, *autoConnect, *model),
      [controllerMaps, autoConnect, model](ControllerFactory* factory) { delete factory; });
  // Device id 1 with the name "test" and the pattern "Test Device".
  ConfigDeviceType type;
  type.deviceId = 1;
  type.deviceName = QStringLiteral("test");
  type.pattern = QStringLiteral("Test Device");
  return std::make_shared<ConfigDeserialize>(std::move(parts), std::move(type), nullptr, false);
}

std::shared_ptr<ConfigDeserialize> ConfigDeserialize::createNew(ConfigDeviceType deviceType) {
  Parts parts = freshParts();
  parts.controllerFactory =
      std::make_shared<ControllerFactory>(*parts.mapListModel, *parts.autoConnect, *parts.ioDeviceModel);
  return std::make_shared<ConfigDeserialize>(std::move(parts), std::move(deviceType), nullptr, false);
}

std::shared_ptr<ConfigDeserialize> ConfigDeserialize::apply(
    const ConfigDeviceType& deviceType, std::shared_ptr<ControllerFactory> controllerFactory,
    std::shared_ptr<const config::ConfigData> transmissionConfigData) {
  Parts parts = freshParts();
  parts.controllerFactory = std::move(controllerFactory);
  // The controller factory is taken as given; the fresh model, map list and auto-connect made here
  // are not passed to it.
  return std::make_shared<ConfigDeserialize>(std::move(parts), deviceType, std::move(transmissionConfigData), false);
}

}  // namespace oskro
