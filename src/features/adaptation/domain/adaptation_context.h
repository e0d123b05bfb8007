#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/live_data/domain/device_live_data_bloc.h"

namespace oskro {

class ConfigDeserialize;

// What the adaptation dialogs work with: the holder that talks to the unit, the application-
// wide live data holder, and the loaded configuration (none while nothing is loaded).
struct AdaptationContext {
  QPointer<DeviceConfigurationCubit> holder;
  QPointer<DeviceLiveDataBloc> liveData;
  std::function<std::shared_ptr<ConfigDeserialize>()> config;

  std::shared_ptr<ConfigDeserialize> loadedConfig() const { return config ? config() : nullptr; }
};

}  // namespace oskro
