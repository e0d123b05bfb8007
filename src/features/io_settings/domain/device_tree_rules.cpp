/*
 * Builds the rows of the I/O settings tabs and finds the controller parameters that point to a
 * device before it is deleted. categoryEntries puts CANX groups first, then the inputs or outputs
 * each CAN preset holds, then the remaining devices. controllerAssignmentsForDevice widens the
 * device into a target set (the device, its grouped inputs and its preset's devices). It then
 * walks each controller's parameter tree, matching the devices that controllerAssignedDevices
 * returns. keepRemovedDevice hands a removed device to the controller factory as its parent.
 */
#include "features/io_settings/domain/device_tree_rules.h"

#include <algorithm>

#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_parameters.h"
#include "model/controllers/json_controller.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/splitter_output.h"

namespace oskro {

namespace {
// QString::compare without a case option compares code units, so "B" sorts before "a".
bool byName(const IODevice* a, const IODevice* b) { return a->itemName().compare(b->itemName()) < 0; }

bool isCanxGroup(const IODevice* d) { return d->isInputGroup(); }

bool contains(const std::vector<IODevice*>& list, const IODevice* d) {
  return std::find(list.begin(), list.end(), d) != list.end();
}
}  // namespace

const std::vector<DeviceCategory>& deviceCategories() {
  static const std::vector<DeviceCategory> categories{
      {DeviceType::input, QStringLiteral("Inputs"), QStringLiteral("Input")},
      {DeviceType::output, QStringLiteral("Outputs"), QStringLiteral("Output")},
      {DeviceType::canbusNetwork, QStringLiteral("CAN bus network"), QStringLiteral("CAN bus network")},
      {DeviceType::canbusPreset, QStringLiteral("CAN bus preset"), QStringLiteral("CAN bus preset")},
      {DeviceType::canbusRouter, QStringLiteral("CAN bus router"), QStringLiteral("CAN bus router")},
  };
  return categories;
}

std::vector<IODevice*> sortedDevicesInCategory(const IODeviceModel& model, DeviceType type) {
  std::vector<IODevice*> devices = model.devicesInCategory(type);
  // A stable sort keeps model order for devices with the same kind and name.
  std::stable_sort(devices.begin(), devices.end(), [](const IODevice* a, const IODevice* b) {
    const int kind = a->deviceTypeName().compare(b->deviceTypeName());
    if (kind != 0) return kind < 0;
    return a->itemName().compare(b->itemName()) < 0;
  });
  return devices;
}

std::vector<CategoryEntry> categoryEntries(const IODeviceModel& model, DeviceType type) {
  const std::vector<IODevice*> devices = sortedDevicesInCategory(model, type);
  std::vector<CategoryEntry> entries;
  std::vector<IODevice*> shown;
  // Only the input tab has CANX groups. A group's members are copied in the order groupedInputs
  // returns them.
  if (type == DeviceType::input) {
    std::vector<IODevice*> groups;
    for (IODevice* d : devices)
      if (isCanxGroup(d)) groups.push_back(d);
    std::stable_sort(groups.begin(), groups.end(), byName);
    for (IODevice* g : groups) {
      CategoryEntry entry{CategoryEntry::Kind::canxGroup, g, {}, 0};
      for (IDevice* member : g->groupedInputs()) entry.members.push_back(member);
      // Only the group itself is marked shown. Its members are not added here.
      shown.push_back(g);
      entries.push_back(std::move(entry));
    }
  }
  // Preset groups come from the preset category. Only CanbusPresetJson devices are used, sorted by
  // name.
  if (type == DeviceType::input || type == DeviceType::output) {
    std::vector<IODevice*> presets;
    for (IODevice* d : model.devicesInCategory(DeviceType::canbusPreset))
      if (dynamic_cast<CanbusPresetJson*>(d)) presets.push_back(d);
    std::stable_sort(presets.begin(), presets.end(), byName);
    for (IODevice* preset : presets) {
      std::vector<IODevice*> collected;
      // Every node of the preset's tree is visited. Each device value is collected once, keeping
      // IDevice values on the input tab and ODevice values on the output tab.
      preset->deviceParameter()->forEachNode([&](DeviceParameter& node) {
        IODevice* value = node.deviceValue();
        if (!value || contains(collected, value)) return;
        const bool wanted = type == DeviceType::input ? dynamic_cast<IDevice*>(value) != nullptr
                                                      : dynamic_cast<ODevice*>(value) != nullptr;
        if (wanted) collected.push_back(value);
      });
      // A preset with nothing of this tab's kind gets no row.
      if (collected.empty()) continue;
      std::stable_sort(collected.begin(), collected.end(), byName);
      // Marking the collected devices as shown keeps them from repeating as plain rows. A device
      // held by two presets still appears under each of them.
      shown.insert(shown.end(), collected.begin(), collected.end());
      entries.push_back({CategoryEntry::Kind::presetGroup, preset, std::move(collected), 0});
    }
  }
  // i is the position in the sorted list, so rowIndex skips shown devices. With devices [A, B, C]
  // and B shown, A gets rowIndex 0 and C gets 2.
  for (int i = 0; i < static_cast<int>(devices.size()); ++i)
    if (!contains(shown, devices[static_cast<size_t>(i)]))
      entries.push_back({CategoryEntry::Kind::device, devices[static_cast<size_t>(i)], {}, i});
  return entries;
}

QString ControllerAssignment::line() const {
  return controllerName + QStringLiteral(" / ") + parameterPath + QStringLiteral(" -> ") + deviceName;
}

std::vector<IODevice*> controllerAssignedDevices(const ControllerParameters& parameter) {
  const ParameterValue& value = parameter.value();
  IODevice* device = parameter.deviceValue();
  // The parameter kind decides first. A value of the wrong kind, or any other parameter kind,
  // falls through to the list check below.
  switch (parameter.parameterType()) {
    case ParameterKind::inputDevice:
      if (dynamic_cast<IDevice*>(device)) return {device};
      break;
    case ParameterKind::outputDevice:
      if (dynamic_cast<ODevice*>(device)) return {device};
      break;
    case ParameterKind::splitterOutput:
      // A splitter stands for the devices in its list, with null references skipped.
      if (auto* splitter = dynamic_cast<SplitterOutput*>(device)) {
        std::vector<IODevice*> outputs;
        for (const DeviceRef& ref : splitter->parameter()->deviceListValue())
          if (ref) outputs.push_back(ref.data());
        return outputs;
      }
      break;
    default: break;
  }
  // Any parameter holding a DeviceRefList gives its non-null members. Anything else gives no
  // devices.
  if (const auto* list = std::get_if<DeviceRefList>(&value)) {
    std::vector<IODevice*> members;
    for (const DeviceRef& ref : *list)
      if (ref) members.push_back(ref.data());
    return members;
  }
  return {};
}

std::set<IODevice*> presetIODeviceTargets(DeviceParameter& root) {
  std::set<IODevice*> targets;
  root.forEachNode([&](DeviceParameter& node) {
    IODevice* d = node.deviceValue();
    // dynamic_cast of a null pointer yields null, so nodes without a device value are skipped.
    if (dynamic_cast<IDevice*>(d) || dynamic_cast<ODevice*>(d)) targets.insert(d);
  });
  return targets;
}

std::vector<ControllerAssignment> controllerAssignmentsForDevice(
    IODevice* device, const std::vector<std::shared_ptr<JsonController>>& controllers) {
  std::set<IODevice*> targets{device};
  for (IDevice* member : device->groupedInputs()) targets.insert(member);
  if (dynamic_cast<CanbusPresetJson*>(device)) {
    const auto preset = presetIODeviceTargets(*device->deviceParameter());
    targets.insert(preset.begin(), preset.end());
  }
  std::vector<ControllerAssignment> found;
  for (const auto& controller : controllers) {
    if (!controller || !controller->parameters()) continue;
    // An unnamed controller is reported as "Controller".
    const QString name = controller->name().isEmpty() ? QStringLiteral("Controller") : controller->name();
    // path is taken by value, so siblings never see each other's names. The root's own name is
    // left out, because the walk starts at its children. A match reads, for example, "Pump /
    // Inputs / Speed -> Sensor A".
    std::function<void(const ControllerParameters&, QStringList)> walk = [&](const ControllerParameters& p,
                                                                               QStringList path) {
      path << p.name();
      for (IODevice* d : controllerAssignedDevices(p))
        if (targets.count(d)) found.push_back({name, path.join(QStringLiteral(" / ")), d->itemName()});
      for (const auto& child : p.children()) walk(*child, path);
    };
    for (const auto& child : controller->parameters()->children()) walk(*child, {});
  }
  return found;
}

void keepRemovedDevice(ConfigDeserialize& configuration, std::unique_ptr<IODevice> device) {
  // The controllers go before the device model when the configuration goes, so the
  // kept devices never outlive what they were detached from.
  if (device) device.release()->setParent(&configuration.controllerFactory());
}

QString assignmentWarning(int count) {
  // Only a count of exactly 1 drops the "s". Zero reads "parameters".
  return QStringLiteral("This I/O is used in %1 controller parameter%2. Deleting it will mark those assignments invalid.")
      .arg(count)
      .arg(count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace oskro
