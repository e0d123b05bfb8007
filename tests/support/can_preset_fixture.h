#pragma once

// CAN networks and presets put straight into a configuration's model, with a description of
// our own instead of one from the shipped files.

#include <QByteArray>
#include <memory>

#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_preset_json.h"

namespace oskro::test {

// A CAN network with this CAN ID.
inline IODevice* addCanNetwork(ConfigDeserialize& configuration, qint64 canId) {
  auto network = std::make_unique<CanbusNetwork>();
  network->setPin(canId);
  return configuration.ioDeviceModel().addDevice(std::move(network));
}

// A preset of this category on `network`, its tree from the description's "fields" (JSON).
inline CanbusPresetJson* addPreset(ConfigDeserialize& configuration, IODevice* network, qint64 category,
                                   const QByteArray& fields) {
  IODeviceModel& model = configuration.ioDeviceModel();
  auto preset = std::make_unique<CanbusPresetJson>(model, configuration.autoConnect(), QStringLiteral("data/presets/test.json"),
                                                   90 + category, category, false);
  preset->initFromText(R"({"name": "Preset )" + QByteArray::number(category) + R"(", "fields": )" + fields + "}");
  preset->setPin(network->canbusNetworkId().value_or(0));
  return model.addDevice(std::move(preset));
}

// The "fields" of a preset with one identifier (a hexadecimal field) holding `identifier`.
inline QByteArray identifierField(int identifier, const char* name = "Frame", int tag = 1) {
  return R"({"name": ")" + QByteArray(name) + R"(", "type": "int", "default": )" + QByteArray::number(identifier) +
         R"(, "min": 0, "max": 536870911, "base": 16, "prefix": "0x", "protoTag": )" + QByteArray::number(tag) +
         R"(, "protoType": "uint32"})";
}

}  // namespace oskro::test
