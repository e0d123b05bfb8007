#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/device_repository.h"

namespace oskro {

class ConfigDeserialize;

// The adaptation status as the status bar writes it ("Idle", "Output Waiting", ...).
QString adaptationStatusText(AdaptationStatus status);

// One CAN preset of the loaded configuration as the status bar watches it: its label by
// category ("ECU", "Shifter", "Preset"), the identifier of its first "0x" parameter and the bus
// of the network it is set to.
struct PresetActivityItem {
  QString label;
  std::uint32_t identifier = 0;
  int bus = 0;
  bool operator==(const PresetActivityItem&) const = default;
};

// The watched presets: networks in model order, each network's presets in the model's order;
// a preset without an identifier parameter, or without a network with a bus number, is left out.
std::vector<PresetActivityItem> presetActivityItems(const ConfigDeserialize& configuration);

// The forward gears of the first controller ("Parameters" then "max gear"), or none when any
// step is missing or the value is no integer.
std::optional<int> controllerGearCount(const ConfigDeserialize& configuration);

}  // namespace oskro
