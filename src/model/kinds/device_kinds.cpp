/*
 * Maps a numeric input or output type to a newly built device of the matching kind, returned as an
 * owning pointer. Six kinds receive the model by reference: the compare, math, map, AHRS and RBC
 * inputs and the map output. The others are built without arguments. Any unlisted type yields
 * nullptr.
 */
#include "model/kinds/device_kinds.h"

#include "model/kinds/ahrs_input.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/analog_switch_input.h"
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
#include "model/kinds/preset_input.h"
#include "model/kinds/preset_output.h"
#include "model/kinds/pwm_output.h"
#include "model/kinds/rbc_input.h"
#include "model/kinds/system_input.h"

namespace oskro {

std::unique_ptr<IDevice> createInputKind(int type, const IODeviceModel& model) {
  // The type numbers come from input_type, the same values the kinds report through inputType().
  // For example, input_type::constant builds a ConstInput whose inputType() returns
  // input_type::constant again.
  switch (type) {
    case input_type::analog: return std::make_unique<AnalogInput>();
    case input_type::digital: return std::make_unique<DigitalInput>();
    case input_type::frequency: return std::make_unique<FrequencyInput>();
    case input_type::analogSwitch: return std::make_unique<AnalogSwitchInput>();
    case input_type::constant: return std::make_unique<ConstInput>();
    case input_type::compare: return std::make_unique<CompareInput>(model);
    case input_type::math: return std::make_unique<MathInput>(model);
    case input_type::map: return std::make_unique<MapInput>(model);
    case input_type::ahrs: return std::make_unique<AhrsInput>(model);
    case input_type::rbc: return std::make_unique<RbcInput>(model);
    case input_type::preset: return std::make_unique<PresetInput>();
    case input_type::gearRatio: return std::make_unique<GearRatioInput>();
    case input_type::clutchSlipCounter: return std::make_unique<ClutchSlipCounterInput>();
    case input_type::system: return std::make_unique<SystemInput>();
    // An unknown number gives nullptr instead of a device.
    default: return nullptr;
  }
}

std::unique_ptr<ODevice> createOutputKind(int type, const IODeviceModel& model) {
  // Output numbers are looked up in output_type, apart from input_type. The current and DAC
  // outputs report the same values back through outputType().
  switch (type) {
    case output_type::pwm: return std::make_unique<PWMOutput>();
    case output_type::dac: return std::make_unique<DacOutput>();
    case output_type::current: return std::make_unique<CurrentOutput>();
    case output_type::map: return std::make_unique<MapOutput>(model);
    case output_type::preset: return std::make_unique<PresetOutput>();
    case output_type::digital: return std::make_unique<DigitalOutput>();
    // An unknown output number also gives nullptr.
    default: return nullptr;
  }
}

}  // namespace oskro
