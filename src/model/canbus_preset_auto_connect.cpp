/*
 * Implements the key-matched binding between the two registries of one configuration. connectIO()
 * and connectAllInputs() look up both sides under a key and copy the preset's input device into
 * the controller parameter. getControllerInput() checks the "inWakeup" entry. disconnectPresetIO()
 * unregisters a preset's parameter tree and clears the controllers holding its devices.
 */
#include "model/canbus_preset_auto_connect.h"

#include <unordered_set>

#include "model/io_device.h"

namespace oskro {

namespace {

// The input device a preset parameter holds, or null (none, an output, a list, a
// group of inputs).
IDevice* inputDeviceOf(const DeviceParameter& parameter) { return qobject_cast<IDevice*>(parameter.deviceValue()); }

}  // namespace

void CanbusPresetAutoConnect::connectIO(const QString& key) {
  DeviceParameter* preset = presetRegisterIO_.value(key);
  ControllerParameters* controller = controllerRegisterIO_.value(key);
  if (!preset || !controller) return;
  IDevice* device = inputDeviceOf(*preset);
  if (!device) return;
  controller->setValue(DeviceRef(device));
}

// keys() is a copy taken up front, so setValue() runs on a fixed list. Keys whose parameter on
// either side no longer exists give null and are passed over.
int CanbusPresetAutoConnect::connectAllInputs() {
  int count = 0;
  for (const QString& key : presetRegisterIO_.keys()) {
    DeviceParameter* preset = presetRegisterIO_.value(key);
    ControllerParameters* controller = controllerRegisterIO_.value(key);
    if (!preset || !controller || controller->parameterType() != ParameterKind::inputDevice) continue;
    IDevice* device = inputDeviceOf(*preset);
    if (!device) continue;
    controller->setValue(DeviceRef(device));
    ++count;
  }
  return count;
}

ControllerParameters* CanbusPresetAutoConnect::getControllerInput() const {
  ControllerParameters* parameter = controllerRegisterIO_.value(QStringLiteral("inWakeup"));
  if (!parameter || parameter->parameterType() != ParameterKind::inputDevice) return nullptr;
  // Null unless the entry exists, is of kind input device and currently holds an IDevice.
  return qobject_cast<IDevice*>(parameter->deviceValue()) ? parameter : nullptr;
}

// Collects every node of the tree and every device it refers to, both single values and list
// entries; null references are skipped, and the sets make repeats harmless.
int CanbusPresetAutoConnect::disconnectPresetIO(DeviceParameter& root) {
  std::unordered_set<const DeviceParameter*> nodes;
  std::unordered_set<const IODevice*> devices;
  root.forEachNode([&](DeviceParameter& node) {
    nodes.insert(&node);
    if (IODevice* device = node.deviceValue()) devices.insert(device);
    for (const DeviceRef& ref : node.deviceListValue())
      if (ref) devices.insert(ref.data());
  });

  // removeIf also drops entries whose parameter has already been destroyed.
  presetRegisterIO_.removeIf([&](DeviceParameter& node) { return nodes.count(&node) != 0; });

  int count = 0;
  // Matching is by device, not by key: a controller parameter registered under any key that holds
  // one of the tree's devices is cleared. Parameters already empty or holding other devices are
  // left alone.
  controllerRegisterIO_.forEach([&](const QString&, ControllerParameters& parameter) {
    const IODevice* device = parameter.deviceValue();
    if (!device || devices.count(device) == 0) return;
    parameter.setValue(ParameterValue{});
    ++count;
  });
  return count;
}

}  // namespace oskro
