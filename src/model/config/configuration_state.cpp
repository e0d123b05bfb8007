/*
 * Implements the text forms of the configuration states and the ConfigurationStateX queries. Each
 * query only checks whether the variant holds ConfigurationLoaded and reads its shared
 * configuration pointer, so every other state answers null or false.
 */
#include "model/config/configuration_state.h"

#include "model/config/config_deserialize.h"

namespace oskro {

QString ConfigurationLoaded::toString() const {
  // The text only says whether a configuration object is present; it never shows the object's
  // contents.
  const QString text = device ? QStringLiteral("Instance of 'ConfigDeserialize'") : QStringLiteral("null");
  return QStringLiteral("ConfigurationState.loaded(device: %1, configName: %2)").arg(text, configName);
}

QString toString(const ConfigurationState& state) {
  return std::visit([](const auto& s) { return s.toString(); }, state);
}

std::shared_ptr<ConfigDeserialize> ConfigurationStateX::config(const ConfigurationState& state) {
  const auto* loaded = std::get_if<ConfigurationLoaded>(&state);
  return loaded ? loaded->device : nullptr;
}

bool ConfigurationStateX::isReady(const ConfigurationState& state) { return std::holds_alternative<ConfigurationLoaded>(state); }

bool ConfigurationStateX::isLoadedFromDevice(const ConfigurationState& state) {
  const auto device = ConfigurationStateX::config(state);
  return device && device->loadedFromDevice;
}

}  // namespace oskro
