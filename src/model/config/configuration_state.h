#pragma once

#include <QString>
#include <memory>
#include <variant>

namespace oskro {

class ConfigDeserialize;

// The states of ConfigurationCubit, the holder of the configuration being worked on.

struct ConfigurationInitial {
  bool operator==(const ConfigurationInitial&) const = default;
  QString toString() const { return QStringLiteral("ConfigurationState.initial()"); }
};

struct ConfigurationLoading {
  bool operator==(const ConfigurationLoading&) const = default;
  QString toString() const { return QStringLiteral("ConfigurationState.loading()"); }
};

// Equal only for the very same configuration object and name: republishing a
// configuration edited in place goes through loading first.
struct ConfigurationLoaded {
  std::shared_ptr<ConfigDeserialize> device;
  QString configName;
  bool operator==(const ConfigurationLoaded&) const = default;
  QString toString() const;
};

struct ConfigurationError {
  QString message;
  bool operator==(const ConfigurationError&) const = default;
  QString toString() const { return QStringLiteral("ConfigurationState.error(message: %1)").arg(message); }
};

using ConfigurationState =
    std::variant<ConfigurationInitial, ConfigurationLoading, ConfigurationLoaded, ConfigurationError>;

QString toString(const ConfigurationState& state);

// In the loaded state the loaded handler's result, in every other state the fallback's.
template <class Loaded, class Fallback>
auto maybeMap(const ConfigurationState& state, Loaded&& loaded, Fallback&& fallback) {
  if (const auto* l = std::get_if<ConfigurationLoaded>(&state)) return loaded(*l);
  return fallback();
}

// The questions most screens ask of the state.
struct ConfigurationStateX {
  // The loaded configuration, or null when none is loaded.
  static std::shared_ptr<ConfigDeserialize> config(const ConfigurationState& state);
  static bool isReady(const ConfigurationState& state);
  // Whether the loaded configuration came from the unit; false when none is loaded.
  static bool isLoadedFromDevice(const ConfigurationState& state);
};

}  // namespace oskro
