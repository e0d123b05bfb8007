/*
 * Gives a CAN preset output a single "Object Id" node and writes it as the only field of
 * CanObjectOutputData. An empty node counts as 0 both in the default item name and in the message,
 * so a device with no id is named "Preset Output 0".
 */
#include "model/kinds/preset_output.h"

#include "config_canbus.pb.h"
#include "model/conversions.h"
#include "model/kinds/kind_support.h"

namespace oskro {

PresetOutput::PresetOutput() {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Preset output"));
  canObject = parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Object Id"), {.value = qint64{0}});
}

QString PresetOutput::deviceTypeName() const { return QStringLiteral("Preset Output"); }

QString PresetOutput::defaultItemName() const {
  return deviceTypeName() + QLatin1Char(' ') + QString::number(getCanObjectId());
}

qint64 PresetOutput::getCanObjectId() const { return canObject->intValue().value_or(0); }

QByteArray PresetOutput::serializeConfig() const {
  config::CanObjectOutputData message;
  message.set_canobjectid(conversion::toUInt32(getCanObjectId(), "canObjectId"));
  return kind_support::toBytes(message);
}

void PresetOutput::deserializeConfig(const QByteArray& bytes) {
  config::CanObjectOutputData message;
  kind_support::parse(message, bytes, *this);
  // The unsigned message id is widened to qint64 before it is stored in the node.
  canObject->setValue(qint64{message.canobjectid()});
}

}  // namespace oskro
