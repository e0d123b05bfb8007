#pragma once

namespace oskro {

class ConfigDeserialize;

// Questions about a loaded configuration.
struct ConfigDeserializeX {
  // The configuration's device type is a ZOZ device type: its serial-number pattern begins
  // with "ZOZ" (unlike the test on the connected unit, which looks at the unit).
  static bool isZOZ(const ConfigDeserialize& config);
};

}  // namespace oskro
