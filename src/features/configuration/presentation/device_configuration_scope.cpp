/*
 * Gives a widget subtree its own configuration transfer holder, constructed with the scope as
 * parent, and finds that holder by walking up from any view inside it.
 */
#include "features/configuration/presentation/device_configuration_scope.h"

#include <QVBoxLayout>

#include "features/configuration/domain/device_configuration_cubit.h"

namespace oskro {

DeviceConfigurationScope::DeviceConfigurationScope(QWidget* parent)
    : QWidget(parent), cubit_(new DeviceConfigurationCubit(this)) {
  setObjectName("deviceConfigurationScope");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

DeviceConfigurationCubit* nearestDeviceConfigurationCubit(const QWidget* view) {
  // The walk stops at the first scope found, so an inner scope shadows any outer one.
  for (const QWidget* w = view; w; w = w->parentWidget())
    if (const auto* scope = qobject_cast<const DeviceConfigurationScope*>(w)) return &scope->cubit();
  return nullptr;
}

}  // namespace oskro
