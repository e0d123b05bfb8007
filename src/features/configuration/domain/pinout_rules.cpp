/*
 * Pure functions behind the pinout page. A pin's special functions are found by matching text
 * inside its special-function string. The canvas scale sets the border width and the font size.
 * Each pin's fill comes from an ordered list of rules. The focus is the selected pin, or else the
 * hovered one. borderOf ranks selection first, then the focused CAN pair, then hover.
 * assignedLabelForPin walks the configuration's devices and compares each device's pin number with
 * the pin's channel for the function that kind of device uses.
 */
#include "features/configuration/domain/pinout_rules.h"

#include <algorithm>

#include "features/configuration/domain/transmission_config_support.h"
#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/analog_switch_input.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/dac_output.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/digital_output.h"
#include "model/kinds/pwm_output.h"

namespace oskro::pinout {

namespace {
// A pin without a special function never matches. The test is a case-sensitive substring search,
// so any longer text that contains the marker also matches.
bool special(const ConnectorPin& pin, const char* text) {
  return pin.specialFunction && pin.specialFunction->contains(QLatin1String(text));
}
bool has(const ConnectorPin& pin, PinIoType type) { return pin.ioTypes.count(type) > 0; }
// Gives the channel number the pin lists for that I/O type, or none when the pin lacks that type.
std::optional<qint64> channel(const ConnectorPin& pin, PinIoType type) {
  const auto it = pin.ioTypes.find(type);
  return it == pin.ioTypes.end() ? std::nullopt : std::optional<qint64>(it->second);
}
}  // namespace

bool isPower(const ConnectorPin& pin) { return special(pin, "KL30 IN"); }
bool isGround(const ConnectorPin& pin) { return special(pin, "KL31"); }
bool is5VOut(const ConnectorPin& pin) { return special(pin, "Sensors 5V"); }
bool isWakeUp(const ConnectorPin& pin) { return special(pin, "KL15 IN"); }
bool isGroundOut(const ConnectorPin& pin) { return special(pin, "KL30B OUT"); }

// Example: a 1486×375 area gives min(2, 1) = 1. The picture keeps its aspect ratio and fits the
// tighter side.
double scaleFor(double width, double height) { return std::min(width / kCanvasWidth, height / kCanvasHeight); }
// Example: a scale of 0.3 gives 0.6, which is raised to the lower bound of 1.
double borderWidth(double scale) { return std::clamp(2 * scale, 1.0, 3.0); }
double fontSize(double scale) { return std::clamp(10 * scale, 8.0, 14.0); }

// Order matters. A CAN pin keeps the CAN fill even when it also lists a power output, and a pin
// with both analog and digital types takes the analog fill.
quint32 pinFillColor(const ConnectorPin& pin) {
  if (pin.isCan()) return 0xFF107C10;
  if (has(pin, PinIoType::powerOutput) || isPower(pin)) return 0xFFE81123;
  if (isGround(pin)) return 0xFF6F2402;
  if (is5VOut(pin)) return 0xFFEF6868;
  if (isWakeUp(pin)) return 0xFFF7630C;
  if (isGroundOut(pin)) return 0xFF000000;
  if (has(pin, PinIoType::analogInput) || has(pin, PinIoType::analogOutput)) return 0xFF0078D4;
  if (has(pin, PinIoType::digitalInput) || has(pin, PinIoType::digitalOutput)) return 0xFF9BA50C;
  if (has(pin, PinIoType::frequencyInput)) return 0xFFA90496;
  return 0xFF323130;
}

// A selected pin wins even while another pin is hovered. Both empty gives none.
std::optional<qint64> focusPin(std::optional<qint64> selected, std::optional<qint64> hovered) {
  return selected ? selected : hovered;
}

// A high pin looks for a low pin on the same bus number, and a low pin looks for a high one. A pin
// with neither CAN type has no bus and never pairs. The pin itself is skipped by id, and the first
// match in list order is returned.
std::optional<ConnectorPin> findCanPair(const ConnectorPin& pin, const QList<ConnectorPin>& pins) {
  const bool high = has(pin, PinIoType::canHigh);
  const std::optional<qint64> bus = channel(pin, high ? PinIoType::canHigh : PinIoType::canLow);
  for (const ConnectorPin& other : pins)
    if (other.pinId != pin.pinId && bus && channel(other, high ? PinIoType::canLow : PinIoType::canHigh) == bus)
      return other;
  return std::nullopt;
}

bool isCanPairHighlighted(qint64 pinId, std::optional<qint64> selected, std::optional<qint64> hovered,
                          const QList<ConnectorPin>& pins) {
  const std::optional<qint64> focus = focusPin(selected, hovered);
  if (!focus) return false;
  // The focus id is looked up in the current list, so a stale id finds nothing and frames nothing.
  const auto it = std::find_if(pins.begin(), pins.end(), [&](const ConnectorPin& p) { return p.pinId == *focus; });
  if (it == pins.end() || !it->isCan()) return false;
  // The focused CAN pin is framed as part of its own pair.
  if (pinId == *focus) return true;
  const std::optional<ConnectorPin> pair = findCanPair(*it, pins);
  return pair && pair->pinId == pinId;
}

Border borderOf(qint64 pinId, std::optional<qint64> selected, std::optional<qint64> hovered,
                const QList<ConnectorPin>& pins) {
  // Selection outranks the pair frame, which outranks hover. Example: with CAN pin A selected,
  // hovering its partner B still gives B the canPair frame, because the focus stays on A.
  if (selected == pinId) return Border::selected;
  if (isCanPairHighlighted(pinId, selected, hovered, pins)) return Border::canPair;
  if (hovered == pinId) return Border::hovered;
  return Border::plain;
}

quint32 borderColor(Border border) {
  switch (border) {
    case Border::selected:
      return 0xFFFFEB3B;
    case Border::canPair:
      return 0xFFF7630C;
    case Border::hovered:
      return 0xFFFFFFFF;
    case Border::plain:
      break;
  }
  return 0xFF000000;
}

// Devices are checked in the model's order and the first match returns. If two devices share one
// channel, only the first name is shown.
QString assignedLabelForPin(const ConnectorPin& pin, const ConfigDeserialize* config) {
  static const QString notAssigned = QStringLiteral("Not Assigned");
  if (!config) return notAssigned;
  const auto on = [&](PinIoType type, qint64 devicePin) { return channel(pin, type) == devicePin; };
  for (const auto& owned : config->ioDeviceModel().devices()) {
    const IODevice* device = owned.get();
    const qint64 devicePin = transmission_support::pinOf(*device);
    // typeid compares exact dynamic types, so a subclass of a listed kind matches none of the
    // branches.
    const auto& kind = typeid(*device);
    bool match = false;
    // An analog switch input sits on the same analog input channel as a plain analog input.
    if (kind == typeid(AnalogInput) || kind == typeid(AnalogSwitchInput))
      match = on(PinIoType::analogInput, devicePin);
    else if (kind == typeid(DigitalInput))
      match = on(PinIoType::digitalInput, devicePin);
    else if (kind == typeid(PWMOutput))
      match = on(PinIoType::powerOutput, devicePin);
    else if (kind == typeid(DigitalOutput))  // the pin's digital output channel
      match = on(PinIoType::digitalOutput, devicePin);
    else if (kind == typeid(DacOutput))
      match = on(PinIoType::analogOutput, devicePin);
    else if (kind == typeid(CanbusNetwork))
      match = pin.isCan() && (on(PinIoType::canHigh, devicePin) || on(PinIoType::canLow, devicePin));
    if (match) return device->itemName();
  }
  return notAssigned;
}

}  // namespace oskro::pinout
