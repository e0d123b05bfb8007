/*
 * Derives status-bar data from a loaded configuration: a label for each adaptation status, the CAN
 * presets to watch, and the first controller's gear count. presetActivityItems walks the IO device
 * model's CAN networks and the presets under each of them. controllerGearCount descends through
 * the first controller's parameter tree. Both only read the configuration and return an empty
 * result when a node they need is missing.
 */
#include "shell/domain/status_bar_rules.h"

#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/json_controller.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_preset_json.h"

namespace oskro {

QString adaptationStatusText(AdaptationStatus status) {
  switch (status) {
    case AdaptationStatus::invalid: return QStringLiteral("Invalid");
    case AdaptationStatus::idle: return QStringLiteral("Idle");
    case AdaptationStatus::busy: return QStringLiteral("Busy");
    case AdaptationStatus::outputWaiting: return QStringLiteral("Output Waiting");
    case AdaptationStatus::outputAdaptation: return QStringLiteral("Output Adaptation");
    case AdaptationStatus::controllerWaiting: return QStringLiteral("Controller Waiting");
    case AdaptationStatus::controllerAdaptation: return QStringLiteral("Controller Adaptation");
    case AdaptationStatus::dynamicAdaptationWaiting: return QStringLiteral("Dynamic Adaptation Waiting");
    case AdaptationStatus::dynamicAdaptation: return QStringLiteral("Dynamic Adaptation");
  }
  // Reached only for a value outside the listed enumerators, and it yields an empty string.
  return {};
}

std::vector<PresetActivityItem> presetActivityItems(const ConfigDeserialize& configuration) {
  std::vector<PresetActivityItem> items;
  IODeviceModel& model = configuration.ioDeviceModel();
  for (IODevice* network : model.canbusNetworkDevices()) {
    // A network without an id is looked up as bus 0.
    const qint64 bus = network->canbusNetworkId().value_or(0);
    for (IODevice* preset : model.canbusPresetsDevices(bus)) {
      DeviceParameter* root = preset->deviceParameter();
      if (!root) continue;
      // The first parameter in the preset's tree whose prefix is "0x" serves as the identifier.
      DeviceParameter* identifier = root->findFirstDeviceParameter(
          [](DeviceParameter& p) { return p.parameterPrefix() == QLatin1String("0x"); });
      if (!identifier) continue;
      auto* json = dynamic_cast<CanbusPresetJson*>(identifier->device());
      if (!json || !json->canbusId) continue;
      // "CanbusId" holds the network itself; the bus is that network's number.
      const IODevice* presetNetwork = json->canbusId->deviceValue();
      const std::optional<qint64> presetBus = presetNetwork ? presetNetwork->canbusNetworkId() : std::nullopt;
      if (!presetBus) continue;
      // Any category other than 5 or 4 gives "Preset".
      const QString label = json->category == 5   ? QStringLiteral("ECU")
                            : json->category == 4 ? QStringLiteral("Shifter")
                                                  : QStringLiteral("Preset");
      // A missing identifier value becomes 0. The 64-bit values are narrowed to a 32-bit
      // identifier and an int bus.
      items.push_back({label, static_cast<std::uint32_t>(identifier->intValue().value_or(0)), static_cast<int>(*presetBus)});
    }
  }
  return items;
}

std::optional<int> controllerGearCount(const ConfigDeserialize& configuration) {
  const auto controllers = configuration.controllerFactory().controllerList();
  // Only the first controller in the list is examined.
  if (controllers.empty() || !controllers.front()) return std::nullopt;
  const ControllerParameters* root = controllers.front()->parameters();
  if (!root) return std::nullopt;
  const ControllerParameters* parameters = nullptr;
  for (const auto& child : root->children())
    if (child->name() == QLatin1String("Parameters")) {
      parameters = child.get();
      break;
    }
  if (!parameters) return std::nullopt;
  for (const auto& child : parameters->children()) {
    if (child->name().toLower() != QLatin1String("max gear")) continue;
    // The first "max gear" child decides the result. A non-integer value gives none, even if a
    // later child also matches.
    if (const auto* number = std::get_if<qint64>(&child->value())) return static_cast<int>(*number);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace oskro
