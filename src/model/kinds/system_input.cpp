/*
 * Offers the unit's system channels as a fixed text list and stores the chosen index in the
 * "Input" node, which serves as the device's pin. The default item name is the text at that index,
 * so the name follows the selection.
 */
#include "model/kinds/system_input.h"

namespace oskro {

const QStringList& SystemInput::channelTexts() {
  // Index 0 is the empty entry, so the node's default of 1 selects "Battery Voltage".
  static const QStringList texts{QString(),
                                 QStringLiteral("Battery Voltage"),
                                 QStringLiteral("5V Output voltage"),
                                 QStringLiteral("Ignition status"),
                                 QStringLiteral("OC alert"),
                                 QStringLiteral("OC sense")};
  return texts;
}

SystemInput::SystemInput() {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("System Input"));
  pin = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Input"),
                                     {.value = qint64{1},
                                      .intMinValue = 0,
                                      .intMaxValue = 0,
                                      .intBase = 10,
                                      .doubleMinValue = 0.0,
                                      .doubleMaxValue = 0.0,
                                      .doubleScaling = 1.0,
                                      .parameterValues = channelTexts()});
}

QString SystemInput::deviceTypeName() const { return QStringLiteral("System input"); }

QString SystemInput::defaultItemName() const {
  const auto index = pin->intValue();
  // An empty node or an index outside the list, such as 6, gives an empty name rather than
  // failing.
  if (!index || *index < 0 || *index >= channelTexts().size()) return {};
  return channelTexts().at(static_cast<qsizetype>(*index));
}

qint64 SystemInput::getPin() const { return requireInt(pin); }

void SystemInput::setPin(qint64 value) { pin->setValue(value); }

}  // namespace oskro
