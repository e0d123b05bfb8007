/*
 * Keeps one integer node for a constant input, names the input after that value, and writes it to
 * ConstantValueInputConfiguration as a 32-bit value.
 */
#include "model/kinds/const_input.h"

#include "config_inputs.pb.h"
#include "model/conversions.h"
#include "model/kinds/kind_support.h"

namespace oskro {

ConstInput::ConstInput() {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Constant"));
  valueParam = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Value"), {.value = qint64{0}});
}

QString ConstInput::deviceTypeName() const { return QStringLiteral("Const Input"); }

QString ConstInput::defaultItemName() const { return deviceTypeName() + QLatin1Char(' ') + valueParam->toString(); }

QByteArray ConstInput::serializeConfig() const {
  config::ConstantValueInputConfiguration message;
  // The 64-bit node value passes through toInt32, under the field name "value", before it is set.
  message.set_value(conversion::toInt32(valueParam->intValue().value_or(0), "value"));
  return kind_support::toBytes(message);
}

void ConstInput::deserializeConfig(const QByteArray& bytes) {
  config::ConstantValueInputConfiguration message;
  kind_support::parse(message, bytes, *this);
  // The 32-bit field is widened to qint64 to match the integer node.
  valueParam->setValue(qint64{message.value()});
}

}  // namespace oskro
