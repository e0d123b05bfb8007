/*
 * Builds an in-memory configuration for the I/O settings tests. It holds real devices, a CANX
 * group of CAN signal inputs, a CAN preset that brings its own inputs and output, and controllers
 * loaded from JSON descriptions. Every helper adds to the same `config` and its `model`, so tests
 * can call them in any order and get back typed pointers into that one configuration.
 */
#pragma once

// A loaded configuration for the I/O settings tests: real devices, a CANX group, a CAN
// preset that brings its own inputs and output, and controllers from their descriptions.

#include <memory>

#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/json_controller.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/canbus_signal_input.h"
#include "model/kinds/canx_input_group.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/math_input.h"
#include "model/kinds/pwm_output.h"

namespace oskro::test {

// `model` is a reference into `config`, so `config` must stay declared first. Members are
// initialised in declaration order, and the reference would otherwise bind to an unconstructed
// object.
struct IoFixture {
  std::shared_ptr<ConfigDeserialize> config = ConfigDeserialize::empty();
  IODeviceModel& model = config->ioDeviceModel();

  // Forwards the constructor arguments to `T` and adds the device to the model. A null `name`
  // leaves whatever name the device was built with. For example, `add<CanbusNetwork>(nullptr)`
  // adds an unnamed network.
  template <class T, class... Args>
  T* add(const char* name, Args&&... args) {
    auto* d = model.addDevice(std::make_unique<T>(std::forward<Args>(args)...));
    if (name) d->setItemName(QString::fromUtf8(name));
    return d;
  }
  // Each member is created through the configuration's CAN factory and named in list order. The
  // members are then moved into the group, so only the group itself is added to the model.
  // `canxGroup("ECU", {"rpm", "load"})` gives a group of two.
  CanxInputGroup* canxGroup(const char* name, std::initializer_list<const char*> members) {
    std::vector<std::unique_ptr<CanbusSignalInput>> inputs;
    for (const char* m : members) {
      inputs.push_back(config->canbusFactory().createCanbusInput());
      inputs.back()->setItemName(QString::fromUtf8(m));
    }
    return model.addDevice(std::make_unique<CanxInputGroup>(QString::fromUtf8(name), std::move(inputs)));
  }
  // A preset with two inputs ("Lever", "Brake") and one output ("Lamp") of its own.
  CanbusPresetJson* preset(const char* name) {
    // The Lever field's `connectTo` of "lever" is what lets auto-connect link it to a controller
    // field whose `protoName` is "lever".
    auto p = std::make_unique<CanbusPresetJson>(model, config->autoConnect(), QStringLiteral("data/presets/t.json"), 7,
                                                4, true);
    p->initFromText(QByteArray(R"({"name": ")") + name + R"(", "fields": [
        {"name": "Lever", "type": "input", "protoTag": 1, "protoType": "uint32", "connectTo": "lever"},
        {"name": "More", "type": "group", "fields": [
          {"name": "Brake", "type": "input", "protoTag": 2, "protoType": "uint32"},
          {"name": "Lamp", "type": "output", "protoTag": 3, "protoType": "uint32"}]}]})");
    return model.addDevice(std::move(p));
  }
  // The factory's controller list holds the shared pointer and keeps the controller alive. The
  // returned raw pointer stays valid only while `config` holds it.
  JsonController* controller(const char* description) {
    auto c = std::make_shared<JsonController>(model, config->autoConnect(), 1, true);
    c->loadDefinitionText(QByteArray(description));
    config->controllerFactory().controllers().push_back(c);
    return c.get();
  }
};

}  // namespace oskro::test
