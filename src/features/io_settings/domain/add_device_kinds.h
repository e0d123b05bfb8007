#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "model/device_type.h"

namespace oskro {

class ConfigDeserialize;
class IODevice;

// One kind the add dialog offers: its label and how a new device of it is made.
struct AddDeviceKind {
  QString label;
  std::function<std::unique_ptr<IODevice>()> make;
};

// The kinds of a category in the dialog's order (none for presets). CAN signal
// devices come from the configuration's CAN factory, so they sit in the frame tables
// the configuration is written from.
std::vector<AddDeviceKind> addDeviceKinds(DeviceType category, ConfigDeserialize& configuration);

}  // namespace oskro
