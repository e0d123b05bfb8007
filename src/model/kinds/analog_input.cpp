/*
 * Converts an analog input's settings to and from AdcConfiguration. The constructor builds the
 * pin, the voltage range, three flags, and the interpolation pair held under its flag (two input
 * voltages, two output numbers). It also adds the allowed fault range and the pullup.
 * serializeConfig reads every node through the require helpers, so a node without a value aborts
 * the whole write with DeviceConfigError. Voltages are kept in volts in the tree and in ADC counts
 * in the message. Both directions scale by fullScale of the selected range, so the range is
 * resolved before any voltage is converted. The pin node is not part of the message.
 */
#include "model/kinds/analog_input.h"

#include "config_inputs.pb.h"
#include "model/conversions.h"
#include "model/kinds/kind_support.h"

namespace oskro {

namespace {
using Range = config::AdcConfiguration;

// Translates the tree's range into the message enumeration, one case per VoltageRange value.
Range::AdcRange toMessage(VoltageRange range) {
  switch (range) {
    case VoltageRange::vr5V: return Range::range5V;
    case VoltageRange::vrDevice5V: return Range::rangeZoz5V;
    case VoltageRange::vr12V: return Range::range12V;
    case VoltageRange::vrRaw: return Range::rangeRaw;
  }
  // Reached only for a value outside the enumerators; such a range is written as 5V.
  return Range::range5V;
}

VoltageRange fromMessage(Range::AdcRange range) {
  switch (range) {
    case Range::range5V: return VoltageRange::vr5V;
    case Range::rangeZoz5V: return VoltageRange::vrDevice5V;
    case Range::range12V: return VoltageRange::vr12V;
    case Range::rangeRaw: return VoltageRange::vrRaw;
  }
  // A range number the switch does not list, such as one from newer firmware, is read as 5V.
  return VoltageRange::vr5V;
}
}  // namespace

// Without a pin the node holds -1, below its 1 to 12 limits, until setPin stores one.
AnalogInput::AnalogInput(std::optional<qint64> pin) {
  const QString volts = QStringLiteral("V");
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Analog"));
  pinParam = parameter->addChildParameter(
      ParameterKind::integer, QStringLiteral("Analog pin"),
      {.value = pin.value_or(-1), .isPin = true, .intMinValue = 1, .intMaxValue = 12});
  // The node holds an index into voltageRangeTexts(), stored and read back as the VoltageRange
  // value cast to an integer.
  voltageRangeParam = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Voltage Range"),
                                                   {.value = qint64{0}, .parameterValues = voltageRangeTexts()});
  saturateParam = parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Saturation"), {.value = false});
  lowPassFilterParam =
      parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Low Pass Filter"), {.value = false});
  interpolationParam =
      parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Interpolation"), {.value = false});
  // The two input points are real volts from 0 to 12; the two output points are whole numbers from
  // 0 to 10000.
  interpolationInAParam = interpolationParam->addChildParameter(ParameterKind::real,
                                                                QStringLiteral("Interpolation In 1"),
                                                                {.value = 0.0,
                                                                 .intMinValue = 0,
                                                                 .intMaxValue = 0,
                                                                 .intBase = 10,
                                                                 .doubleMinValue = 0.0,
                                                                 .doubleMaxValue = 12.0,
                                                                 .doubleScaling = 1.0,
                                                                 .parameterSuffix = volts});
  interpolationInBParam = interpolationParam->addChildParameter(
      ParameterKind::real, QStringLiteral("Interpolation In 2"),
      {.value = 0.0, .doubleMinValue = 0.0, .doubleMaxValue = 12.0, .parameterSuffix = volts});
  interpolationOutAParam = interpolationParam->addChildParameter(
      ParameterKind::integer, QStringLiteral("Interpolation Out 1"),
      {.value = qint64{0}, .intMinValue = 0, .intMaxValue = 10000});
  interpolationOutBParam = interpolationParam->addChildParameter(
      ParameterKind::integer, QStringLiteral("Interpolation Out 2"),
      {.value = qint64{0}, .intMinValue = 0, .intMaxValue = 10000});
  // The grouping node holds no value; its two children are integers counted in whole volts.
  auto* allowedRange = parameter->addChildParameter(ParameterKind::nothing, QStringLiteral("Allowed Range"));
  faultMinValueParam = allowedRange->addChildParameter(
      ParameterKind::integer, QStringLiteral("Allowed Range Min"),
      {.value = qint64{0}, .doubleMinValue = 0.0, .doubleMaxValue = 12.0, .parameterSuffix = volts});
  faultMaxValueParam = allowedRange->addChildParameter(
      ParameterKind::integer, QStringLiteral("Allowed Range Max"),
      {.value = qint64{0}, .doubleMinValue = 0.0, .doubleMaxValue = 12.0, .parameterSuffix = volts});
  pullupEnableParam = parameter->addChildParameter(ParameterKind::flag, QStringLiteral("Pullup"), {.value = false});
}

QString AnalogInput::deviceTypeName() const { return QStringLiteral("Analog Input"); }

// Example: pin 3 gives "AnalogInput(3)". A device without a pin gives "AnalogInput(-1)".
QString AnalogInput::defaultItemName() const { return QStringLiteral("AnalogInput(%1)").arg(getPin()); }

// A pin node holding no integer reads as -1, the same as an unset pin.
qint64 AnalogInput::getPin() const { return pinParam->intValue().value_or(-1); }

void AnalogInput::setPin(qint64 pin) { pinParam->setValue(pin); }

QByteArray AnalogInput::serializeConfig() const {
  using namespace conversion;
  // requireIndex is given the count 4 of ranges the switches handle; the index is then cast
  // straight to VoltageRange.
  const auto range = static_cast<VoltageRange>(
      kind_support::requireIndex(*this, voltageRangeParam, requireInt(voltageRangeParam), 4));
  // One scale serves all four voltage fields, so changing the range changes the counts written for
  // the same volts.
  const double scale = fullScale(range);
  config::AdcConfiguration message;
  message.set_range(toMessage(range));
  // Each require call throws DeviceConfigError naming its node, so the message is either complete
  // or never produced.
  message.set_saturation(requireFlag(saturateParam));
  message.set_lowpassfilter(requireFlag(lowPassFilterParam));
  message.set_enableinterpolation(requireFlag(interpolationParam));
  // The volts become counts at the range's full scale. toInt32 carries the field name for its
  // error when the count does not fit 32 bits.
  message.set_inminvalue(toInt32(voltsToCounts(requireReal(interpolationInAParam), scale), "inMinValue"));
  message.set_inmaxvalue(toInt32(voltsToCounts(requireReal(interpolationInBParam), scale), "inMaxValue"));
  message.set_outminvalue(toInt32(requireInt(interpolationOutAParam), "outMinValue"));
  message.set_outmaxvalue(toInt32(requireInt(interpolationOutBParam), "outMaxValue"));
  // The fault limits are whole volts, widened to double before the same volts-to-counts scaling.
  message.set_faultminvalue(toInt32(
      voltsToCounts(static_cast<double>(requireInt(faultMinValueParam)), scale), "faultMinValue"));
  message.set_faultmaxvalue(toInt32(
      voltsToCounts(static_cast<double>(requireInt(faultMaxValueParam)), scale), "faultMaxValue"));
  message.set_pullupenable(requireFlag(pullupEnableParam));
  return kind_support::toBytes(message);
}

void AnalogInput::deserializeConfig(const QByteArray& bytes) {
  using namespace conversion;
  config::AdcConfiguration message;
  // Parsing comes first, so bytes that are not an AdcConfiguration leave every node unchanged.
  kind_support::parse(message, bytes, *this);
  // The range is read before the voltages because its full scale converts them back to volts.
  const VoltageRange range = fromMessage(message.range());
  const double scale = fullScale(range);
  voltageRangeParam->setValue(static_cast<qint64>(range));
  saturateParam->setValue(message.saturation());
  lowPassFilterParam->setValue(message.lowpassfilter());
  interpolationParam->setValue(message.enableinterpolation());
  // The interpolation inputs become real volts, the reverse of voltsToCounts at the same scale.
  interpolationInAParam->setValue(countsToVolts(message.inminvalue(), scale));
  interpolationInBParam->setValue(countsToVolts(message.inmaxvalue(), scale));
  interpolationOutAParam->setValue(qint64{message.outminvalue()});
  interpolationOutBParam->setValue(qint64{message.outmaxvalue()});
  // The fault limits are rounded to whole volts to fit their integer nodes, so a fractional
  // voltage in the message is not kept.
  faultMinValueParam->setValue(countsToWholeVolts(message.faultminvalue(), scale));
  faultMaxValueParam->setValue(countsToWholeVolts(message.faultmaxvalue(), scale));
  pullupEnableParam->setValue(message.pullupenable());
}

}  // namespace oskro
