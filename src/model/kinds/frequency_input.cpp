/*
 * Builds the frequency input's parameter tree and converts it to and from a
 * PhonicWheelConfiguration message. The constructor puts the pin, the tooth counts and the mode
 * under the root, with four pullup flags and five voltages under two label nodes. serializeConfig
 * checks and narrows each value, turns the set pullup flags into a list of ohm values and turns
 * the voltages into counts; deserializeConfig does the reverse. The pin is not carried in the
 * message, so reading leaves it untouched.
 */
#include "model/kinds/frequency_input.h"

#include "config_inputs.pb.h"
#include "model/conversions.h"
#include "model/kinds/kind_support.h"

namespace oskro {

namespace {
using Message = config::PhonicWheelConfiguration;

// Maps the editor's mode to the message enum; a value outside the five members falls to Frequency
// after the switch.
Message::Mode toMessage(FrequencyMode mode) {
  switch (mode) {
    case FrequencyMode::frequency: return Message::Frequency;
    case FrequencyMode::duty: return Message::Duty;
    case FrequencyMode::time: return Message::Time;
    case FrequencyMode::voltage: return Message::Voltage;
    case FrequencyMode::counter: return Message::Counter;
  }
  return Message::Frequency;
}

// Any wire value the switch does not list reads back as frequency rather than as an out-of-range
// index.
FrequencyMode fromMessage(Message::Mode mode) {
  switch (mode) {
    case Message::Frequency: return FrequencyMode::frequency;
    case Message::Duty: return FrequencyMode::duty;
    case Message::Time: return FrequencyMode::time;
    case Message::Voltage: return FrequencyMode::voltage;
    case Message::Counter: return FrequencyMode::counter;
  }
  return FrequencyMode::frequency;
}
}  // namespace

FrequencyInput::FrequencyInput() {
  root = makeRootParameter(ParameterKind::nothing, QStringLiteral("Frequency"));
  pin = root->addChildParameter(ParameterKind::integer, QStringLiteral("Frequency pin"),
                                {.value = qint64{1}, .isPin = true});
  toothCount = root->addChildParameter(ParameterKind::integer, QStringLiteral("Tooth count"), {.value = qint64{60}});
  missingToothCount =
      root->addChildParameter(ParameterKind::integer, QStringLiteral("Missing tooth count"), {.value = qint64{2}});
  // The node holds an index into frequencyModeTexts, whose order matches FrequencyMode, so 0 is
  // Frequency and 4 is Counter.
  mode = root->addChildParameter(ParameterKind::integer, QStringLiteral("Input mode"),
                                 {.value = qint64{0}, .parameterValues = frequencyModeTexts()});
  // This label node only groups the four pullup flags in the tree; the flags themselves are kept
  // as members.
  auto* pullups = root->addChildParameter(ParameterKind::nothing, QStringLiteral("Pullups"));
  pullup150 = pullups->addChildParameter(ParameterKind::flag, QStringLiteral("150R"), {.value = false});
  pullup330 = pullups->addChildParameter(ParameterKind::flag, QStringLiteral("330R"), {.value = false});
  pullup1000 = pullups->addChildParameter(ParameterKind::flag, QStringLiteral("1000R"), {.value = false});
  pullup2200 = pullups->addChildParameter(ParameterKind::flag, QStringLiteral("2200R"), {.value = false});
  auto* reference = root->addChildParameter(ParameterKind::nothing, QStringLiteral("Reference voltage 5V pullup"));
  referenceVoltage =
      reference->addChildParameter(ParameterKind::real, QStringLiteral("Reference Voltage"), {.value = 2.5});
  referenceVoltageHi =
      reference->addChildParameter(ParameterKind::real, QStringLiteral("Reference Voltage Hi"), {.value = 5.0});
  referenceVoltageLo =
      reference->addChildParameter(ParameterKind::real, QStringLiteral("Reference Voltage Lo"), {.value = 0.0});
  faultVoltageHi =
      reference->addChildParameter(ParameterKind::real, QStringLiteral("Fault Voltage Hi"), {.value = 5.0});
  faultVoltageLo =
      reference->addChildParameter(ParameterKind::real, QStringLiteral("Fault Voltage Lo"), {.value = 0.0});
}

QString FrequencyInput::deviceTypeName() const { return QStringLiteral("Frequency Input"); }

QString FrequencyInput::defaultItemName() const {
  // A pin cleared in the editor shows as -1, as the other pins do.
  return root->name() + QLatin1Char(' ') + QString::number(pin->intValue().value_or(-1));
}

qint64 FrequencyInput::getPin() const { return requireInt(pin); }

void FrequencyInput::setPin(qint64 value) { pin->setValue(value); }

QByteArray FrequencyInput::serializeConfig() const {
  using namespace conversion;
  // Converts a voltage node to counts at the fixed 5 V full scale, naming the field for toUInt32;
  // at 5 V per 1024 counts, 2.5 V is about 512.
  const auto volts = [this](const DeviceParameter* node, const char* field) {
    return toUInt32(voltsToCounts(requireReal(node), kFrequencyFullScale), field);
  };
  Message message;
  message.set_toothcount(toUInt32(requireInt(toothCount), "toothCount"));
  message.set_missingtoothcount(toUInt32(requireInt(missingToothCount), "missingToothCount"));
  // Mode must be 0 to 4; a value of 5 or -1 throws DeviceConfigError before the cast to
  // FrequencyMode.
  message.set_mode(toMessage(static_cast<FrequencyMode>(kind_support::requireIndex(*this, mode, requireInt(mode), 5))));
  // Each set flag adds its resistance once, in this order: with 330R and 2200R set, the list is
  // [330, 2200].
  const std::pair<DeviceParameter*, quint32> pullups[] = {
      {pullup150, 150}, {pullup330, 330}, {pullup1000, 1000}, {pullup2200, 2200}};
  for (const auto& [flag, ohms] : pullups)
    if (requireFlag(flag)) message.add_enablepullups(ohms);
  message.set_referencevoltage(volts(referenceVoltage, "referenceVoltage"));
  message.set_referencevoltagehi(volts(referenceVoltageHi, "referenceVoltageHi"));
  message.set_referencevoltagelo(volts(referenceVoltageLo, "referenceVoltageLo"));
  message.set_faultvoltagehi(volts(faultVoltageHi, "faultVoltageHi"));
  message.set_faultvoltagelo(volts(faultVoltageLo, "faultVoltageLo"));
  return kind_support::toBytes(message);
}

void FrequencyInput::deserializeConfig(const QByteArray& bytes) {
  using conversion::countsToVolts;
  Message message;
  kind_support::parse(message, bytes, *this);
  toothCount->setValue(qint64{message.toothcount()});
  missingToothCount->setValue(qint64{message.missingtoothcount()});
  mode->setValue(static_cast<qint64>(fromMessage(message.mode())));
  // Clears all four flags first, so a resistance missing from the message turns its flag off
  // instead of keeping its old state.
  for (auto* flag : {pullup150, pullup330, pullup1000, pullup2200}) flag->setValue(false);
  for (quint32 ohms : message.enablepullups()) {
    switch (ohms) {
      case 150: pullup150->setValue(true); break;
      case 330: pullup330->setValue(true); break;
      case 1000: pullup1000->setValue(true); break;
      case 2200: pullup2200->setValue(true); break;
      // Values other than the four known resistances are ignored; a repeated one just sets its
      // flag again.
      default: break;
    }
  }
  // Counts go back to volts on the same 5 V scale the writer used.
  referenceVoltage->setValue(countsToVolts(message.referencevoltage(), kFrequencyFullScale));
  referenceVoltageHi->setValue(countsToVolts(message.referencevoltagehi(), kFrequencyFullScale));
  referenceVoltageLo->setValue(countsToVolts(message.referencevoltagelo(), kFrequencyFullScale));
  faultVoltageHi->setValue(countsToVolts(message.faultvoltagehi(), kFrequencyFullScale));
  faultVoltageLo->setValue(countsToVolts(message.faultvoltagelo(), kFrequencyFullScale));
}

}  // namespace oskro
