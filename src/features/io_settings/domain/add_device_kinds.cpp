/*
 * Lists the device kinds the add dialog offers for each category, each with a label and a function
 * that builds a new device. The two helper lambdas take a std::type_identity tag and return a
 * maker for that type. plain default-constructs the device, and overModel passes the
 * configuration's device model to the constructor. CAN kinds are built through the configuration's
 * CAN factory instead. Presets, and values outside the enum, get an empty list.
 */
#include "features/io_settings/domain/add_device_kinds.h"

#include "model/config/config_deserialize.h"
#include "model/kinds/ahrs_input.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/analog_switch_input.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_output.h"
#include "model/kinds/canbus_router.h"
#include "model/kinds/canbus_signal_input.h"
#include "model/kinds/clutch_slip_counter_input.h"
#include "model/kinds/compare_input.h"
#include "model/kinds/const_input.h"
#include "model/kinds/current_output.h"
#include "model/kinds/dac_output.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/digital_output.h"
#include "model/kinds/frequency_input.h"
#include "model/kinds/gear_ratio_input.h"
#include "model/kinds/map_input.h"
#include "model/kinds/map_output.h"
#include "model/kinds/math_input.h"
#include "model/kinds/pwm_output.h"
#include "model/kinds/rbc_input.h"
#include "model/kinds/system_input.h"

namespace oskro {

std::vector<AddDeviceKind> addDeviceKinds(DeviceType category, ConfigDeserialize& configuration) {
  // Both pointers are captured by value in the returned makers, so the configuration must outlive
  // them.
  IODeviceModel* model = &configuration.ioDeviceModel();
  CanbusFactory* can = &configuration.canbusFactory();
  // The tag carries only a type, and decltype(tag)::type recovers it. Each maker builds a fresh
  // device on every call and widens unique_ptr<T> to unique_ptr<IODevice>.
  const auto plain = [](auto tag) {
    using T = typename decltype(tag)::type;
    return [] { return std::unique_ptr<IODevice>(std::make_unique<T>()); };
  };
  // Used for kinds whose constructor takes the IODeviceModel reference.
  const auto overModel = [model](auto tag) {
    using T = typename decltype(tag)::type;
    return [model] { return std::unique_ptr<IODevice>(std::make_unique<T>(*model)); };
  };
  switch (category) {
    case DeviceType::input:
      // The order of the entries is the order the dialog shows them in.
      return {
          {QStringLiteral("Analog Input"), plain(std::type_identity<AnalogInput>{})},
          {QStringLiteral("Analog Switch Input"), plain(std::type_identity<AnalogSwitchInput>{})},
          {QStringLiteral("Digital Input"), plain(std::type_identity<DigitalInput>{})},
          {QStringLiteral("Frequency Input"), plain(std::type_identity<FrequencyInput>{})},
          {QStringLiteral("CAN Bus Signal Input"), [can] { return std::unique_ptr<IODevice>(can->createCanbusInput()); }},
          {QStringLiteral("Math Input"), overModel(std::type_identity<MathInput>{})},
          {QStringLiteral("Constant Input"), plain(std::type_identity<ConstInput>{})},
          {QStringLiteral("Compare Input"), overModel(std::type_identity<CompareInput>{})},
          {QStringLiteral("AHRS Input"), overModel(std::type_identity<AhrsInput>{})},
          {QStringLiteral("Clutch Clip Counter Input"), plain(std::type_identity<ClutchSlipCounterInput>{})},
          {QStringLiteral("Gear Ratio Input"), plain(std::type_identity<GearRatioInput>{})},
          {QStringLiteral("Map Input"), overModel(std::type_identity<MapInput>{})},
          {QStringLiteral("Reverse Binary Code Input"), overModel(std::type_identity<RbcInput>{})},
          {QStringLiteral("System Input"), plain(std::type_identity<SystemInput>{})},
      };
    case DeviceType::output:
      return {
          {QStringLiteral("PWM Output"), plain(std::type_identity<PWMOutput>{})},
          {QStringLiteral("Current Output"), plain(std::type_identity<CurrentOutput>{})},
          {QStringLiteral("Digital Output"), plain(std::type_identity<DigitalOutput>{})},
          {QStringLiteral("Analog Output"), plain(std::type_identity<DacOutput>{})},
          {QStringLiteral("Map Output"), overModel(std::type_identity<MapOutput>{})},
          {QStringLiteral("CAN Bus Signal Output"), [can] { return std::unique_ptr<IODevice>(can->createCanbusOutput()); }},
      };
    case DeviceType::canbusNetwork:
      // The network and router tabs each offer a single kind, and the factory builds it.
      return {{QStringLiteral("CAN Bus network"), [can] { return std::unique_ptr<IODevice>(can->createCanbusNetwork()); }}};
    case DeviceType::canbusRouter:
      return {{QStringLiteral("CAN Bus router"), [can] { return std::unique_ptr<IODevice>(can->createCanbusRouter()); }}};
    // Presets offer nothing to add. The break falls through to the empty list, as does any value
    // outside the enum.
    case DeviceType::canbusPreset: break;
  }
  return {};
}

}  // namespace oskro
