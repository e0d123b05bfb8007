/*
 * Gives a CAN preset input a single "Object Id" node and writes it as the only field of
 * CanObjectInputData. An empty node counts as 0 both in the default item name and in the message,
 * so a device with no id is named "Preset Input 0".
 */
#include "model/kinds/preset_input.h"

#include "config_canbus.pb.h"
#include "model/conversions.h"
#include "model/kinds/kind_support.h"

namespace oskro {

PresetInput::PresetInput() {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Preset input"));
  canObject = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Object Id"), {.value = qint64{0}});
}

QString PresetInput::deviceTypeName() const { return QStringLiteral("Preset Input"); }

QString PresetInput::defaultItemName() const { return deviceTypeName() + QLatin1Char(' ') + QString::number(getCanObjectId()); }

qint64 PresetInput::getCanObjectId() const { return canObject->intValue().value_or(0); }

QByteArray PresetInput::serializeConfig() const {
  config::CanObjectInputData message;
  message.set_canobjectid(conversion::toUInt32(getCanObjectId(), "canObjectId"));
  return kind_support::toBytes(message);
}

void PresetInput::deserializeConfig(const QByteArray& bytes) {
  config::CanObjectInputData message;
  kind_support::parse(message, bytes, *this);
  // The unsigned message id is widened to qint64 before it is stored in the node.
  canObject->setValue(qint64{message.canobjectid()});
}

}  // namespace oskro
