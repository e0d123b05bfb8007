#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "features/configuration/domain/configuration_status.h"

namespace oskro {

class CandumpBloc;
class ConfigurationCubit;
class DataLoggerCubit;
class DeviceConfigurationCubit;
class DeviceLiveDataBloc;
class FileLoggingSwitch;
class LiveDataAlertCubit;
class MapTuningCubit;
class SerialDeviceCubit;
class TransmissionConfigCubit;

// The application-wide state holders. Each is created the first time it is asked for, after
// the holders it is made with, and lives until this object goes; they are closed in the
// reverse order of their creation.
class AppHolders : public QObject {
  Q_OBJECT
 public:
  struct Factories {
    std::function<std::unique_ptr<SerialDeviceCubit>()> serialDevice;
    std::function<std::unique_ptr<ConfigurationStatus>(AppHolders&)> configuration;
  };

  // The real holders: discovery through libserialport, the service container rebuilt per port.
  static Factories defaultFactories();

  explicit AppHolders(Factories factories = defaultFactories(), QObject* parent = nullptr);
  ~AppHolders() override;

  SerialDeviceCubit& serialDeviceCubit();
  bool hasSerialDeviceCubit() const { return serialDevice_ != nullptr; }
  // The configuration status, or nullptr while no configuration holder is provided.
  ConfigurationStatus* configurationStatus();
  DeviceConfigurationCubit& deviceConfigurationCubit();
  LiveDataAlertCubit& liveDataAlertCubit();
  // Made with the alert holder.
  DeviceLiveDataBloc& deviceLiveDataBloc();
  bool hasDeviceLiveDataBloc() const { return deviceLiveData_ != nullptr; }
  // The one switch of the device log file; the main window owns what it switches.
  FileLoggingSwitch& fileLoggingSwitch();
  // The live CAN capture.
  CandumpBloc& candumpBloc();
  bool hasCandumpBloc() const { return candump_ != nullptr; }
  // The live data logger holder of the data logger page.
  DataLoggerCubit& dataLoggerCubit();
  bool hasDataLoggerCubit() const { return dataLogger_ != nullptr; }
  // The configuration holder, or nullptr while the one provided is not a ConfigurationCubit.
  ConfigurationCubit* configurationCubit();
  // The transmission setup of the loaded configuration, made with the configuration holder
  // and initialised at once; nullptr while the configuration holder is not a
  // ConfigurationCubit.
  TransmissionConfigCubit* transmissionConfigCubit();
  MapTuningCubit& mapTuningCubit();
  bool hasMapTuningCubit() const { return mapTuning_ != nullptr; }

 signals:
  // A holder was created (its name, for tests and diagnostics).
  void created(const QString& holder);

 private:
  Factories factories_;
  std::vector<std::function<void()>> closers_;
  std::unique_ptr<SerialDeviceCubit> serialDevice_;
  std::unique_ptr<ConfigurationStatus> configuration_;
  std::unique_ptr<DeviceConfigurationCubit> deviceConfiguration_;
  std::unique_ptr<LiveDataAlertCubit> liveDataAlert_;
  std::unique_ptr<DeviceLiveDataBloc> deviceLiveData_;
  std::unique_ptr<FileLoggingSwitch> fileLogging_;
  std::unique_ptr<CandumpBloc> candump_;
  std::unique_ptr<MapTuningCubit> mapTuning_;
  std::unique_ptr<DataLoggerCubit> dataLogger_;
  std::unique_ptr<TransmissionConfigCubit> transmissionConfig_;
  bool configurationAsked_ = false;
};

}  // namespace oskro
