/*
 * Builds a current-controlled power output as a tree of nodes. The tree holds a pin, current
 * settings, an interpolation flag with two in/out points, and peak-and-hold nodes added by a
 * shared helper. Every node is mapped to and from CurrentConfiguration. Writing requires each node
 * to hold a value and converts real nodes to integral message fields through truncateToInt.
 * Reading sets every node from the message, casting integer fields back to double where the node
 * is real.
 */
#include "model/kinds/current_output.h"

#include "config_outputs.pb.h"
#include "model/conversions.h"
#include "model/kinds/kind_support.h"
#include "model/kinds/peak_and_hold.h"

namespace oskro {

CurrentOutput::CurrentOutput() {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Current"));
  pin = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Power Output Pin"), {.value = qint64{1}});
  auto* settings = parameter->addChildParameter(ParameterKind::nothing, QStringLiteral("Current Settings"));
  // The two lambdas add a real or an integer child under the given parent, so the settings nodes
  // and the interpolation nodes share one shape.
  const auto real = [](DeviceParameter* parent, const char* name, double value) {
    return parent->addChildParameter(ParameterKind::real, QString::fromLatin1(name), {.value = value});
  };
  const auto integer = [](DeviceParameter* parent, const char* name, qint64 value) {
    return parent->addChildParameter(ParameterKind::integer, QString::fromLatin1(name), {.value = value});
  };
  currentRange = real(settings, "Current range", 1.0);
  lambda = real(settings, "Lambda", 0.999);
  resistance = real(settings, "Resistance", 3.0);
  resistanceMax = real(settings, "Resistance Max", 6.0);
  resistanceMin = real(settings, "Resistance Min", 2.0);
  frequency = integer(settings, "Frequency", 1000);
  interpolation = parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Interpolation"), {.value = false});
  // The interpolation points are children of the flag node, which groups them under its enable
  // switch.
  interpolationInA = integer(interpolation, "Interpolation In 1", 0);
  interpolationInB = integer(interpolation, "Interpolation In 2", 0);
  interpolationOutA = real(interpolation, "Interpolation Out 1", 0.0);
  interpolationOutB = real(interpolation, "Interpolation Out 2", 0.0);
  // The helper adds the peak-and-hold nodes under the root and returns them. The members keep
  // those pointers for serializeConfig and deserializeConfig.
  const auto nodes = kind_support::addPeakAndHold(*parameter, false);
  peakAndHoldEnable = nodes.enable;
  peakAndHoldPeakValue = nodes.peakValue;
  peakAndHoldPeakTime = nodes.peakTime;
  peakAndHoldHoldValue = nodes.holdValue;
  peakAndHoldHoldProportional = nodes.proportional;
}

QString CurrentOutput::deviceTypeName() const { return QStringLiteral("Current Output"); }

QString CurrentOutput::defaultItemName() const {
  // An unset pin shows as "Current Output -1", while getPin requires a value.
  return deviceTypeName() + QLatin1Char(' ') + QString::number(pin->intValue().value_or(-1));
}

qint64 CurrentOutput::getPin() const { return requireInt(pin); }

void CurrentOutput::setPin(qint64 value) { pin->setValue(value); }

QByteArray CurrentOutput::serializeConfig() const {
  using namespace conversion;
  // Reads a real node, passes it through truncateToInt, and narrows the result with toInt32 under
  // the given field name.
  const auto truncated = [this](const DeviceParameter* node, const char* field) {
    return toInt32(truncateToInt(requireReal(node)), field);
  };
  config::CurrentConfiguration message;
  message.set_currentrangedouble(requireReal(currentRange));
  message.set_lambda(requireReal(lambda));
  message.set_frequency(toUInt32(requireInt(frequency), "frequency"));
  // Resistance is a real node but an unsigned integer field, so it goes through truncateToInt and
  // toUInt32. The max and min resistances stay doubles.
  message.set_resistance(toUInt32(truncateToInt(requireReal(resistance)), "resistance"));
  message.set_resistancemax(requireReal(resistanceMax));
  message.set_resistancemin(requireReal(resistanceMin));
  message.set_enableinterpolation(requireFlag(interpolation));
  // The In 1 and In 2 points map to the message's min and max input fields; Out 1 and Out 2 map to
  // the output fields below.
  message.set_inminvalue(toInt32(requireInt(interpolationInA), "inMinValue"));
  message.set_inmaxvalue(toInt32(requireInt(interpolationInB), "inMaxValue"));
  message.set_outminvalue(truncated(interpolationOutA, "outMinValue"));
  message.set_outmaxvalue(truncated(interpolationOutB, "outMaxValue"));
  message.set_peakandholdenable(requireFlag(peakAndHoldEnable));
  message.set_peakandholdpeakvalue(truncated(peakAndHoldPeakValue, "peakAndHoldPeakValue"));
  message.set_peakandholdpeaktime(toInt32(requireInt(peakAndHoldPeakTime), "peakAndHoldPeakTime"));
  message.set_peakandholdholdvalue(truncated(peakAndHoldHoldValue, "peakAndHoldHoldValue"));
  message.set_peakandholdenableproportionalhold(requireFlag(peakAndHoldHoldProportional));
  return kind_support::toBytes(message);
}

void CurrentOutput::deserializeConfig(const QByteArray& bytes) {
  config::CurrentConfiguration message;
  kind_support::parse(message, bytes, *this);
  currentRange->setValue(message.currentrangedouble());
  lambda->setValue(message.lambda());
  frequency->setValue(qint64{message.frequency()});
  // These message fields are integers while the nodes are real, so each is cast to double.
  resistance->setValue(static_cast<double>(message.resistance()));
  resistanceMax->setValue(message.resistancemax());
  resistanceMin->setValue(message.resistancemin());
  interpolation->setValue(message.enableinterpolation());
  interpolationInA->setValue(qint64{message.inminvalue()});
  interpolationInB->setValue(qint64{message.inmaxvalue()});
  interpolationOutA->setValue(static_cast<double>(message.outminvalue()));
  interpolationOutB->setValue(static_cast<double>(message.outmaxvalue()));
  peakAndHoldEnable->setValue(message.peakandholdenable());
  peakAndHoldPeakValue->setValue(static_cast<double>(message.peakandholdpeakvalue()));
  peakAndHoldPeakTime->setValue(qint64{message.peakandholdpeaktime()});
  peakAndHoldHoldValue->setValue(static_cast<double>(message.peakandholdholdvalue()));
  peakAndHoldHoldProportional->setValue(message.peakandholdenableproportionalhold());
}

}  // namespace oskro
