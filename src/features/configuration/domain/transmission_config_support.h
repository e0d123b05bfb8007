#pragma once

// Small look-ups of the transmission setup shared by its holder's source files.

#include <QString>
#include <vector>

#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_preset_json.h"

namespace oskro::transmission_support {

// A device's pin, or -1 when the device holds none.
inline qint64 pinOf(const IODevice& device) {
  try {
    return device.getPin();
  } catch (const std::exception&) {
    return -1;
  }
}

// The devices of a kind, in device order.
template <class T>
std::vector<T*> devicesOf(const ConfigDeserialize& config) {
  std::vector<T*> out;
  for (const auto& device : config.ioDeviceModel().devices())
    if (auto* d = dynamic_cast<T*>(device.get())) out.push_back(d);
  return out;
}

template <class T>
T* firstOnPin(const ConfigDeserialize& config, qint64 pin) {
  for (T* d : devicesOf<T>(config))
    if (pinOf(*d) == pin) return d;
  return nullptr;
}

inline CanbusPresetJson* firstPresetOfType(const ConfigDeserialize& config, qint64 type) {
  for (CanbusPresetJson* preset : devicesOf<CanbusPresetJson>(config))
    if (preset->type == type) return preset;
  return nullptr;
}

// The network a preset's "CanbusId" points to, or null.
inline CanbusNetwork* networkOf(const CanbusPresetJson& preset) {
  return preset.canbusId ? dynamic_cast<CanbusNetwork*>(preset.canbusId->deviceValue()) : nullptr;
}

// The first network of that item name, or null.
inline CanbusNetwork* networkWithItemName(const std::vector<CanbusNetwork*>& networks, const QString& name) {
  for (CanbusNetwork* n : networks)
    if (n->itemName() == name) return n;
  return nullptr;
}

}  // namespace oskro::transmission_support
