/*
 * Builds the PWM output's tree (pin, frequency, a read-only duty cycle, polarity and the shared
 * peak-and-hold group) and maps it to PwmConfiguration. Neither the pin nor the duty cycle goes
 * into the message; the pin is read and set through getPin and setPin. Serializing requires every
 * mapped value except polarity and truncates the two real peak-and-hold values to integers.
 * Deserializing sets polarity from the invert flag and widens the integers back to reals.
 */
#include "model/kinds/pwm_output.h"

#include "config_outputs.pb.h"
#include "model/conversions.h"
#include "model/kinds/kind_support.h"
#include "model/parameter_hints.h"
#include "model/kinds/peak_and_hold.h"

namespace oskro {

PWMOutput::PWMOutput() {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("PWM Output"));
  pin = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Power Output Pin"), {.value = qint64{1}});
  frequency = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Frequency"),
                                           {.value = qint64{1000}, .parameterSuffix = QStringLiteral("Hz")});
  // Not part of the kind's message: shown, not editable.
  setParameterHints(parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Duty Cycle"), {.value = qint64{0}}),
                    {.editable = false});
  // Polarity starts without a value, so a new device is written as normal until a choice is made.
  polarity = parameter->addChildParameter(ParameterKind::enumeration, QStringLiteral("Polarity"),
                                          {.parameterValues = polarityTexts()});
  setParameterHints(polarity, {.enumMembers = {toMember(Polarity::normal), toMember(Polarity::inverted)}});
  // Passing true gives the peak and hold values a "%" suffix and the peak time "ms".
  const auto nodes = kind_support::addPeakAndHold(*parameter, true);
  peakAndHoldEnable = nodes.enable;
  peakAndHoldPeakValue = nodes.peakValue;
  peakAndHoldPeakTime = nodes.peakTime;
  peakAndHoldHoldValue = nodes.holdValue;
  peakAndHoldHoldProportional = nodes.proportional;
}

QString PWMOutput::deviceTypeName() const { return QStringLiteral("PWM Output"); }

QString PWMOutput::defaultItemName() const {
  // An unset pin shows as -1, as in "PWM Output -1", where getPin would fail instead.
  return deviceTypeName() + QLatin1Char(' ') + QString::number(pin->intValue().value_or(-1));
}

qint64 PWMOutput::getPin() const { return requireInt(pin); }

void PWMOutput::setPin(qint64 value) { pin->setValue(value); }

QByteArray PWMOutput::serializeConfig() const {
  using namespace conversion;
  config::PwmConfiguration message;
  const auto member = polarity->enumValue();
  // Only an explicitly inverted member sets invert; no value, or any other member, writes false.
  message.set_invert(member && polarityOf(*member) == Polarity::inverted);
  message.set_frequency(toUInt32(requireInt(frequency), "frequency"));
  message.set_peakandholdenable(requireFlag(peakAndHoldEnable));
  // For example, a peak value of 12.9 goes out as 12 and reads back as 12.0.
  message.set_peakandholdpeakvalue(toInt32(truncateToInt(requireReal(peakAndHoldPeakValue)), "peakAndHoldPeakValue"));
  message.set_peakandholdpeaktime(toInt32(requireInt(peakAndHoldPeakTime), "peakAndHoldPeakTime"));
  message.set_peakandholdholdvalue(toInt32(truncateToInt(requireReal(peakAndHoldHoldValue)), "peakAndHoldHoldValue"));
  message.set_peakandholdenableproportionalhold(requireFlag(peakAndHoldHoldProportional));
  return kind_support::toBytes(message);
}

void PWMOutput::deserializeConfig(const QByteArray& bytes) {
  config::PwmConfiguration message;
  kind_support::parse(message, bytes, *this);
  // Reading always leaves polarity set, so a device saved with no choice comes back as normal.
  polarity->setValue(ParameterValue{toMember(message.invert() ? Polarity::inverted : Polarity::normal)});
  frequency->setValue(qint64{message.frequency()});
  peakAndHoldEnable->setValue(message.peakandholdenable());
  peakAndHoldPeakValue->setValue(static_cast<double>(message.peakandholdpeakvalue()));
  peakAndHoldPeakTime->setValue(qint64{message.peakandholdpeaktime()});
  peakAndHoldHoldValue->setValue(static_cast<double>(message.peakandholdholdvalue()));
  peakAndHoldHoldProportional->setValue(message.peakandholdenableproportionalhold());
}

}  // namespace oskro
